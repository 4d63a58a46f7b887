/*
 * Builds and drives the modal "Reports" window, where the menu bar and the button column both call
 * RunReport, NewReport, ModifyReport and PrinterSetup. The list shows the report names that
 * report_file_ reads from the data folder. Prepare must run before exec so the search choice, the
 * remembered row and the sort-order label match the workspace, and done writes the current row
 * back to the settings for the next Prepare. RunReport loads the selected definition and sends its
 * pages either to a printer output or to a page recorder that writes a scratch file. The report
 * form fills that output, and a preview then replays the recorded file. Designing goes through
 * TUserReport, and the list is read again only when the designer saved or deleted a definition.
 */
#include "reports/TMyReport.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>

#include "reports/TMyPreview.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "reports/TPrintSelect.h"
#include "reports/TReportForm.h"
#include "reports/TUserReport.h"
#include "ui/MenuKeys.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

// Places every control at fixed coordinates and fills the list, but does not show the window; Run
// or Prepare does that.
TMyReport::TMyReport(store::Workspace& workspace, store::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      report_file_(workspace.data_folder(), dialogs) {
  setObjectName(u"TMyReport"_s);
  setWindowTitle(u"Reports"_s);
  setModal(true);
  resize(520, 400);

  auto* menus = new QMenuBar(this);
  menus->setObjectName(u"MainMenu"_s);
  menus->setGeometry(0, 0, 520, 24);
  // Adds one menu command with an object name and an optional shortcut. It connects the command
  // with this window as context, so the connection ends when the window is destroyed.
  const auto command = [this](QMenu* menu, const char* name, const QString& text,
                              const QKeySequence& keys, auto&& act) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, act);
    return action;
  };
  QMenu* file = menus->addMenu(u"&File"_s);
  // These commands run the same RunReport modes as the View, Print and File buttons, so both paths
  // go through the same checks.
  command(file, "MenuView", u"&View"_s, Qt::CTRL | Qt::Key_V,
          [this] { RunReport(OutputMode::kPreview); });
  command(file, "MenuPrint", u"&Print"_s, Qt::CTRL | Qt::Key_P,
          [this] { RunReport(OutputMode::kPrint); });
  command(file, "MenuPrintToFile", u"Print To &File"_s, Qt::CTRL | Qt::Key_F,
          [this] { RunReport(OutputMode::kTextFile); });
  command(file, "MenuPrinterSetup", u"Printer &Setup"_s, Qt::CTRL | Qt::Key_S,
          [this] { PrinterSetup(); });
  file->addSeparator();
  // Exit closes the window, as the Exit button does.
  command(file, "MenuExit", u"E&xit"_s, QKeySequence(), [this] { accept(); });
  QMenu* report = menus->addMenu(u"&Report"_s);
  command(report, "MenuNewReport", u"&New Report"_s, Qt::CTRL | Qt::Key_N, [this] { NewReport(); });
  command(report, "MenuModifyReport", u"&Modify Report"_s, Qt::CTRL | Qt::Key_M,
          [this] { ModifyReport(); });
  QMenu* help = menus->addMenu(u"&Help"_s);
  command(help, "MenuHelp", u"&Help"_s, QKeySequence(),
          [this] { workspace_.ShowHelp(u"Report Window"_s); });

  auto* sort_heading = new QLabel(u"Current Sort Order"_s, this);
  sort_heading->setGeometry(10, 34, 300, 20);
  ui::MarkHeading(*sort_heading);
  SortOrderLabel = new QLabel(this);
  SortOrderLabel->setObjectName(u"SortOrderLabel"_s);
  SortOrderLabel->setGeometry(10, 56, 500, 20);

  ExportEntire = new QRadioButton(u"Print Entire Database"_s, this);
  ExportEntire->setObjectName(u"ExportEntire"_s);
  ExportEntire->setGeometry(10, 84, 240, 22);
  ExportSearch = new QRadioButton(u"Print Search Criteria"_s, this);
  ExportSearch->setObjectName(u"ExportSearch"_s);
  ExportSearch->setGeometry(260, 84, 240, 22);

  auto* list_heading = new QLabel(u"Report Selection"_s, this);
  list_heading->setGeometry(10, 114, 300, 20);
  ui::MarkHeading(*list_heading);
  ReportBox = new QListWidget(this);
  ReportBox->setObjectName(u"ReportBox"_s);
  ReportBox->setGeometry(10, 136, 360, 254);

  // Stacks the buttons at x 386, 37 pixels apart from y 136; row 6 (Exit) starts at 136 + 6 × 37 =
  // 358 and ends at 388, inside the 400-pixel window.
  const auto button = [this](const char* name, const QString& text, int row) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(386, 136 + row * 37, 124, 30);
    return b;
  };
  ViewButton = button("ViewButton", u"&View"_s, 0);
  PrintButton = button("PrintButton", u"&Print"_s, 1);
  FileButton = button("FileButton", u"Print To &File"_s, 2);
  NewButton = button("NewButton", u"&New Report"_s, 3);
  ModifyButton = button("ModifyButton", u"&Modify Report"_s, 4);
  HelpButton = button("HelpButton", u"&Help"_s, 5);
  ExitButton = button("ExitButton", u"E&xit"_s, 6);
  // Enter pressed in the list previews the selected report.
  ViewButton->setDefault(true);
  connect(ViewButton, &QPushButton::clicked, this, [this] { RunReport(OutputMode::kPreview); });
  connect(PrintButton, &QPushButton::clicked, this, [this] { RunReport(OutputMode::kPrint); });
  connect(FileButton, &QPushButton::clicked, this, [this] { RunReport(OutputMode::kTextFile); });
  connect(NewButton, &QPushButton::clicked, this, &TMyReport::NewReport);
  connect(ModifyButton, &QPushButton::clicked, this, &TMyReport::ModifyReport);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"Report Window"_s); });
  connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);

  ui::RecordDesign(*this, dialogs_);
  ui::MenuKeys::GiveMenuKeysPriority(*this);
  // The list is read once here; after this only Design reads it again.
  FillReportList();
}

TMyReport::~TMyReport() = default;

// Names only levels within 1..kFieldCount and skips the rest. For example, levels {3, 0, 1} give
// the titles of fields 3 and 1 joined by ", ". An empty list, or one with no level in range, gives
// the placeholder text.
QString TMyReport::SortOrderText(const store::SortLevels& levels,
                                 const store::DatabaseSettings& settings) {
  QStringList titles;
  for (const int level : levels) {
    if (level >= 1 && level <= store::kFieldCount) titles << settings.FieldTitle(level);
  }
  return titles.isEmpty() ? u"No Sort Order Selected"_s : titles.join(u", "_s);
}

void TMyReport::FillReportList() {
  ReportBox->clear();
  ReportBox->addItems(report_file_.ListReports());
}

// Returns exec's result code.
int TMyReport::Run() {
  Prepare();
  return exec();
}

// Refreshes the window from the workspace each time it is shown, because the search state, the
// sort order and the saved row can change between showings.
void TMyReport::Prepare() {
  ui::ShowWindow(*this, ui::LookOf(workspace_, ui::kReportColors, true), dialogs_);
  // Without an active search, the search choice is disabled, so the report can only cover the
  // whole database.
  if (workspace_.search_on()) {
    ExportSearch->setEnabled(true);
    ExportSearch->setChecked(true);
  } else {
    ExportEntire->setChecked(true);
    ExportSearch->setEnabled(false);
  }
  ReportBox->setFocus();
  // The saved row is used only if it still exists. For example, last_report 5 with three reports,
  // or -1 saved when no row was current, leaves no row current and nothing selected.
  const int last = workspace_.settings().database.last_report;
  if (last >= 0 && last < ReportBox->count()) {
    ReportBox->setCurrentRow(last);
  } else {
    ReportBox->setCurrentRow(-1);
    ReportBox->clearSelection();
  }
  SortOrderLabel->setText(SortOrderText(workspace_.sort_levels(), workspace_.settings().database));
}

// Every close passes through here: Exit, the Exit menu command and Escape. The current row is
// stored, or -1 when there is none, so Prepare can restore it.
void TMyReport::done(int result) {
  workspace_.settings().database.last_report = ReportBox->currentRow();
  QDialog::done(result);
}

void TMyReport::TellNoReport() {
  dialogs_.Beep();
  dialogs_.ShowMessage(u"Error"_s, u"No Report has been selected.  Please choose one."_s,
                       store::MessageIcon::kWarning);
  ReportBox->setFocus();
}

// Needs both a current row and a selected item, because the list can keep a current row while its
// selection is cleared.
bool TMyReport::LoadSelected() {
  const int row = ReportBox->currentRow();
  if (row < 0 || ReportBox->selectedItems().isEmpty()) {
    TellNoReport();
    return false;
  }
  switch (report_file_.LoadReport(row)) {
    case ReportFile::LoadResult::kLoaded:
      return true;
    case ReportFile::LoadResult::kNoFile:
      dialogs_.Beep();
      dialogs_.ShowMessage(u"Error"_s, u"Report format could not be located."_s,
                           store::MessageIcon::kWarning);
      ReportBox->setFocus();
      return false;
    // No message is shown here; only the focus goes back to the list.
    case ReportFile::LoadResult::kFailed:
      ReportBox->setFocus();
      return false;
  }
  // Reached only if LoadReport returns a value outside the three cases above.
  return false;
}

// Asks for the text file before loading the definition, so cancelling the save dialog returns with
// no message and leaves nothing changed.
void TMyReport::RunReport(OutputMode mode) {
  const bool entire = ExportEntire->isChecked();
  QString text_file;
  if (mode == OutputMode::kTextFile) {
    const std::optional<QString> chosen = dialogs_.SaveFileName(
        u"Save Report As a Text File"_s, QString(), u"Text Files (*.TXT)"_s, u"TXT"_s, true);
    if (!chosen) return;
    text_file = *chosen;
  }
  if (!LoadSelected()) return;
  const ReportDefinition& definition = report_file_.working();

  // The recording goes to a scratch file, not to memory: a long report's pages, small as each
  // is, would otherwise all stay in memory while the preview is open.
  QTemporaryFile stream;
  // Printing goes straight to the printer, so the scratch file is opened only for the preview and
  // text-file modes.
  if (mode != OutputMode::kPrint && !stream.open()) {
    dialogs_.ShowMessage(u"Error"_s, u"Error initializing output stream: "_s + stream.errorString(),
                         store::MessageIcon::kError);
    return;
  }

  // Printing the entire database while a search is active ends the search for the run;
  // restore_search remembers to bring it back afterwards.
  const bool restore_search = entire && workspace_.search_on();
  if (restore_search) workspace_.DoEndSearch();

  const store::DatabaseSettings& settings = workspace_.settings().database;
  // -1 tells SelectPrinter to use the default printer; otherwise the index chosen in Printer Setup
  // is used.
  const int printer = settings.default_printer ? -1 : settings.printer_index;
  const TOrientation orientation =
      definition.LandOrient ? TOrientation::poLandScape : TOrientation::poPortrait;
  std::unique_ptr<TBaseReport> output;
  if (mode == OutputMode::kPrint) {
    output = std::make_unique<TPagePrinter>(dialogs_);
  } else {
    auto recorder = std::make_unique<TPageRecorder>(dialogs_);
    recorder->StreamMode = TStreamMode::smUser;
    recorder->Stream = &stream;
    output = std::move(recorder);
  }
  output->SelectPrinter(printer);
  output->Orientation = orientation;
  output->Title = definition.ReportName;
  // Stays true unless the form reports that it was not cancelled.
  bool cancelled = true;
  {
    // The form sits in its own scope, so it is destroyed before the preview opens and before
    // output, which it holds by reference, is reset.
    TReportForm form(workspace_, dialogs_, definition, mode, *output, text_file, this);
    ui::ShowWindow(form, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
    form.exec();
    cancelled = form.cancelled();
  }
  if (mode == OutputMode::kPreview && !cancelled) {
    // The recorder has written up to the end of the scratch file, so the preview must read it from
    // the start.
    stream.seek(0);
    TMyPreview preview(workspace_, dialogs_, stream, definition.ReportName, printer, this);
    preview.Prepare();
    preview.exec();
  }
  // The output goes before the stream is closed, because the recorder holds a raw pointer to the
  // stream.
  output.reset();
  stream.close();

  // After the search comes back, the table is refreshed and moved to its first record, and the
  // record count is shown again.
  if (restore_search) {
    workspace_.EnableEndSearch();
    if (dbase::Table* table = workspace_.MyTable(); table != nullptr) {
      table->Refresh();
      table->First();
    }
    workspace_.DisplayCount();
  }
}

void TMyReport::NewReport() {
  // Replaces the working definition with a fresh one; index 0 goes to the designer together with
  // new_edit.
  report_file_.working() = NewReportDefinition();
  Design(/*new_edit=*/true, 0);
}

// Loads the selected report into the working definition first, so the designer edits the report
// chosen in the list.
void TMyReport::ModifyReport() {
  if (!LoadSelected()) return;
  Design(/*new_edit=*/false, ReportBox->currentRow());
}

// The designer sits in its own scope, so it is destroyed before the list is read again.
void TMyReport::Design(bool new_edit, int index) {
  ReportDesigner::Outcome outcome = ReportDesigner::Outcome::kStay;
  int written = index;
  {
    TUserReport designer(workspace_, dialogs_, report_file_, new_edit, index, this);
    ui::ShowWindow(designer, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
    designer.Prepare();
    designer.exec();
    outcome = designer.outcome();
    written = designer.designer().index();
  }
  // kStay means nothing was written, so the list and its selection stay as they were.
  if (outcome == ReportDesigner::Outcome::kStay) return;
  FillReportList();
  // A saved report is selected; after a delete the report that took its place is.
  const int row = std::min(written, ReportBox->count() - 1);
  if (row >= 0) ReportBox->setCurrentRow(row);
  ReportBox->setFocus();
}

// The dialog writes straight into the workspace settings on Ok, and the next RunReport reads them.
void TMyReport::PrinterSetup() {
  TPrintSelect select(workspace_.settings().database, dialogs_, this);
  ui::ShowWindow(select, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
  select.Prepare();
  select.exec();
}

}  // namespace reports
