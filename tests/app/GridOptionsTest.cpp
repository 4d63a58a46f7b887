/*
 * Starts the main window over a home folder holding a one-record collection and a MASTER.INI, and
 * checks how the Grid Options setting Field Editing and browse mode shape the viewer grid.
 * SetFieldEditing writes the setting before Start, which reads it. Each Start builds a new TMain,
 * so a test that starts twice must reset the old one first. ColumnOf maps a field number to its
 * column; field 1 is Country, as the drop-down test shows.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <memory>

#include "app/CoinGrid.h"
#include "app/GridLook.h"
#include "app/TMain.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/ProfileFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

class GridOptionsTest : public ::testing::Test {
 protected:
  // Settings written during the test stay inside the temporary folder.
  GridOptionsTest() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path(u"config"_s))); }
  QString Path(const QString& name) const {
    return QString::fromStdString(dir_.path()) + u'/' + name;
  }
  QString Master() const { return Path(u"home/MASTER.DBF"_s); }
  QString MasterIni() const { return Path(u"home/MASTER.INI"_s); }

  // One record, Peru with Wanted set to No, gives row 0 for the flag and edit checks.
  void MakeCollection() {
    QDir().mkpath(Path(u"home"_s));
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, Master()));
    const auto table = dbase::Table::Open(store::NativePath(Master()), dbase::OpenAccess::kShared);
    table->Insert();
    table->SetText("Country", "Peru");
    table->SetText("Wanted", "No");
    table->Post();
  }
  // MASTER.INI sits beside MASTER.DBF, and Start reads the setting from it.
  void SetFieldEditing(bool on) {
    store::ProfileFile ini(MasterIni());
    ASSERT_TRUE(ini.WriteString(u"Grid Options"_s, u"Field Editing"_s, on ? u"Yes"_s : u"No"_s));
  }

  CoinGrid& Start(bool browse) {
    window_ = std::make_unique<TMain>(Path(u"home"_s), browse, dialogs_);
    // Tips are turned off before Start. show and processEvents then bring the window up so the
    // grid reaches its real state.
    window_->set_show_tips(false);
    EXPECT_TRUE(window_->Start());
    window_->show();
    QCoreApplication::processEvents();
    auto* grid = window_->findChild<CoinGrid*>(u"ViewerGrid"_s);
    EXPECT_NE(grid, nullptr);
    return *grid;
  }
  static int ColumnOf(const CoinGrid& grid, int field) {
    const auto& columns = grid.collection()->columns();
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].field == field) return static_cast<int>(c);
    }
    // When no column shows the field, -1 makes index() return an invalid index.
    return -1;
  }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TMain> window_;
};

TEST_F(GridOptionsTest, FieldEditingDecidesWhetherCellsAreEditable) {
  MakeCollection();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "Field Editing on" : "Field Editing off");
    SetFieldEditing(on);
    CoinGrid& grid = Start(false);
    const QModelIndex cell = grid.model()->index(0, ColumnOf(grid, 1));
    // With Field Editing on, cells are editable, boxes are user-checkable, edit triggers are set
    // and single cells are selected. With it off, there are no edit triggers and the grid selects
    // whole rows.
    EXPECT_EQ((grid.model()->flags(cell) & Qt::ItemIsEditable) != 0, on);
    const QModelIndex wanted = grid.model()->index(0, ColumnOf(grid, 16));
    EXPECT_EQ((grid.model()->flags(wanted) & Qt::ItemIsUserCheckable) != 0, on);
    EXPECT_EQ(grid.editTriggers() == QAbstractItemView::NoEditTriggers, !on);
    EXPECT_EQ(grid.selectionBehavior(),
              on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // Widths come from the viewer configuration only.
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Destroying the window lets the next pass's Start read the changed setting afresh.
    window_.reset();
  }
}

TEST_F(GridOptionsTest, TheCountryEditorIsItsDropDown) {
  MakeCollection();
  SetFieldEditing(true);
  CoinGrid& grid = Start(false);
  const QModelIndex cell = grid.model()->index(0, ColumnOf(grid, 1));
  grid.setCurrentIndex(cell);
  // Editing the Country cell opens the drop-down named MyComboCountry.
  grid.edit(cell);
  EXPECT_NE(grid.findChild<QWidget*>(u"MyComboCountry"_s), nullptr);
  // Text Windows-1252 cannot hold is refused and the record keeps its value.
  EXPECT_FALSE(grid.model()->setData(cell, u"Peru \u20AC\u4E2D"_s));
  EXPECT_EQ(window_->MyTable()->GetText("Country"), "Peru");
  // Text that fits is stored straight into the current record.
  EXPECT_TRUE(grid.model()->setData(cell, u"Chile"_s));
  EXPECT_EQ(window_->MyTable()->GetText("Country"), "Chile");
}

TEST_F(GridOptionsTest, BrowseModeKeepsTheGridReadOnlyAndTheUsersChoice) {
  MakeCollection();
  SetFieldEditing(true);
  CoinGrid& grid = Start(true);
  const QModelIndex cell = grid.model()->index(0, ColumnOf(grid, 1));
  // Browse mode overrides Field Editing Yes: nothing is editable or checkable, and there are no
  // edit triggers.
  EXPECT_FALSE(grid.model()->flags(cell) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, ColumnOf(grid, 16))) &
               Qt::ItemIsUserCheckable);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  // Closing the window must not write browse mode's read-only state back as the user's setting.
  window_->close();
  EXPECT_EQ(
      store::ProfileFile(MasterIni()).ReadString(u"Grid Options"_s, u"Field Editing"_s, {}, 10),
      u"Yes"_s);
}

}  // namespace
}  // namespace app
