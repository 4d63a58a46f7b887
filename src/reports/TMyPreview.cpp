/*
 * Builds a modal preview window around a TStreamPreview that draws a recorded report into the
 * scroll box. Menus and toolbar buttons call the preview's navigation, zoom and print methods. The
 * preview reports page and zoom changes back through OnPageChange and OnZoomChange, which rewrite
 * the page and zoom fields. Drawing starts on the first show. Closing saves the window's geometry
 * into the workspace settings and finishes the preview.
 */
#include "reports/TMyPreview.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "reports/TPrintRange.h"
#include "ui/MenuKeys.h"
#include "ui/WindowLook.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

TMyPreview::TMyPreview(store::Workspace& workspace, store::Dialogs& dialogs, QIODevice& stream,
                       const QString& report_name, int printer_index, QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs), preview_(dialogs) {
  setObjectName(u"TMyPreview"_s);
  setWindowTitle(report_name);
  setModal(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menus = new QMenuBar(this);
  layout->setMenuBar(menus);
  QMenu* file = menus->addMenu(u"&File"_s);
  AddCommand(file, "MenuPrintPage", u"&Print Page"_s, Qt::CTRL | Qt::Key_P, &TMyPreview::PrintPage);
  AddCommand(file, "MenuPrintReport", u"Print &Report"_s, Qt::CTRL | Qt::Key_R,
             &TMyPreview::PrintReport);
  AddCommand(file, "MenuPrintRange", u"Print Ran&ge"_s, Qt::CTRL | Qt::Key_G,
             &TMyPreview::PrintRange);
  file->addSeparator();
  // Exit has no slot of its own; accepting routes it through done(), where the geometry is saved.
  QAction* done = AddCommand(file, "MenuExit", u"E&xit"_s, Qt::CTRL | Qt::Key_X, nullptr);
  connect(done, &QAction::triggered, this, &QDialog::accept);

  QMenu* navigate = menus->addMenu(u"&Navigate"_s);
  QAction* prev =
      AddCommand(navigate, "MenuPrevious", u"&Previous Page"_s, Qt::CTRL | Qt::Key_E, nullptr);
  connect(prev, &QAction::triggered, this, [this] { preview_.PrevPage(); });
  QAction* next = AddCommand(navigate, "MenuNext", u"&Next Page"_s, Qt::CTRL | Qt::Key_N, nullptr);
  connect(next, &QAction::triggered, this, [this] { preview_.NextPage(); });
  QAction* first =
      AddCommand(navigate, "MenuFirst", u"&First Page"_s, Qt::CTRL | Qt::Key_F, nullptr);
  connect(first, &QAction::triggered, this, [this] { preview_.GotoPage(preview_.FirstPage()); });
  QAction* last = AddCommand(navigate, "MenuLast", u"&Last Page"_s, Qt::CTRL | Qt::Key_L, nullptr);
  // The last page is reached by passing Pages() as the page number to GotoPage.
  connect(last, &QAction::triggered, this, [this] { preview_.GotoPage(preview_.Pages()); });

  QMenu* view = menus->addMenu(u"&View"_s);
  MenuUseColor = AddCommand(view, "MenuUseColor", u"Use Color"_s, Qt::CTRL | Qt::Key_C,
                            &TMyPreview::ToggleColor);
  MenuUseColor->setCheckable(true);
  MenuUseColor->setChecked(true);
  QMenu* zoom_in = view->addMenu(u"Zoom In"_s);
  // Each pair is a menu caption and the zoom percent it sets; for example, 1 : 3 sets 33.333…
  // percent.
  const std::pair<const char16_t*, double> ins[] = {{u"&1 : 1", 100}, {u"&2 : 1", 200}};
  for (const auto& [text, percent] : ins) {
    QAction* action = zoom_in->addAction(QString::fromUtf16(text));
    // The percent is copied into the lambda because the array is local to the constructor and is
    // gone when the action fires.
    connect(action, &QAction::triggered, this, [this, p = percent] { ZoomTo(p); });
  }
  QMenu* zoom_out = view->addMenu(u"Zoom Out"_s);
  const std::pair<const char16_t*, double> outs[] = {
      {u"1 : &1", 100}, {u"1 : &2", 50}, {u"1 : &3", 100.0 / 3}, {u"1 : &4", 25}, {u"1 : &5", 20}};
  for (const auto& [text, percent] : outs) {
    QAction* action = zoom_out->addAction(QString::fromUtf16(text));
    connect(action, &QAction::triggered, this, [this, p = percent] { ZoomTo(p); });
  }
  QAction* page_width =
      AddCommand(view, "MenuZoomPageWidth", u"Zoom &Page Width"_s, Qt::CTRL | Qt::Key_Z, nullptr);
  connect(page_width, &QAction::triggered, this,
          [this] { ZoomTo(preview_.ZoomPageWidthFactor()); });
  QAction* whole_page =
      AddCommand(view, "MenuZoomWholePage", u"Zoom &Whole Page"_s, Qt::CTRL | Qt::Key_W, nullptr);
  connect(whole_page, &QAction::triggered, this, [this] { ZoomTo(preview_.ZoomPageFactor()); });

  auto* tools = new QToolBar(this);
  tools->setObjectName(u"ToolBar"_s);
  layout->addWidget(tools);
  // Adds a toolbar button with a tooltip and connects its trigger to `act`; the button's text
  // doubles as its label.
  const auto tool = [&](const QString& text, const QString& hint, auto&& act) {
    QAction* action = tools->addAction(text);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, act);
    return action;
  };
  tool(u"+"_s, u"Zoom In"_s, [this] { preview_.ZoomIn(); });
  tool(u"-"_s, u"Zoom Out"_s, [this] { preview_.ZoomOut(); });
  tool(u"<"_s, u"Prev Page"_s, [this] { preview_.PrevPage(); });
  tool(u">"_s, u"Next Page"_s, [this] { preview_.NextPage(); });
  tool(u"Done"_s, u"Done"_s, [this] { accept(); });
  tool(u"Print"_s, u"Print Page"_s, [this] { PrintPage(); });
  tool(u"Width"_s, u"Zoom Page Width"_s, [this] { ZoomTo(preview_.ZoomPageWidthFactor()); });
  tool(u"Page"_s, u"Zoom Whole Page"_s, [this] { ZoomTo(preview_.ZoomPageFactor()); });
  tools->addWidget(new QLabel(u" Zoom % "_s, tools));
  ZoomEdit = new QLineEdit(tools);
  ZoomEdit->setObjectName(u"ZoomEdit"_s);
  ZoomEdit->setMaximumWidth(70);
  tools->addWidget(ZoomEdit);
  tools->addWidget(new QLabel(u" Page # "_s, tools));
  PageEdit = new QLineEdit(tools);
  PageEdit->setObjectName(u"PageEdit"_s);
  PageEdit->setMaximumWidth(50);
  tools->addWidget(PageEdit);
  PageLabel = new QLabel(tools);
  PageLabel->setObjectName(u"PageLabel"_s);
  tools->addWidget(PageLabel);
  connect(ZoomEdit, &QLineEdit::editingFinished, this, &TMyPreview::ZoomEditDone);
  connect(PageEdit, &QLineEdit::editingFinished, this, &TMyPreview::PageEditDone);

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(u"ScrollBox"_s);
  layout->addWidget(ScrollBox, 1);

  // The preview is fully configured, including the printer and callbacks, before showEvent calls
  // Start.
  preview_.Stream = &stream;
  preview_.ScrollBox = ScrollBox;
  preview_.SetZoomFactor(100);
  preview_.MarginPercent = 2.5;
  preview_.SetShadowDepth(0);
  preview_.Title = report_name;
  // An index outside the printer list is refused with a message and leaves the preview's printer
  // selection unchanged.
  preview_.SelectPrinter(printer_index);
  preview_.OnPageChange = [this](TStreamPreview&) { PageChanged(); };
  preview_.OnZoomChange = [this](TStreamPreview&) { ZoomChanged(); };

  ui::MenuKeys::GiveMenuKeysPriority(*this);
}

TMyPreview::~TMyPreview() {
  // Closing hides the window after this destructor has run, and an edit field that had the
  // focus then tells that its editing finished: that must not reach slots of a window whose
  // parts are gone.
  ZoomEdit->disconnect(this);
  PageEdit->disconnect(this);
  // Clearing the callbacks keeps anything the preview_ member does while it is destroyed, after
  // this body, from calling back into this window.
  preview_.OnPageChange = nullptr;
  preview_.OnZoomChange = nullptr;
}

QAction* TMyPreview::AddCommand(QMenu* menu, const char* name, const QString& text,
                                const QKeySequence& keys, void (TMyPreview::*slot)()) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  if (slot != nullptr) connect(action, &QAction::triggered, this, slot);
  return action;
}

// The minimums keep a stored width or height of 0, or a tiny one, usable: a stored width of 0
// opens 200 wide.
void TMyPreview::Prepare() {
  const store::DatabaseSettings& settings = workspace_.settings().database;
  setGeometry(settings.report_window_left, settings.report_window_top,
              std::max(200, settings.report_window_width),
              std::max(150, settings.report_window_height));
}

void TMyPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent also fires when the window is shown again, for example after being restored from
  // minimized, so the report is started only once.
  if (started_) return;
  started_ = true;
  // The first page is drawn once the window is up.
  QTimer::singleShot(0, this, [this] {
    // The page and zoom fields are filled only when Start succeeds; otherwise they stay empty.
    if (preview_.Start()) {
      PageChanged();
      ZoomChanged();
    }
  });
}

// Every way of closing reaches here, including Exit, Done and the title-bar close button (through
// reject), so the geometry is always stored before the preview finishes.
void TMyPreview::done(int result) {
  store::DatabaseSettings& settings = workspace_.settings().database;
  settings.report_window_left = geometry().x();
  settings.report_window_top = geometry().y();
  settings.report_window_width = geometry().width();
  settings.report_window_height = geometry().height();
  preview_.Finish();
  QDialog::done(result);
}

void TMyPreview::PageChanged() {
  const int page = preview_.CurrentPage();
  PageEdit->setText(QString::number(page));
  // The shown number counts from the first page: with page 5 current and FirstPage 3, this reads
  // "Page 3 of N".
  PageLabel->setText(u"Page %1 of %2"_s.arg(page - preview_.FirstPage() + 1).arg(preview_.Pages()));
}

void TMyPreview::ZoomChanged() {
  // One decimal is shown, so 33.333 appears as "33.3".
  ZoomEdit->setText(QString::number(preview_.ZoomFactor(), 'f', 1));
}

void TMyPreview::ZoomTo(double percent) {
  preview_.SetZoomFactor(percent);
  ZoomChanged();
}

void TMyPreview::ToggleColor() {
  preview_.SetMonochrome(!preview_.Monochrome());
  MenuUseColor->setChecked(!preview_.Monochrome());
}

void TMyPreview::PageEditDone() {
  bool ok = false;
  // Text that is not a number leaves `ok` false and the page unchanged; PageChanged then rewrites
  // the field with the current page, undoing the bad entry.
  const int page = PageEdit->text().trimmed().toInt(&ok);
  if (ok && page != preview_.CurrentPage()) preview_.GotoPage(page);
  PageChanged();
}

void TMyPreview::ZoomEditDone() {
  bool ok = false;
  const double zoom = ZoomEdit->text().trimmed().toDouble(&ok);
  // Because the field shows only one decimal, confirming "33.3" while the zoom is 33.333 differs
  // from the current factor, so it sets the zoom to 33.3.
  if (ok && zoom != preview_.ZoomFactor()) preview_.SetZoomFactor(zoom);
  ZoomChanged();
}

bool TMyPreview::StillPrinting() {
  // Only the preview's own print job is checked; a new print is refused while it runs.
  if (!preview_.Printing()) return false;
  dialogs_.ShowMessage(u"Error"_s, u"Previous print job has not yet finished.  Try again later."_s,
                       store::MessageIcon::kError);
  return true;
}

void TMyPreview::PrintPage() {
  if (StillPrinting()) return;
  // A single page is printed as a range whose first and last page are both the current page.
  preview_.PrintRange(preview_.CurrentPage(), preview_.CurrentPage());
}

void TMyPreview::PrintReport() {
  if (StillPrinting()) return;
  preview_.Print();
}

void TMyPreview::PrintRange() {
  if (StillPrinting()) return;
  TPrintRange range(dialogs_, preview_.Pages(), this);
  ui::ShowWindow(range, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
  // Cancelling the range dialog prints nothing; the range it returns is passed to the preview as
  // entered.
  if (range.exec() != QDialog::Accepted) return;
  preview_.PrintRange(range.first(), range.last());
}

}  // namespace reports
