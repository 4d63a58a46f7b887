/*
 * Runs the two import windows. TImportFormat picks the file kind and the file, reads the import
 * field names (an Ascii file's first line, or a dBase table's fields) and opens a modal TMyImport
 * on them. TMyImport shows ImportMapping as a three-column grid (coin field title, import field,
 * use flag); Up, Down, double click and Space change the mapping and each change redraws the grid
 * from it. Start Import builds a FieldMap from the mapping and hands it to ImportDelimited or
 * ImportDbase, which report progress back through a callback. Closing the mapping window closes
 * the format window too.
 */
#include "transfer/TMyImport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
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
#include <cmath>

#include "dbase/DatabaseError.h"
#include "store/CollectionTable.h"
#include "transfer/DelimitedReader.h"
#include "transfer/ImportRun.h"
#include "ui/PlacedControls.h"
#include "ui/WindowScaling.h"

namespace transfer {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kImportSize(620, 420);
constexpr int kColumnWidths[3] = {179, 179, 38};
constexpr int kGridWidth = 400 + 20;
constexpr QPoint kCountPlace(540, 96);

// A remembered path that is a folder is used as it is; a file path gives the folder that holds it.
QString Folder(const QString& last) {
  const QFileInfo info(last);
  return info.isDir() ? last : info.absolutePath();
}

}  // namespace

// ---- The mapping window

TMyImport::TMyImport(Kind kind, QString path, const QStringList& names, store::Workspace& workspace,
                     store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      path_(std::move(path)),
      workspace_(workspace),
      dialogs_(dialogs),
      look_(look),
      mapping_(names) {
  setObjectName(u"TMyImport"_s);
  setWindowTitle(kind == kAscii ? u"Ascii Delimited Text Import"_s : u"DBase File Import"_s);
  resize(kImportSize);

  // One grid row per mapping row, whose three cells FillGrid fills.
  ImportGrid = new QTableWidget(mapping_.row_count(), 3, this);
  ImportGrid->setObjectName(u"ImportGrid"_s);
  ImportGrid->setGeometry(12, 12, kGridWidth, 300);
  ImportGrid->setHorizontalHeaderLabels({u"QUILLBURY FIELDS"_s, u"IMPORT FIELDS"_s, u"USE"_s});
  ImportGrid->verticalHeader()->hide();
  ImportGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ImportGrid->horizontalHeader()->setSectionsClickable(false);
  ImportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ImportGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ImportGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Tab leaves the grid for the next control instead of moving between cells.
  ImportGrid->setTabKeyNavigation(false);
  connect(ImportGrid, &QTableWidget::cellDoubleClicked, this, &TMyImport::ToggleUse);
  // Lets eventFilter turn Space into a toggle of the use flag.
  ImportGrid->installEventFilter(this);

  // The x of the column of controls to the right of the grid: 12 + 420 + 20 = 452.
  const int right = 12 + kGridWidth + 20;
  ui::PlacedLabel(u"Field"_s, u"FieldLabel"_s, QRect(right, 12, 100, 18), this);
  ui::PlacedLabel(u"Alignment"_s, u"AlignmentLabel"_s, QRect(right, 30, 100, 18), this);
  UpButton = ui::PlacedButton(u"&Up"_s, u"UpButton"_s, QRect(right, 52, 80, 26), this);
  DownButton = ui::PlacedButton(u"&Down"_s, u"DownButton"_s, QRect(right + 84, 52, 80, 26), this);
  ui::PlacedLabel(u"Import"_s, u"ImportHeading"_s, QRect(kCountPlace.x(), 60, 70, 18), this);
  ui::PlacedLabel(u"Count"_s, u"CountHeading"_s, QRect(kCountPlace.x(), 76, 70, 18), this);
  CountLabel = ui::PlacedLabel(QString(), u"CountLabel"_s, QRect(kCountPlace, QSize(70, 20)), this);
  ImportGauge = new QProgressBar(this);
  ImportGauge->setObjectName(u"ImportGauge"_s);
  ImportGauge->setGeometry(right, 124, 164, 20);
  // Progress is counted in thousandths; StartImport scales done/total to this range.
  ImportGauge->setRange(0, 1000);
  ImportGauge->setValue(0);

  SkipFirst = new QCheckBox(u"Skip First Record"_s, this);
  SkipFirst->setObjectName(u"SkipFirst"_s);
  SkipFirst->setGeometry(right, 156, 170, 22);
  // The box starts from, and writes each toggle straight back to, the database setting.
  SkipFirst->setChecked(workspace_.settings().database.import_skip_first);
  connect(SkipFirst, &QCheckBox::toggled, this,
          [this](bool on) { workspace_.settings().database.import_skip_first = on; });
  // Skipping a first record only applies to text files; StartImport reads the box only on the
  // Ascii path.
  if (kind_ == kDbase) {
    SkipFirst->hide();
    SkipFirst->setEnabled(false);
  }

  Label1 = ui::PlacedLabel(
      u"Use the \"Up\" and \"Down\" buttons to match up the Quillbury fields with the Import "
      u"Fields.  Select \"Yes\"  to include it.  Double click on the \"USE\" field to toggle "
      u"between Yes and No."_s,
      u"Label1"_s, QRect(right, 186, 170, 130), this);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  const int buttons_top = 330;
  StartButton =
      ui::PlacedButton(u"&Start Import"_s, u"StartButton"_s, QRect(12, buttons_top, 120, 28), this);
  ExitButton =
      ui::PlacedButton(u"E&xit"_s, u"ExitButton"_s, QRect(148, buttons_top, 100, 28), this);
  HelpButton =
      ui::PlacedButton(u"&Help"_s, u"HelpButton"_s, QRect(264, buttons_top, 100, 28), this);
  connect(UpButton, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(DownButton, &QPushButton::clicked, this, [this] { Move(1); });
  connect(StartButton, &QPushButton::clicked, this, &TMyImport::StartImport);
  connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"Import Window"_s); });
  FillGrid();
  ImportGrid->setCurrentCell(0, 1);
}

bool TMyImport::eventFilter(QObject* watched, QEvent* event) {
  // Space is the keyboard's way to a double click on the flag.
  if (watched == ImportGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // An empty grid gives row -1, which ToggleUse ignores; returning true keeps Space from
    // reaching the grid.
    ToggleUse(ImportGrid->currentRow(), 2);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TMyImport::showEvent(QShowEvent* event) {
  // Only the first show made by the program sets the window up; presented_ stops later shows from
  // doing it again.
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    ui::ShowWindow(*this, look_, dialogs_);
    for (int c = 0; c < 3; ++c) {
      // Column widths and the grid width are scaled by the look's factor; the fixed width keeps
      // the grid from resizing with the window.
      ImportGrid->setColumnWidth(c, ui::ScaledPixels(kColumnWidths[c], look_.scale_factor));
    }
    ImportGrid->setFixedWidth(ui::ScaledPixels(kGridWidth, look_.scale_factor));
    ImportGrid->setFocus();
  }
  QDialog::showEvent(event);
}

void TMyImport::FillGrid() {
  const store::DatabaseSettings& settings = workspace_.settings().database;
  for (int r = 0; r < mapping_.row_count(); ++r) {
    // Mapping rows past the coin fields have an empty title.
    const QString title =
        r < store::kFieldCount ? settings.fields[static_cast<size_t>(r)].title : QString();
    const ImportMapping::Row& row = mapping_.row(r);
    const QString texts[3] = {title, row.import_name, row.use};
    for (int c = 0; c < 3; ++c) {
      QTableWidgetItem* item = ImportGrid->item(r, c);
      // Items are made on the first fill only; later fills, after each move or toggle, only
      // rewrite the texts.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ImportGrid->setItem(r, c, item);
      }
      item->setText(texts[c]);
    }
  }
}

void TMyImport::Move(int step) {
  const int row = ImportGrid->currentRow();
  if (row < 0) return;
  // MoveUp and MoveDown return the row the moved entry now sits in, so the selection follows it.
  const int to = step < 0 ? mapping_.MoveUp(row) : mapping_.MoveDown(row);
  FillGrid();
  // A current column of -1 falls back to column 0.
  ImportGrid->setCurrentCell(to, std::max(ImportGrid->currentColumn(), 0));
}

void TMyImport::ToggleUse(int row, int column) {
  // Only the USE column toggles; double clicks on the other columns do nothing.
  if (column != 2 || row < 0) return;
  mapping_.ToggleUse(row);
  FillGrid();
}

void TMyImport::StartImport() {
  dbase::Table* table = workspace_.MyTable();
  // Without an open table the button does nothing.
  if (table == nullptr) return;
  FieldTitles titles;
  for (int n = 0; n < store::kFieldCount; ++n) {
    titles[static_cast<size_t>(n)] =
        workspace_.settings().database.fields[static_cast<size_t>(n)].title;
  }
  const FieldMap map = mapping_.BuildFieldMap();
  QElapsedTimer since_drawn;
  since_drawn.start();
  // Drawn after each record, but painted no more than a few times a second: a screen update
  // per record would take longer than the records themselves.
  const auto progress = [&](const ImportProgress& p) {
    // Skips drawing when under 50 ms have passed since the last draw, unless this is the last
    // record (done equals total), so the finished state is always shown.
    if (since_drawn.elapsed() < 50 && p.done < p.total) return;
    since_drawn.restart();
    CountLabel->setText(QString::number(p.count));
    // Example: 37 of 200 records done gives 37 * 1000 / 200 = 185 on the 0..1000 gauge; a total of
    // 0 shows 0 rather than dividing by it.
    ImportGauge->setValue(p.total > 0 ? static_cast<int>(p.done * 1000 / p.total) : 0);
    // The import runs inside this call without returning to the event loop, so the labels are
    // painted at once rather than scheduled.
    CountLabel->repaint();
    ImportGauge->repaint();
  };

  ImportResult result;
  {
    // The wait cursor lasts only for this block, so it is gone before any message appears.
    store::WaitCursor wait(dialogs_);
    if (kind_ == kAscii) {
      QFile file(path_);
      if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened becomes the result's error, reported like any failure of
        // the import itself.
        result.error = u"The file %1 could not be read: %2."_s.arg(path_, file.errorString());
      } else {
        DelimitedReader reader(file);
        result = ImportDelimited(reader, map, SkipFirst->isChecked(), *table,
                                 store::CurrentDateDisplay(), titles, progress);
      }
    } else {
      result = ImportDbase(path_, map, *table, store::CurrentDateDisplay(), titles, progress);
    }
    // The final count is set after the run, since the throttled callback may have skipped the last
    // draws.
    CountLabel->setText(QString::number(result.count));
  }
  // The collection's count is refreshed whether or not the import failed.
  workspace_.DisplayCount();
  if (result.error) {
    // The records before the failure are kept; the user may fix the file and go on.
    dialogs_.ShowMessage(u"Error"_s, *result.error, store::MessageIcon::kError);
    // The window stays open after an error.
    return;
  }
  dialogs_.ShowMessage(u"Ok"_s, u"Import Complete."_s, store::MessageIcon::kInformation);
  // Accepting the mapping window returns RunMapping from exec, which then closes the format
  // window.
  accept();
}

// ---- The format window

TImportFormat::TImportFormat(store::Workspace& workspace, store::Dialogs& dialogs,
                             const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs), look_(look) {
  setObjectName(u"TImportFormat"_s);
  setWindowTitle(u"Import Format"_s);
  resize(300, 160);
  auto* group = new QGroupBox(this);
  group->setObjectName(u"FormatGroup"_s);
  group->setGeometry(12, 8, 276, 80);
  AsciiDelimited = new QRadioButton(u"Ascii Delimited File"_s, group);
  AsciiDelimited->setObjectName(u"AsciiDelimited"_s);
  AsciiDelimited->setGeometry(12, 16, 250, 22);
  DBFFormat = new QRadioButton(u"DBase File (DBF)"_s, group);
  DBFFormat->setObjectName(u"DBFFormat"_s);
  DBFFormat->setGeometry(12, 44, 250, 22);
  (workspace_.settings().database.import_file_type == 2 ? DBFFormat : AsciiDelimited)
      ->setChecked(true);
  FileButton = ui::PlacedButton(u"Select &File"_s, u"FileButton"_s, QRect(36, 110, 104, 28), this);
  CancelButton = ui::PlacedButton(u"&Cancel"_s, u"CancelButton"_s, QRect(160, 110, 104, 28), this);
  connect(FileButton, &QPushButton::clicked, this, &TImportFormat::SelectFile);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportFormat::showEvent(QShowEvent* event) {
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    ui::ShowWindow(*this, look_, dialogs_);
  }
  QDialog::showEvent(event);
}

void TImportFormat::done(int result) {
  // Stores 2 only when DBase is the checked choice and 1 otherwise; runs for accept and reject
  // alike, including the accept in RunMapping.
  workspace_.settings().database.import_file_type =
      DBFFormat->isChecked() && !AsciiDelimited->isChecked() ? 2 : 1;
  QDialog::done(result);
}

void TImportFormat::SelectFile() {
  store::MiscSettings& misc = workspace_.settings().misc;
  if (AsciiDelimited->isChecked()) {
    const std::optional<QString> path =
        dialogs_.OpenFileName(u"Import Data"_s, Folder(misc.last_import_file),
                              u"Ascii Delimited Text (*.TXT)"_s, u"TXT"_s);
    if (!path) return;
    // The chosen file is remembered even when reading it then fails.
    misc.last_import_file = *path;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
      dialogs_.ShowMessage(u"Error"_s,
                           u"The file %1 could not be read: %2."_s.arg(*path, file.errorString()),
                           store::MessageIcon::kError);
      return;
    }
    DelimitedReader reader(file);
    const DelimitedReader::FirstLine first = reader.ScanFirstLine();
    // The file is closed here because the mapping window reopens it by path when the import
    // starts.
    file.close();
    if (first.error != DelimitedReader::ScanError::kNone) {
      dialogs_.ShowMessage(u"Error"_s, DelimitedReader::ScanErrorMessage(first.error),
                           store::MessageIcon::kError);
      return;
    }
    RunMapping(TMyImport::kAscii, *path, first.names);
    return;
  }
  const std::optional<QString> path = dialogs_.OpenFileName(
      u"Import Data"_s, Folder(misc.last_import_file), u"DBase  (*.DBF)"_s, u"DBF"_s);
  if (!path) return;
  misc.last_import_file = *path;
  // The extension is checked without regard to case, so ".dbf" passes.
  if (!path->right(4).toUpper().endsWith(u".DBF"_s)) {
    dialogs_.ShowMessage(u"Error"_s, u"Invalid file type selected."_s, store::MessageIcon::kError);
    return;
  }
  QStringList names;
  // Reading the table's fields can throw DatabaseError; it is shown as a message and the format
  // window stays open.
  try {
    names = DbaseFieldNames(QFileInfo(*path).absoluteFilePath());
  } catch (const dbase::DatabaseError& e) {
    dialogs_.ShowMessage(u"Error"_s, store::ErrorText(e), store::MessageIcon::kError);
    return;
  }
  RunMapping(TMyImport::kDbase, QFileInfo(*path).absoluteFilePath(), names);
}

void TImportFormat::RunMapping(TMyImport::Kind kind, const QString& path,
                               const QStringList& names) {
  TMyImport mapping(
      kind, path, names, workspace_, dialogs_,
      ui::WindowLook{look_.label, look_.edit, look_.button, look_.colors, look_.scale_factor, true},
      this);
  mapping.exec();
  // The format window closes once the mapping window does, whether the import ran or not.
  accept();
}

}  // namespace transfer
