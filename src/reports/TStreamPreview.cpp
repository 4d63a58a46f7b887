/*
 * Shows a stream's pages inside a scroll area that must be set in ScrollBox. Start opens the
 * stream, replaces any previous pane with a new PagePane and goes to page 1; Finish deletes the
 * pane. The pane paints a grey ground, an optional black shadow, then the current page at the
 * screen's dpi scaled by the zoom, either straight onto white or through a grayscale image when
 * monochrome. Zoom, margin and shadow together fix the pane's size in Relayout, so the zoom and
 * shadow setters call it. Monochrome and a shadow exclude each other.
 */
#include "reports/TStreamPreview.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace reports {

using namespace Qt::Literals::StringLiterals;

// The page with its margin, as the scroll area's widget.
class TStreamPreview::PagePane : public QWidget {
 public:
  explicit PagePane(TStreamPreview& preview) : preview_(preview) {
    setObjectName(u"PreviewPage"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // The shadow is drawn first at an offset, so the page covers most of it and leaves a strip to
  // the right and below.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const int margin = preview_.MarginPixels();
    const QSize page = preview_.PagePixels();
    const int shadow = preview_.ShadowDepth();
    if (shadow > 0) {
      painter.fillRect(QRect(QPoint(margin + shadow, margin + shadow), page), Qt::black);
    }
    // For example 96 dpi at a zoom of 150 paints the page at 144 dpi.
    const double dpi = preview_.ScreenDpi() * preview_.ZoomFactor() / 100;
    if (preview_.Monochrome()) {
      // The page is painted in colour into an image of the page's size, which needs no clip, then
      // drawn converted to grayscale.
      QImage image(page, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter image_painter(&image);
      preview_.PaintPageOn(image_painter, preview_.CurrentPage(), dpi);
      image_painter.end();
      painter.drawImage(margin, margin, image.convertToFormat(QImage::Format_Grayscale8));
      return;
    }
    painter.fillRect(QRect(QPoint(margin, margin), page), Qt::white);
    painter.translate(margin, margin);
    // The clip keeps the page's drawing off the margin and the shadow.
    painter.setClipRect(QRect(QPoint(0, 0), page));
    preview_.PaintPageOn(painter, preview_.CurrentPage(), dpi);
  }

 private:
  TStreamPreview& preview_;
};

TStreamPreview::TStreamPreview(store::Dialogs& dialogs) : TStreamPrinter(dialogs) {}

TStreamPreview::~TStreamPreview() { Finish(); }

bool TStreamPreview::Start() {
  if (ScrollBox == nullptr) {
    Tell(u"ScrollBox must be assigned for StreamPreview component"_s);
    return false;
  }
  if (!OpenStream()) return false;
  // Runs only after the stream opened, so a failed Start leaves the previous pane in place.
  Finish();
  pane_ = new PagePane(*this);
  ScrollBox->setWidget(pane_);
  ScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Reset to 0 so GotoPage(1) is not skipped by its same-page check.
  current_page_ = 0;
  Relayout();
  GotoPage(1);
  return true;
}

void TStreamPreview::Finish() {
  if (pane_ == nullptr) return;
  // Once set, the pane belongs to the scroll area, which deletes an old widget itself when another
  // is set; the pane is deleted here only while the area still holds it.
  if (ScrollBox != nullptr && ScrollBox->widget() == pane_) delete ScrollBox->takeWidget();
  pane_ = nullptr;
  current_page_ = 0;
}

void TStreamPreview::NextPage() { GotoPage(current_page_ + 1); }
void TStreamPreview::PrevPage() { GotoPage(current_page_ - 1); }

void TStreamPreview::GotoPage(int n) {
  // With no pane, a page out of range or the page already shown, nothing happens and OnPageChange
  // is not called; NextPage on the last page does nothing.
  if (pane_ == nullptr || n < 1 || n > Pages() || n == current_page_) return;
  current_page_ = n;
  pane_->update();
  // Told once when the page is shown, not on every repaint.
  if (!reader().PageIsSound(n)) Tell(QString::fromUtf16(kUnexpectedCodeMessage));
  if (OnPageChange) OnPageChange(*this);
}

double TStreamPreview::ScreenDpi() const {
  return ScrollBox != nullptr ? ScrollBox->logicalDpiX() : 96.0;
}

QSize TStreamPreview::PagePixels() const {
  // For example an 8.5 inch wide page at 96 dpi and zoom 100 is 816 pixels wide.
  const double dots = ScreenDpi() * zoom_ / 100;
  const QSizeF inches = reader().page_inches();
  return QSize(static_cast<int>(std::lround(inches.width() * dots)),
               static_cast<int>(std::lround(inches.height() * dots)));
}

int TStreamPreview::MarginPixels() const {
  // The margin is a share of the page width: 816 pixels at 5 percent is 40.8, rounded to 41.
  return static_cast<int>(std::lround(PagePixels().width() * MarginPercent / 100));
}

void TStreamPreview::Relayout() {
  if (pane_ == nullptr) return;
  const int margin = MarginPixels();
  const QSize page = PagePixels();
  // Each dimension adds both margins and one shadow depth.
  pane_->setFixedSize(page.width() + 2 * margin + shadow_depth_,
                      page.height() + 2 * margin + shadow_depth_);
  pane_->update();
}

void TStreamPreview::SetZoomFactor(double percent) {
  // A typed zoom may be anything that reads as a number ("1e300", "inf"): the page's size in
  // pixels must stay a size the screen (and a monochrome page's image) can have.
  if (std::isnan(percent)) percent = zoom_;
  // NaN keeps the current zoom; anything else is held to 1..kMaxZoom, so "inf" becomes kMaxZoom.
  zoom_ = std::clamp(percent, 1.0, kMaxZoom);
  Relayout();
  if (OnZoomChange) OnZoomChange(*this);
}

double TStreamPreview::ZoomPageWidthFactor() const {
  if (ScrollBox == nullptr || !reader().is_open()) return zoom_;
  // The page plus its margins (each a share of the page width) across the visible width.
  const double across =
      reader().page_inches().width() * ScreenDpi() / 100 * (1 + 2 * MarginPercent / 100);
  const int room = ScrollBox->maximumViewportSize().width() -
                   ScrollBox->verticalScrollBar()->sizeHint().width() - shadow_depth_;
  return std::max(1.0, room / across);
}

double TStreamPreview::ZoomPageFactor() const {
  if (ScrollBox == nullptr || !reader().is_open()) return zoom_;
  const QSizeF inches = reader().page_inches();
  const double per_percent = ScreenDpi() / 100;
  // Both margins are shares of the page width, also for the height, as in Relayout.
  const double margins = 2 * MarginPercent / 100 * inches.width();
  const QSize room = ScrollBox->maximumViewportSize() - QSize(shadow_depth_, shadow_depth_);
  const double by_width = room.width() / ((inches.width() + margins) * per_percent);
  const double by_height = room.height() / ((inches.height() + margins) * per_percent);
  // The tighter of the two fits wins, never below 1.
  return std::max(1.0, std::min(by_width, by_height));
}

void TStreamPreview::SetMonochrome(bool on) {
  // A request that would combine a shadow and monochrome is refused with a message and changes
  // nothing.
  if (on && shadow_depth_ > 0) {
    Tell(u"Monochrome not allowed while shadows are in effect.\nChange ShadowDepth to 0 first"_s);
    return;
  }
  monochrome_ = on;
  if (pane_ != nullptr) pane_->update();
}

void TStreamPreview::SetShadowDepth(int pixels) {
  if (pixels > 0 && monochrome_) {
    Tell(u"Shadows not allowed while monochrome in effect.\nChange Monochrome to false first"_s);
    return;
  }
  // A negative depth becomes 0.
  shadow_depth_ = std::max(0, pixels);
  Relayout();
}

void TStreamPreview::PaintPageOn(QPainter& painter, int n, double dpi) const {
  // Both paint paths, direct and monochrome, go through here with the same hints.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  reader().PaintPage(n, painter, dpi, dpi);
}

}  // namespace reports
