/*
 * Drives the import format window, the import mapping window and the export window through real
 * clicks and key presses against an empty MASTER.DBF in a temporary directory. File names and
 * yes/no answers are queued on ScriptedDialogs before the click that asks for them. Afterwards the
 * message texts and file dialog requests it recorded are compared with what each window should
 * have shown. The mapping window runs modally, so its checks sit in a callback registered with
 * OnNextModal before the click that opens it. That callback returns control to the test only once
 * it has clicked Start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "transfer/TMyExport.h"
#include "transfer/TMyImport.h"

namespace transfer {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::WriteBytes;
using Texts = std::vector<std::pair<QString, QString>>;

class TransferWindowsTest : public ::testing::Test {
 protected:
  // The table has to exist on disk before the workspace is pointed at it and opens it, so these
  // steps keep this order.
  TransferWindowsTest() {
    store::CurrentDateDisplay().Set(10, false);
    const QString path = InTemp(dir, "MASTER.DBF");
    dbase::Table::Create(path.toStdString(), store::CollectionFieldDefs());
    workspace.set_current_database_path(path);
    workspace.OpenTable();
  }

  // Every window here gets the configuration colour scheme with raise_10 on, the same look each
  // test builds its window with.
  ui::WindowLook Look() { return ui::LookOf(workspace, ui::kConfigureColors, true); }

  // Reads the texts of the first `rows` rows of one column; each of those cells must hold an item,
  // since the item pointer is used unchecked.
  static QStringList Column(const QTableWidget* grid, int column, int rows) {
    QStringList texts;
    for (int r = 0; r < rows; ++r) texts << grid->item(r, column)->text();
    return texts;
  }

  testing_support::TempDir dir;
  store::RecordingWorkspace workspace{u"/nowhere"_s, false};
  ScriptedDialogs dialogs;
};

// The setting starts at 2, which the window shows as the dBase choice; after the user switches to
// ascii and cancels, 1 is expected back, so Cancel still stores the chosen kind.
TEST_F(TransferWindowsTest, ImportFormatRefusesABadFileAndStaysOpen) {
  const QString bad = InTemp(dir, "BAD.TXT");
  WriteBytes(bad, "a,b,c\n");
  workspace.settings().database.import_file_type = 2;
  TImportFormat format(workspace, dialogs, Look());
  format.show();
  QApplication::setActiveWindow(&format);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&format));
  EXPECT_EQ(format.windowTitle(), u"Import Format"_s);
  EXPECT_TRUE(format.DBFFormat->isChecked());

  dialogs.QueueFileName(InTemp(dir, "COINS.TXT"));  // the dBase kind wants .DBF
  QTest::mouseClick(format.FileButton, Qt::LeftButton);
  format.AsciiDelimited->setChecked(true);
  dialogs.QueueFileName(bad);
  QTest::mouseClick(format.FileButton, Qt::LeftButton);
  // Exactly two messages: the extension refusal for the dBase kind, then the parse error for
  // BAD.TXT, whose fields carry no quotes.
  ASSERT_EQ(dialogs.Texts().size(), 2u);
  EXPECT_EQ(dialogs.Texts()[0], (std::pair{u"Error"_s, u"Invalid file type selected."_s}));
  EXPECT_TRUE(dialogs.Texts()[1].second.endsWith(u"most likely due to an unmatched quote."_s));
  // Each file dialog's filter follows the kind selected at the moment of its click.
  EXPECT_EQ(dialogs.file_dialogs()[0].filter, u"DBase  (*.DBF)"_s);
  EXPECT_EQ(dialogs.file_dialogs()[1].filter, u"Ascii Delimited Text (*.TXT)"_s);
  EXPECT_EQ(dialogs.file_dialogs()[1].title, u"Import Data"_s);
  // Neither refusal closes the window; only Cancel does.
  EXPECT_TRUE(format.isVisible());
  QTest::mouseClick(format.CancelButton, Qt::LeftButton);
  EXPECT_FALSE(format.isVisible());
  EXPECT_EQ(workspace.settings().database.import_file_type, 1);
}

// With import_skip_first off, the heading line of the file is imported as a record of its own.
TEST_F(TransferWindowsTest, ImportRunsAndClosesBothWindows) {
  const QString file = InTemp(dir, "COINS.TXT");
  WriteBytes(file, "\"Year\",\"Country\"\n\"1967\",\"Canada\"\n\"1935\",\"Peru\"\n");
  workspace.settings().database.import_skip_first = false;
  TImportFormat format(workspace, dialogs, Look());
  format.show();
  QApplication::setActiveWindow(&format);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&format));
  dialogs.QueueFileName(file);
  bool checked = false;
  testing_support::OnNextModal([&](QWidget* modal) {
    auto* mapping = qobject_cast<TMyImport*>(modal);
    ASSERT_NE(mapping, nullptr);
    QApplication::setActiveWindow(mapping);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mapping));
    EXPECT_EQ(mapping->windowTitle(), u"Ascii Delimited Text Import"_s);
    // The two source columns fill the first grid rows in file order, marked Yes to use, and every
    // other row shows <EMPTY> with a blank use cell.
    EXPECT_EQ(mapping->ImportGrid->rowCount(), 20);
    EXPECT_EQ(Column(mapping->ImportGrid, 1, 3),
              (QStringList{u"Year"_s, u"Country"_s, u"<EMPTY>"_s}));
    EXPECT_EQ(Column(mapping->ImportGrid, 2, 3), (QStringList{u"Yes"_s, u"Yes"_s, u""_s}));
    EXPECT_EQ(mapping->ImportGrid->item(2, 0)->text(), u"Year"_s);
    EXPECT_FALSE(mapping->SkipFirst->isChecked());
    // Country up to row 1 and Year down to row 3; Space toggles USE like a double click.
    mapping->ImportGrid->setFocus();
    // Up on row 1 swaps Country with Year above it and moves the current row to 0; Down on Year,
    // now at row 1, swaps it with the <EMPTY> row below, leaving Country, <EMPTY>, Year.
    mapping->ImportGrid->setCurrentCell(1, 1);
    QTest::mouseClick(mapping->UpButton, Qt::LeftButton);
    EXPECT_EQ(mapping->ImportGrid->currentRow(), 0);
    mapping->ImportGrid->setCurrentCell(1, 1);
    QTest::mouseClick(mapping->DownButton, Qt::LeftButton);
    EXPECT_EQ(mapping->ImportGrid->currentRow(), 2);
    mapping->ImportGrid->setFocus();
    EXPECT_EQ(Column(mapping->ImportGrid, 1, 3),
              (QStringList{u"Country"_s, u"<EMPTY>"_s, u"Year"_s}));
    // The first Space turns Year's use cell to No and the second turns it back to Yes, so Year is
    // still imported.
    QTest::keyClick(mapping->ImportGrid, Qt::Key_Space);
    EXPECT_EQ(mapping->ImportGrid->item(2, 2)->text(), u"No"_s);
    QTest::keyClick(mapping->ImportGrid, Qt::Key_Space);
    // Set before Start, because clicking Start finishes the import and closes the modal window.
    checked = true;
    QTest::mouseClick(mapping->StartButton, Qt::LeftButton);
  });
  // This click takes the queued file and opens the mapping window modally; by the time it returns,
  // the callback above has run.
  QTest::mouseClick(format.FileButton, Qt::LeftButton);
  EXPECT_TRUE(checked);
  // A success shows exactly one message and closes the format window as well as the mapping
  // window.
  EXPECT_EQ(dialogs.Texts(), (Texts{{u"Ok"_s, u"Import Complete."_s}}));
  EXPECT_FALSE(format.isVisible());
  dbase::Table& table = *workspace.MyTable();
  // Three records: the heading line plus the two data lines. Since Country was moved to row 0 and
  // Year to row 2, the first record holds each heading in the matching field.
  EXPECT_EQ(table.RecordCount(), 3u);
  table.First();
  EXPECT_EQ(table.GetText("Country"), "Country");
  EXPECT_EQ(table.GetText("Year"), "Year");
  // The import asked the workspace to refresh its displayed count.
  EXPECT_TRUE(workspace.log.contains(u"DisplayCount"_s));
}

TEST_F(TransferWindowsTest, AnImportThatFailsKeepsTheWindowOpenWithTheRecordsBefore) {
  const QString file = InTemp(dir, "COINS.TXT");
  WriteBytes(file, "\"C\",\"D\"\n\"Canada\",\"1/2/2001\"\n\"Peru\",\"31/2/2001\"\n");
  // Built directly with the file's headings C and D rather than through the format window.
  TMyImport mapping(TMyImport::kAscii, file, {u"C"_s, u"D"_s}, workspace, dialogs, Look());
  mapping.show();
  // D to Purch Date, row 11.
  mapping.ImportGrid->setCurrentCell(1, 1);
  // Nine Down clicks take D from the second grid row to the eleventh.
  for (int i = 0; i < 9; ++i) QTest::mouseClick(mapping.DownButton, Qt::LeftButton);
  QTest::mouseClick(mapping.StartButton, Qt::LeftButton);
  // The import stops at the Peru line, whose date 31/2/2001 cannot be parsed, and shows only that
  // error.
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0].first, u"Error"_s);
  EXPECT_TRUE(dialogs.Texts()[0].second.startsWith(u"'31/2/2001' is not a valid date."_s));
  EXPECT_TRUE(mapping.isVisible());
  // The Canada line was stored before the failure and stays; the heading line is not among the
  // records, or its D would have failed first.
  EXPECT_EQ(mapping.CountLabel->text(), u"1"_s);
  EXPECT_EQ(workspace.MyTable()->RecordCount(), 1u);
  // Every wait the import began has been ended, even on the error path.
  EXPECT_EQ(dialogs.wait_depth(), 0);
}

// One record, with Country Peru and Quantity 3; only fields 0 and 12 are marked for export, ascii
// is the kind and no heading line is written.
TEST_F(TransferWindowsTest, ExportWindowShowsTheSettingsAndWritesTheFile) {
  dbase::Table& table = *workspace.MyTable();
  table.Insert();
  table.SetText("Country", "Peru");
  table.SetText("Quantity", "3");
  table.Post();
  store::DatabaseSettings& settings = workspace.settings().database;
  for (auto& f : settings.fields) f.export_field = false;
  settings.fields[0].export_field = settings.fields[12].export_field = true;
  settings.export_file_type = 1;
  settings.export_first_row = false;

  TMyExport window(workspace, dialogs, Look());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), u"Export"_s);
  EXPECT_TRUE(window.ExportEntire->isChecked());
  // The search choice is disabled in this workspace.
  EXPECT_FALSE(window.ExportSearch->isEnabled());
  EXPECT_TRUE(window.AsciiFile->isChecked());
  EXPECT_TRUE(window.FirstRow->isVisible());
  EXPECT_EQ(window.ExportGrid->item(12, 0)->text(), u"Quantity"_s);
  EXPECT_EQ(window.ExportGrid->item(12, 1)->text(), u"Yes"_s);
  EXPECT_EQ(window.ExportGrid->item(1, 1)->text(), u"No"_s);

  // The first-row option is shown only for the ascii kind.
  window.DBaseFile->setChecked(true);
  EXPECT_FALSE(window.FirstRow->isVisible());
  window.AsciiFile->setChecked(true);
  // Quantity above Country.
  window.ExportGrid->setFocus();
  window.ExportGrid->setCurrentCell(12, 0);
  // Twelve Up clicks carry Quantity from row 12 to row 0, above Country.
  for (int i = 0; i < 12; ++i) QTest::mouseClick(window.UpButton, Qt::LeftButton);
  EXPECT_EQ(window.ExportGrid->item(0, 0)->text(), u"Quantity"_s);

  const QString out = InTemp(dir, "OUT.TXT");
  dialogs.QueueFileName(out);
  QTest::mouseClick(window.StartExportButton, Qt::LeftButton);
  EXPECT_EQ(dialogs.Texts(), (Texts{{u"Ok"_s, u"Export Complete."_s}}));
  // One quoted, comma-separated line ending in CR LF, with the fields in grid order: Quantity,
  // then Country.
  EXPECT_EQ(ReadBytes(out), "\"3\",\"Peru\"\r\n");
  EXPECT_EQ(dialogs.file_dialogs()[0].filter, u"Ascii Delimited Text (*.TXT)"_s);
  // The save dialog is asked to confirm overwriting an existing file.
  EXPECT_TRUE(dialogs.file_dialogs()[0].prompt_overwrite);
  EXPECT_FALSE(window.isVisible());
  // The grid order is saved back into the settings, counting from 1.
  EXPECT_EQ(settings.fields[12].export_order, 1);
  EXPECT_EQ(settings.fields[0].export_order, 2);
}

TEST_F(TransferWindowsTest, ExportRefusesNoFieldsAndResetsToDefaultsWhenAsked) {
  for (auto& f : workspace.settings().database.fields) f.export_field = false;
  TMyExport window(workspace, dialogs, Look());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // With no field marked, Start refuses with an error and asks for no file.
  QTest::mouseClick(window.StartExportButton, Qt::LeftButton);
  EXPECT_EQ(dialogs.Texts(), (Texts{{u"Error"_s, u"No fields selected for export."_s}}));
  // The yes answer is queued before the click whose confirmation consumes it.
  dialogs.QueueAnswer(true);
  QTest::mouseClick(window.DefaultsButton, Qt::LeftButton);
  ASSERT_EQ(dialogs.Texts().size(), 2u);
  EXPECT_EQ(
      dialogs.Texts().back(),
      (std::pair{u"Re-Order"_s,
                 u"This will set the order of fields to the program defaults.  Continue?"_s}));
  EXPECT_EQ(window.ExportGrid->item(5, 1)->text(), u"Yes"_s);
  QTest::mouseClick(window.ExitButton, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  // Exit stores the reset marks in the settings before the window closes.
  EXPECT_TRUE(workspace.settings().database.fields[5].export_field);
}

}  // namespace
}  // namespace transfer
