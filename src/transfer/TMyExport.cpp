/*
 * A dialog where the user orders the coin fields for export, marks each one Yes or No, picks the
 * entire collection or the current search, and chooses delimited text or a dBase file. rows_ is
 * the working copy of the grid: each edit goes through the export row helpers, and FillGrid then
 * redraws every row from it. done writes the rows and the file type back to the workspace
 * settings. StartExport stores the rows first, builds an ExportJob from the settings and the
 * chosen path, and runs RunExport behind a throttled progress gauge.
 */
#include "transfer/TMyExport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>

#include "ui/PlacedControls.h"
#include "ui/WindowScaling.h"

namespace transfer {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kExportSize(600, 420);
constexpr int kColumnWidths[2] = {200, 100};
// All sizes are unscaled pixels. The grid is 20 wider than its two columns' 300, and showEvent
// scales the grid and its columns by the window's scale factor.
constexpr int kGridWidth = 300 + 20;
constexpr int kRows = store::kFieldCount;

// The last export may have been recorded as a file or a folder. Example: "/data/coins.txt" gives
// "/data", while a folder is used as it is.
QString Folder(const QString& last) {
  const QFileInfo info(last);
  return info.isDir() ? last : info.absolutePath();
}

}  // namespace

TMyExport::TMyExport(store::Workspace& workspace, store::Dialogs& dialogs,
                     const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs), look_(look) {
  setObjectName(u"TMyExport"_s);
  setWindowTitle(u"Export"_s);
  resize(kExportSize);
  const store::DatabaseSettings& settings = workspace_.settings().database;
  rows_ = ExportRowsFromSettings(settings);

  ExportGrid = new QTableWidget(kRows, 2, this);
  ExportGrid->setObjectName(u"ExportGrid"_s);
  ExportGrid->setGeometry(12, 12, kGridWidth, 330);
  ExportGrid->setHorizontalHeaderLabels({u"FIELD"_s, u"EXPORT IT"_s});
  ExportGrid->verticalHeader()->hide();
  ExportGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ExportGrid->horizontalHeader()->setSectionsClickable(false);
  // Cells cannot be edited; the flag changes only through Toggle.
  ExportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ExportGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ExportGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With tab navigation off, Tab moves focus out of the grid instead of from cell to cell.
  ExportGrid->setTabKeyNavigation(false);
  // A double click on either column reaches Toggle, which ignores the name column.
  connect(ExportGrid, &QTableWidget::cellDoubleClicked, this, &TMyExport::Toggle);
  ExportGrid->installEventFilter(this);

  const int right = 12 + kGridWidth + 16;
  ui::PlacedLabel(u"Field"_s, u"FieldLabel"_s, QRect(right, 12, 100, 18), this);
  ui::PlacedLabel(u"Ordering"_s, u"OrderingLabel"_s, QRect(right, 30, 100, 18), this);
  UpButton = ui::PlacedButton(u"&Up"_s, u"UpButton"_s, QRect(right, 50, 76, 26), this);
  DownButton = ui::PlacedButton(u"&Down"_s, u"DownButton"_s, QRect(right + 80, 50, 76, 26), this);
  DefaultsButton =
      ui::PlacedButton(u"D&efaults"_s, u"DefaultsButton"_s, QRect(right + 164, 50, 76, 26), this);

  auto* what = new QGroupBox(u"What to Export"_s, this);
  what->setObjectName(u"WhatGroup"_s);
  what->setGeometry(right, 84, 240, 70);
  ExportEntire =
      ui::PlacedRadio(u"Export Entire Database"_s, u"ExportEntire"_s, QRect(10, 20, 225, 22), what);
  ExportSearch =
      ui::PlacedRadio(u"Export Search Criteria"_s, u"ExportSearch"_s, QRect(10, 44, 225, 22), what);
  auto* how = new QGroupBox(u"How To Export"_s, this);
  how->setObjectName(u"HowGroup"_s);
  how->setGeometry(right, 160, 240, 96);
  AsciiFile =
      ui::PlacedRadio(u"Ascii Delimited Text File"_s, u"AsciiFile"_s, QRect(10, 20, 225, 22), how);
  DBaseFile = ui::PlacedRadio(u"DBase File (DBF)"_s, u"DBaseFile"_s, QRect(10, 44, 225, 22), how);
  FirstRow = new QCheckBox(u"&First Record Contains Field Names"_s, how);
  FirstRow->setObjectName(u"FirstRow"_s);
  FirstRow->setGeometry(10, 68, 225, 22);
  FirstRow->setChecked(settings.export_first_row);
  // The checkbox writes its setting at once, not only when the dialog closes.
  connect(FirstRow, &QCheckBox::toggled, this,
          [this](bool on) { workspace_.settings().database.export_first_row = on; });
  // QRadioButton::toggled fires when the button is turned off as well as on, so choosing DBase
  // hides and disables the checkbox.
  connect(AsciiFile, &QRadioButton::toggled, this, [this](bool on) {
    FirstRow->setVisible(on);
    FirstRow->setEnabled(on);
  });

  auto* notes = ui::PlacedLabel(u"NOTES"_s, u"NotesHeading"_s, QRect(right, 262, 240, 18), this);
  ui::MarkHeading(*notes);
  QLabel* hint = ui::PlacedLabel(
      u"To have a field included in the export, select \"Yes\".  To exclude it, select \"No\".  "
      u"Double click on the field to toggle between Yes and No."_s,
      u"NotesLabel"_s, QRect(right, 280, 240, 64), this);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ui::PlacedLabel(u"Export Progress"_s, u"GaugeLabel"_s, QRect(12, 348, 120, 18), this);
  MyGauge = new QProgressBar(this);
  MyGauge->setObjectName(u"MyGauge"_s);
  MyGauge->setGeometry(136, 348, kExportSize.width() - 148, 18);
  MyGauge->setRange(0, 1);
  MyGauge->setValue(0);
  MyGauge->setStyleSheet(u"QProgressBar::chunk { background-color: red; }"_s);

  StartExportButton =
      ui::PlacedButton(u"&Start Export"_s, u"StartExportButton"_s, QRect(120, 380, 120, 28), this);
  ExitButton = ui::PlacedButton(u"E&xit"_s, u"ExitButton"_s, QRect(256, 380, 100, 28), this);
  HelpButton = ui::PlacedButton(u"&Help"_s, u"HelpButton"_s, QRect(372, 380, 100, 28), this);
  connect(UpButton, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(DownButton, &QPushButton::clicked, this, [this] { Move(1); });
  connect(DefaultsButton, &QPushButton::clicked, this, &TMyExport::Defaults);
  connect(StartExportButton, &QPushButton::clicked, this, &TMyExport::StartExport);
  connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"Export Window"_s); });

  // The search choice is offered only while a search is on; otherwise it is disabled and the
  // entire collection is exported.
  if (workspace_.search_on()) {
    ExportSearch->setChecked(true);
  } else {
    ExportEntire->setChecked(true);
    ExportSearch->setEnabled(false);
  }
  (settings.export_file_type == 2 ? DBaseFile : AsciiFile)->setChecked(true);
  // Set explicitly, since checking DBaseFile leaves AsciiFile unchecked without emitting toggled,
  // so the handler above would not hide the checkbox.
  FirstRow->setVisible(AsciiFile->isChecked());
  FirstRow->setEnabled(AsciiFile->isChecked());
  FillGrid();
  // A current cell from the start gives Up, Down and Space a row to act on.
  ExportGrid->setCurrentCell(0, 0);
}

bool TMyExport::eventFilter(QObject* watched, QEvent* event) {
  // Space is the keyboard's way to a double click on the flag.
  if (watched == ExportGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // Column 1 is passed whatever the current column is, so Space toggles the flag even when the
    // name cell is current.
    Toggle(ExportGrid->currentRow(), 1);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TMyExport::showEvent(QShowEvent* event) {
  // Runs once, on the first show the program itself asks for; shows that come from the window
  // system, such as a restore, skip the placing and scaling.
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    ui::ShowWindow(*this, look_, dialogs_);
    for (int c = 0; c < 2; ++c) {
      ExportGrid->setColumnWidth(c, ui::ScaledPixels(kColumnWidths[c], look_.scale_factor));
    }
    ExportGrid->setFixedWidth(ui::ScaledPixels(kGridWidth, look_.scale_factor));
    ExportGrid->setFocus();
  }
  QDialog::showEvent(event);
}

void TMyExport::done(int result) {
  // done is reached by accept and reject alike, so the order and flags are saved however the
  // dialog closes.
  StoreConfiguration();
  workspace_.settings().database.export_file_type = AsciiFile->isChecked() ? 1 : 2;
  QDialog::done(result);
}

void TMyExport::FillGrid() {
  for (int r = 0; r < kRows; ++r) {
    const ExportRow& row = rows_[static_cast<size_t>(r)];
    const QString texts[2] = {row.title, row.flag};
    for (int c = 0; c < 2; ++c) {
      QTableWidgetItem* item = ExportGrid->item(r, c);
      // Items are created on the first fill and reused afterwards, so later fills only change
      // texts.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ExportGrid->setItem(r, c, item);
      }
      item->setText(texts[c]);
    }
  }
}

void TMyExport::StoreConfiguration() { StoreExportRows(rows_, workspace_.settings().database); }

void TMyExport::Move(int step) {
  const int row = ExportGrid->currentRow();
  // With no current row, nothing moves.
  if (row < 0) return;
  const int to = MoveExportRow(rows_, row, step);
  FillGrid();
  // The selection follows the moved row and keeps its column, falling back to column 0 when none
  // is current.
  ExportGrid->setCurrentCell(to, std::max(ExportGrid->currentColumn(), 0));
}

void TMyExport::Toggle(int row, int column) {
  // Column 0 and rows outside the grid are ignored.
  if (column != 1 || row < 0 || row >= kRows) return;
  ToggleExportFlag(rows_, row);
  FillGrid();
}

void TMyExport::Defaults() {
  if (!dialogs_.Ask(u"Re-Order"_s,
                    u"This will set the order of fields to the program defaults.  Continue?"_s)) {
    return;
  }
  // The defaults replace rows_ only after the user confirms; the settings change when they are
  // next stored.
  rows_ = DefaultExportRows(workspace_.settings().database);
  FillGrid();
}

void TMyExport::StartExport() {
  // Stored first, because ExportFieldList and ExportLabels read the field order and flags from the
  // settings.
  StoreConfiguration();
  store::DatabaseSettings& settings = workspace_.settings().database;
  ExportJob job;
  job.fields = ExportFieldList(settings);
  job.entire = ExportEntire->isChecked();
  job.dbase = !AsciiFile->isChecked();
  if (job.fields.empty()) {
    dialogs_.ShowMessage(u"Error"_s, u"No fields selected for export."_s,
                         store::MessageIcon::kError);
    return;
  }
  store::MiscSettings& misc = workspace_.settings().misc;
  const std::optional<QString> path =
      job.dbase ? dialogs_.SaveFileName(u"Export Data"_s, Folder(misc.last_export_file),
                                        u"DBase (*.DBF)"_s, u"DBF"_s, true)
                : dialogs_.SaveFileName(u"Export Data"_s, Folder(misc.last_export_file),
                                        u"Ascii Delimited Text (*.TXT)"_s, u"TXT"_s, true);
  if (!path) return;
  misc.last_export_file = *path;
  // The extension is compared without regard to case. Example: "coins.dbf" passes, while
  // "coins.txt" is refused for a dBase export.
  if (job.dbase && !path->right(4).toUpper().endsWith(u".DBF"_s)) {
    dialogs_.ShowMessage(u"Error"_s, u"Invalid file type selected."_s, store::MessageIcon::kError);
    return;
  }
  // Comparing canonical paths catches the same file reached through links or a different spelling;
  // a file that does not exist yet has an empty canonical path and so does not match an existing
  // collection file.
  if (job.dbase && QFileInfo(*path).canonicalFilePath() ==
                       QFileInfo(workspace_.current_database_path()).canonicalFilePath()) {
    dialogs_.ShowMessage(u"Error"_s,
                         u"The collection cannot be exported onto its own table file."_s,
                         store::MessageIcon::kError);
    return;
  }
  job.path = *path;
  job.title_line = !job.dbase && FirstRow->isChecked();
  if (job.title_line) job.labels = ExportLabels(job.fields, settings);

  QElapsedTimer since_drawn;
  since_drawn.start();
  // Redraws at most every 50 ms but always draws the final step, on a 0..1000 scale. Example: step
  // 37 of 200 sets 185.
  const auto progress = [&](qint64 step, qint64 total) {
    if (since_drawn.elapsed() < 50 && step < total) return;
    since_drawn.restart();
    MyGauge->setRange(0, 1000);
    MyGauge->setValue(total > 0 ? static_cast<int>(step * 1000 / total) : 0);
    MyGauge->repaint();
  };
  std::optional<QString> error;
  {
    // The wait cursor lasts only for the run and is gone before any message is shown.
    store::WaitCursor wait(dialogs_);
    error = RunExport(workspace_, job, progress);
  }
  if (error) {
    // On failure the gauge is cleared and the dialog stays open, so the user can change the choice
    // and try again.
    MyGauge->setValue(0);
    dialogs_.ShowMessage(u"Error"_s, *error, store::MessageIcon::kError);
    return;
  }
  dialogs_.ShowMessage(u"Ok"_s, u"Export Complete."_s, store::MessageIcon::kInformation);
  MyGauge->setRange(0, 1);
  MyGauge->setValue(0);
  // accept closes the dialog through done, which stores the settings once more.
  accept();
}

}  // namespace transfer
