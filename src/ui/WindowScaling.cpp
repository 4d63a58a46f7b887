#include "ui/WindowScaling.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <cmath>

namespace ui {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kDesignRecorded[] = "quillDesignRecorded";
constexpr char kDesignGeometry[] = "quillDesignGeometry";
constexpr char kDesignFontSize[] = "quillDesignFontSize";

int Scale(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

void Record(QWidget& widget, const QRect& geometry) {
  widget.setProperty(kDesignGeometry, geometry);
  widget.setProperty(kDesignFontSize, widget.font().pointSizeF());
}

void RestoreScaled(QWidget& widget, double factor, bool top_level) {
  const QRect design = widget.property(kDesignGeometry).toRect();
  if (top_level) {
    widget.resize(Scale(design.width(), factor), Scale(design.height(), factor));
  } else {
    widget.setGeometry(Scale(design.x(), factor), Scale(design.y(), factor),
                       Scale(design.width(), factor), Scale(design.height(), factor));
  }
  const double size = widget.property(kDesignFontSize).toDouble();
  if (size > 0) {
    QFont font = widget.font();
    font.setPointSizeF(size * factor);
    widget.setFont(font);
  }
}

// The window's own controls: named, not a window of their own, and not one of the parts Qt
// builds inside its widgets (scroll bars, viewports, a combo box's line editor), which follow
// their owner.
bool IsDesignControl(const QWidget& widget) {
  const QString name = widget.objectName();
  return !widget.isWindow() && !name.isEmpty() && !name.startsWith(u"qt_"_s);
}

}  // namespace

void RecordDesign(QWidget& window, store::Dialogs& dialogs) {
  if (window.property(kDesignRecorded).toBool()) return;
  window.setProperty(kDesignRecorded, true);
  // A window laid out by a layout has its size only once the layout has worked it out.
  if (window.layout() != nullptr && !window.isVisible()) window.adjustSize();
  Record(window, QRect(QPoint(0, 0), window.size()));
  int recorded = 0;
  bool told = false;
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (!IsDesignControl(*child) || child->window() != &window) continue;
    if (recorded == kMaxDesignControls) {
      if (!told) {
        dialogs.ShowMessage(u"Error"_s, u"Too many compenents to save dimensions."_s,
                            store::MessageIcon::kError);
        told = true;
      }
      continue;
    }
    Record(*child, child->geometry());
    ++recorded;
  }
}

void ShowScaled(QWidget& window, double factor, store::Dialogs& dialogs) {
  RecordDesign(window, dialogs);
  // The size held at the last showing would keep the window from taking another.
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  RestoreScaled(window, factor, true);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    // Controls made after the recording, or past the limit, have no design to go back to.
    if (child->property(kDesignGeometry).isValid()) RestoreScaled(*child, factor, false);
  }
  // Laid out for one size, the window has no other: a window manager then offers no maximise
  // box and no resizing edges.
  window.setFixedSize(window.size());
  if (const QScreen* screen =
          window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
  }
  window.show();
}

}  // namespace ui
