/*
 * Checks that ChangeSortOrder reorders the collection table by up to four field levels, records
 * the choice in the workspace and its settings, and refuses while another process holds the table.
 * It also checks that the TMySortOrder window shows and applies those levels. The fixture builds a
 * fresh database of five coins in a temporary directory and opens it through a RecordingWorkspace,
 * whose log shows which settings calls were made. Order() walks the table from First to eof, so
 * every expectation is a list of record numbers 1 to 5 in displayed order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "find/SortOrder.h"
#include "find/TMySortOrder.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/ChildProcess.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace find {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// Field positions as the sort levels and the window's combo boxes number them; 0 means no level,
// matching the "<NONE>" item at combo index 0.
constexpr int kCountry = 1;
constexpr int kYear = 3;
constexpr int kPrice = 6;
constexpr int kDescription = 10;
constexpr int kDate = 11;
constexpr int kComment = 14;

struct Coin {
  const char* country;
  const char* year;
  const char* price;
  int32_t date;
  const char* description;
};

class SortOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString home = QString::fromStdString(dir_.path());
    master_ = home + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    // MakeNewDB gets its own scripted dialogs, so setup never consumes or adds to dialogs_, which
    // TearDown checks.
    ASSERT_TRUE(store::MakeNewDB(quiet, master_));
    {
      // Opened in a nested scope so this handle is gone before the workspace opens the same file.
      const auto table = dbase::Table::Open(master_.toStdString(), dbase::OpenAccess::kShared);
      // Record order: 1 to 5.
      const Coin coins[] = {
          {"peru", "1997", "10", 2450634,
           "A long description that is the same for forty "
           "characters - z"},
          {"Chile", "1990", "9.5", 2450000, "b"},
          {"Peru", "1980", "100", 2451000,
           "A long description that is the same for forty "
           "characters - a"},
          {"argentina", "2001", "0.5", 2449000, "c"},
          {"Chile", "1985", "9.5", 2452000, "d"},
      };
      for (const Coin& coin : coins) {
        table->Insert();
        table->SetText("Country", coin.country);
        table->SetText("Year", coin.year);
        table->SetText("PurchasePr", coin.price);
        table->SetDate(table->FieldIndex("PurchDate"), coin.date);
        table->SetText("Descriptio", coin.description);
        table->Post();
      }
    }
    workspace_ = std::make_unique<store::RecordingWorkspace>(home, false);
    workspace_->set_current_database_path(master_);
    // All levels zero, so every test starts from record order.
    workspace_->set_sort_levels({0, 0, 0, 0});
    workspace_->OpenTable();
  }
  void TearDown() override { dialogs_.ExpectAllUsed(); }

  // The record numbers in the order the table shows them.
  std::vector<uint32_t> Order() const {
    std::vector<uint32_t> order;
    dbase::Table& table = *workspace_->MyTable();
    // IsEmpty is tested first, so an empty table gives an empty list at once.
    for (table.First(); !table.IsEmpty() && !table.eof(); table.Next()) {
      order.push_back(table.recno());
    }
    return order;
  }

  testing_support::TempDir dir_;
  QString master_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
};

// Each case applies its levels, then checks the shown order and the stored levels. It also checks
// that an index name exists exactly when the first level is set, that the table stays open shared,
// and that the settings file was saved.
TEST_F(SortOrderTest, TheLevelsOrderTheTable) {
  struct Case {
    const char* name;
    store::SortLevels levels;
    std::vector<uint32_t> order;
  };
  // Worked case 1 (Country, Year): argentina 4, Chile 1985 (5), Chile 1990 (2), Peru 1980 (3),
  // peru 1997 (1). Peru and peru tie because case is ignored, so Year decides. In the price case,
  // 2 and 5 tie on both 9.5 and Chile, so record order puts 2 first.
  const Case cases[] = {
      {"text is ordered without regard to case, then by the next level",
       {kCountry, kYear, 0, 0},
       {4, 5, 2, 3, 1}},
      {"money in numeric order (9.5 before 10 before 100)",
       {kPrice, kCountry, 0, 0},
       {4, 2, 5, 1, 3}},
      {"dates in date order", {kDate, 0, 0, 0}, {4, 2, 1, 3, 5}},
      {"the same field twice", {kYear, kYear, 0, 0}, {3, 5, 2, 1, 4}},
      // With two text levels only the first 40 characters of each count: the descriptions
      // of 1 and 3 tie, and record order decides.
      {"text keys are cut", {kDescription, kComment, 0, 0}, {1, 3, 2, 4, 5}},
      {"no level: record order", {0, 0, 0, 0}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ChangeSortOrder(*workspace_, dialogs_, c.levels)) << c.name;
    EXPECT_EQ(Order(), c.order) << c.name;
    EXPECT_EQ(workspace_->sort_levels(), c.levels) << c.name;
    EXPECT_EQ(workspace_->index_name().empty(), c.levels[0] == 0) << c.name;
    EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared) << c.name;
    EXPECT_TRUE(
        workspace_->log.contains(u"SaveDatabaseSettings "_s + workspace_->settings_file_path()))
        << c.name;
    // Cleared so each case's SaveDatabaseSettings check sees only that case's call.
    workspace_->log.clear();
  }
}

TEST_F(SortOrderTest, NoLevelAddsNoTag) {
  EXPECT_TRUE(ChangeSortOrder(*workspace_, dialogs_, {0, 0, 0, 0}));
  EXPECT_FALSE(store::HasTag(*workspace_->MyTable(), store::kSortTagName));
  EXPECT_TRUE(workspace_->sort_expression().empty());
}

// A first sort by country succeeds, so the refused second sort can be seen to leave that state
// untouched.
TEST_F(SortOrderTest, ATableHeldByAnotherProgramIsLeftAsItWas) {
  ASSERT_TRUE(ChangeSortOrder(*workspace_, dialogs_, {kCountry, 0, 0, 0}));
  workspace_->log.clear();
  const std::string path = master_.toStdString();
  // Started with the table closed here: a forked child shares its parent's open files, and
  // with them their locks.
  workspace_->CloseTable();
  // The child opens the table shared, sends 'h' once it holds it, and keeps it open until the
  // parent's 'x' arrives.
  testing_support::ChildProcess holder([path](testing_support::ParentLink& parent) {
    const auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    parent.Send('h');
    parent.Wait();
    return 0;
  });
  char held = 0;
  // Without this wait for 'h' (limit 10000), the sort could run before the child has the table.
  ASSERT_TRUE(holder.Receive(&held, 1, 10000));
  workspace_->OpenTable();

  EXPECT_FALSE(ChangeSortOrder(*workspace_, dialogs_, {kYear, 0, 0, 0}));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kSortInUseMessage}}));
  EXPECT_EQ(workspace_->sort_levels(), (store::SortLevels{kCountry, 0, 0, 0}));
  // Still the country order of the first sort; Chile 2 and 5, and peru 1 and Peru 3, fall back to
  // record order.
  EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  EXPECT_FALSE(
      workspace_->log.contains(u"SaveDatabaseSettings "_s + workspace_->settings_file_path()));
  // The viewer options are still set even though the change was refused and nothing was saved.
  EXPECT_TRUE(workspace_->log.contains(u"SetViewerOptions"_s));
  holder.Send('x');
  EXPECT_TRUE(holder.Wait(10000).exited);
}

TEST_F(SortOrderTest, TheWindowShowsTheLevelsAndCancelChangesNothing) {
  ASSERT_TRUE(ChangeSortOrder(*workspace_, dialogs_, {kCountry, kYear, 0, 0}));
  workspace_->log.clear();
  TMySortOrder window(*workspace_, dialogs_);
  window.show();
  EXPECT_EQ(window.windowTitle(), u"Sort Order"_s);
  // 21 items: "<NONE>" plus one per field, each labelled by its display title (kDate shows "Purch
  // Date").
  ASSERT_EQ(window.combos_[0]->count(), 21);
  EXPECT_EQ(window.combos_[0]->itemText(0), u"<NONE>"_s);
  EXPECT_EQ(window.combos_[0]->itemText(kDate), u"Purch Date"_s);
  EXPECT_EQ(window.ChosenLevels(), (store::SortLevels{kCountry, kYear, 0, 0}));
  window.combos_[0]->setCurrentIndex(kDate);
  // Cancel discards the combo change: the levels stay, and the empty log shows nothing was saved
  // or reapplied.
  window.CancelButton->click();
  EXPECT_EQ(workspace_->sort_levels(), (store::SortLevels{kCountry, kYear, 0, 0}));
  EXPECT_TRUE(workspace_->log.isEmpty());

  TMySortOrder again(*workspace_, dialogs_);
  again.show();
  again.combos_[0]->setCurrentIndex(kDate);
  // Level 2 set to <NONE> leaves the date as the only level; OK applies it and hides the window.
  again.combos_[1]->setCurrentIndex(0);
  again.OkButton->click();
  EXPECT_FALSE(again.isVisible());
  EXPECT_EQ(workspace_->sort_levels(), (store::SortLevels{kDate, 0, 0, 0}));
  EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 2, 1, 3, 5}));
}

}  // namespace
}  // namespace find
