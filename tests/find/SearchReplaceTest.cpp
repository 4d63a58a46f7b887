/*
 * Tests global search and replace. ReadReplaceValues turns the two typed values into search and
 * replacement values of the field's type, or reports which box is wrong. SearchAndReplace then
 * goes through every record of the workspace's table, replacing whole matching values and tallying
 * records, matches and changes. The fixture builds a master table, sorts it on Country through an
 * index and opens it in a RecordingWorkspace. The cases cover whole-value text matching without
 * case, an empty search, declined confirmations, numbers and dates under a running search, a table
 * held by another process, a run killed midway, and the TSearchAndReplace window.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "find/SearchReplace.h"
#include "find/TSearchAndReplace.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/ChildProcess.h"
#include "support/IndexCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace find {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

constexpr int kCountry = 1;
constexpr int kPrice = 6;
constexpr int kDate = 11;
constexpr int kJuly4th1997 = 2450634;

// Format 7 reads dates as mm/dd/yyyy, so "07/04/1997" and "7/5/1997" both parse.
store::DateDisplay UsDates() {
  store::DateDisplay dates;
  dates.Set(7, true);  // mm/dd/yyyy
  return dates;
}

TEST(ReadReplaceValuesTest, EachTypeReadsItsValuesOrSaysWhichBoxIsWrong) {
  struct Case {
    const char* name;
    int field;
    QString search, replacement;
    QString message;  // empty: the values read
    bool in_replacement;
  };
  // A non-empty message is the expected ValueError. in_replacement says whether the replacement
  // box, rather than the search box, is at fault.
  const Case cases[] = {
      {"text as it is", kCountry, u" usa "_s, u"United States"_s, {}, false},
      {"an empty text", kCountry, QString(), u"Unknown"_s, {}, false},
      {"a text the table cannot hold", kCountry, u"usa"_s, u"\u4e2d"_s,
       u"The character \"\u4e2d\" cannot be stored in the field Country."_s, true},
      {"a plain number", kPrice, u"12.5"_s, u"13"_s, {}, false},
      {"a number with thousands", kPrice, u"1,500"_s, u"13"_s,
       u"Invalid search value entered.  Please correct."_s, false},
      {"no number", kPrice, QString(), u"13"_s, u"Invalid search value entered.  Please correct."_s,
       false},
      {"a bad replacement number", kPrice, u"12.5"_s, u"abc"_s,
       u"Invalid replacement value entered.  Please correct."_s, true},
      {"dates in the format", kDate, u"07/04/1997"_s, u"7/5/1997"_s, {}, false},
      {"the untouched date mask", kDate, u"  /  /    "_s, u"07/05/1997"_s,
       u"Invalid search date entered.  Please correct."_s, false},
      {"a bad replacement date", kDate, u"07/04/1997"_s, u"13/45/1997"_s,
       u"Invalid replacement date entered.  Please correct."_s, true},
  };
  for (const Case& c : cases) {
    const auto read = ReadReplaceValues(c.field, c.search, c.replacement,
                                        store::DefaultTitle(c.field), UsDates());
    if (c.message.isEmpty()) {
      EXPECT_TRUE(std::holds_alternative<ReplaceValues>(read)) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<ValueError>(read)) << c.name;
      EXPECT_EQ(std::get<ValueError>(read).message, c.message) << c.name;
      EXPECT_EQ(std::get<ValueError>(read).in_replacement, c.in_replacement) << c.name;
    }
  }
  const auto text = std::get<ReplaceValues>(
      ReadReplaceValues(kCountry, u" usa "_s, u" United States "_s, u"Country"_s, UsDates()));
  // The search text is trimmed and upper-cased to "USA". The replacement is trimmed but keeps its
  // case.
  EXPECT_EQ(text.search_text, "USA");
  EXPECT_EQ(text.replacement_text, "United States");
  const auto date = std::get<ReplaceValues>(
      ReadReplaceValues(kDate, u"07/04/1997"_s, u"7/5/1997"_s, u"Purch Date"_s, UsDates()));
  // Dates come back as Julian days, so 7/5/1997 without leading zeros reads as the day after
  // kJuly4th1997.
  EXPECT_EQ(date.search_date, kJuly4th1997);
  EXPECT_EQ(date.replacement_date, kJuly4th1997 + 1);
}

struct Coin {
  const char* country;
  const char* price;
  int32_t date;
};

class SearchReplaceTest : public ::testing::Test {
 protected:
  void Make(const std::vector<Coin>& coins) {
    const QString home = QString::fromStdString(dir_.path());
    master_ = home + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, master_));
    {
      const auto table = dbase::Table::Open(master_.toStdString(), dbase::OpenAccess::kShared);
      for (const Coin& coin : coins) {
        table->Insert();
        table->SetText("Country", coin.country);
        // An empty price string leaves PurchasePr blank, and a date of 0 leaves PurchDate blank.
        if (coin.price[0] != '\0') table->SetText("PurchasePr", coin.price);
        if (coin.date != 0) table->SetDate(table->FieldIndex("PurchDate"), coin.date);
        table->Post();
      }
    }
    workspace_ = std::make_unique<store::RecordingWorkspace>(home, false);
    workspace_->set_current_database_path(master_);
    // Sorted on Country.
    workspace_->set_sort_levels({kCountry, 0, 0, 0});
    workspace_->set_sort_expression(store::SortExpression(workspace_->sort_levels()));
    workspace_->set_index_name(store::ApplySortOrder(master_, workspace_->sort_expression()));
    workspace_->OpenTable();
  }
  void TearDown() override { dialogs_.ExpectAllUsed(); }

  ReplaceOutcome Replace(int field, const QString& search, const QString& replacement,
                         const ConfirmChange& confirm = {}) {
    const auto read =
        ReadReplaceValues(field, search, replacement, store::DefaultTitle(field), UsDates());
    // If reading fails, the EXPECT records the failure and std::get throws bad_variant_access,
    // which ends the test.
    EXPECT_TRUE(std::holds_alternative<ReplaceValues>(read));
    // The empty progress callback means no progress reports. Counts land in counts_ for the
    // checks.
    return SearchAndReplace(*workspace_, dialogs_, std::get<ReplaceValues>(read), confirm, {},
                            &counts_);
  }
  // Every record's Country, in the table's order.
  std::vector<std::string> Countries() const {
    std::vector<std::string> countries;
    dbase::Table& table = *workspace_->MyTable();
    for (table.First(); !table.IsEmpty() && !table.eof(); table.Next()) {
      countries.push_back(table.GetText("Country"));
    }
    return countries;
  }

  testing_support::TempDir dir_;
  QString master_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  ReplaceCounts counts_;
};

TEST_F(SearchReplaceTest, WholeValuesWithoutRegardToCaseAreReplacedAndTheOrderKept) {
  // ReplaceCounts lists records examined, matches and changes. Here it is 5, 3 and 3: USA, Usa and
  // usa match, while "USA East" is not a whole-value match.
  Make({{"USA", "", 0}, {"Usa", "", 0}, {"USA East", "", 0}, {"usa", "", 0}, {"Peru", "", 0}});
  EXPECT_EQ(Replace(kCountry, u"usa"_s, u"United States"_s), ReplaceOutcome::kDone);
  EXPECT_EQ(counts_, (ReplaceCounts{5, 3, 3}));
  EXPECT_EQ(Countries(), (std::vector<std::string>{"Peru", "United States", "United States",
                                                   "United States", "USA East"}));
  // After the run the workspace is back on the sort index, with shared access, and the index
  // passes CheckIndex.
  EXPECT_EQ(workspace_->index_name(), std::string(store::kSortTagName));
  EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared);
  workspace_->CloseTable();
  EXPECT_EQ(testing_support::CheckIndex(master_.toStdString()).fault, "");
}

TEST_F(SearchReplaceTest, AnEmptySearchFillsTheEmptyFields) {
  Make({{"", "", 0}, {"Peru", "", 0}, {"", "", 0}});
  // An empty search value matches the two blank Country fields, and both are filled.
  EXPECT_EQ(Replace(kCountry, QString(), u"Unknown"_s), ReplaceOutcome::kDone);
  EXPECT_EQ(counts_, (ReplaceCounts{3, 2, 2}));
  EXPECT_EQ(Countries(), (std::vector<std::string>{"Peru", "Unknown", "Unknown"}));
}

TEST_F(SearchReplaceTest, AnswersOfNoCountTheMatchesAndChangeNothing) {
  Make({{"USA", "", 0}, {"Peru", "", 0}, {"usa", "", 0}});
  std::vector<QString> asked;
  // The confirm callback receives each matching value before the change. Returning false counts
  // the match but changes nothing, giving 3, 2 and 0.
  EXPECT_EQ(Replace(kCountry, u"USA"_s, u"United States"_s,
                    [&asked](const QString& country) {
                      asked.push_back(country);
                      return false;
                    }),
            ReplaceOutcome::kDone);
  EXPECT_EQ(counts_, (ReplaceCounts{3, 2, 0}));
  EXPECT_EQ(asked, (std::vector<QString>{u"USA"_s, u"usa"_s}));
  EXPECT_EQ(Countries(), (std::vector<std::string>{"Peru", "USA", "usa"}));
}

TEST_F(SearchReplaceTest, NumbersAndDatesAreReplacedAndARunningSearchSurvives) {
  // Peru's 12.5 and Chile's 12.50 are equal as numbers, so both prices match although their texts
  // differ.
  Make({{"Peru", "12.5", kJuly4th1997}, {"Chile", "12.50", 0}, {"Cuba", "3", kJuly4th1997}});
  workspace_->SetSearchFilter(
      [](const dbase::RecordView& record) { return record.Text("Country") == "Peru"; });
  workspace_->EnableEndSearch();
  EXPECT_EQ(Replace(kPrice, u"12.5"_s, u"20"_s), ReplaceOutcome::kDone);
  // Every record was looked at, not only those in view.
  EXPECT_EQ(counts_, (ReplaceCounts{3, 2, 2}));
  // The search stays on, and afterwards the table still shows only Peru.
  EXPECT_TRUE(workspace_->search_on());
  EXPECT_EQ(Countries(), (std::vector<std::string>{"Peru"}));
  EXPECT_EQ(Replace(kDate, u"07/04/1997"_s, u"12/31/1999"_s), ReplaceOutcome::kDone);
  EXPECT_EQ(counts_, (ReplaceCounts{3, 2, 2}));
  workspace_->DoEndSearch();
  dbase::Table& table = *workspace_->MyTable();
  for (table.First(); !table.eof(); table.Next()) {
    const std::string country = table.GetText("Country");
    EXPECT_EQ(table.GetNumber("PurchasePr"), country == "Cuba" ? 3 : 20) << country;
    // 2451544 is 910 days after kJuly4th1997, the Julian day of the 12/31/1999 replacement. Chile
    // had no date, so it stays 0.
    EXPECT_EQ(table.GetDate("PurchDate"), country == "Chile" ? 0 : 2451544) << country;
  }
}

TEST_F(SearchReplaceTest, ATableHeldElsewhereIsLeftAlone) {
  Make({{"USA", "", 0}});
  const std::string path = master_.toStdString();
  // Started with the table closed here: a forked child shares its parent's open files, and
  // with them their locks.
  workspace_->CloseTable();
  // The child opens the table shared and sends 'h' while holding it, then blocks until the parent
  // signals. The replace therefore meets a table open elsewhere and must return kInUse.
  testing_support::ChildProcess holder([path](testing_support::ParentLink& parent) {
    const auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    parent.Send('h');
    parent.Wait();
    return 0;
  });
  char held = 0;
  ASSERT_TRUE(holder.Receive(&held, 1, 10000));
  workspace_->OpenTable();
  EXPECT_EQ(Replace(kCountry, u"usa"_s, u"United States"_s), ReplaceOutcome::kInUse);
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kReplaceInUseMessage}}));
  EXPECT_EQ(Countries(), (std::vector<std::string>{"USA"}));
  // Releases the child, which closes the table and exits.
  holder.Send('x');
  EXPECT_TRUE(holder.Wait(10000).exited);
}

TEST_F(SearchReplaceTest, AKilledRunLeavesEveryRecordOldOrNewAndATableThatOpens) {
  std::vector<Coin> coins(20000, Coin{"USA", "", 0});
  Make(coins);
  workspace_->CloseTable();
  const std::string path = master_.toStdString();
  // The forked child opens the table through its own copy of the workspace and replaces all 20000
  // values.
  testing_support::ChildProcess child([this](testing_support::ParentLink& parent) {
    workspace_->OpenTable();
    ScriptedDialogs quiet;
    const auto read =
        ReadReplaceValues(kCountry, u"usa"_s, u"United States"_s, u"Country"_s, UsDates());
    ReplaceCounts counts;
    SearchAndReplace(
        *workspace_, quiet, std::get<ReplaceValues>(read), {},
        [&parent](const ReplaceCounts& now) {
          // The progress callback signals the parent exactly once, when the 5000th record has
          // changed. The parent then kills the child partway through.
          if (now.changed == 5000) parent.Send('m');
        },
        &counts);
    return 0;
  });
  char midway = 0;
  ASSERT_TRUE(child.Receive(&midway, 1, 60000));
  child.Kill();
  child.Wait(10000);

  // An index the kill left half written is put right by the next open, never trusted.
  {
    const auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    EXPECT_EQ(table->RecordCount(), 20000u);
    std::set<std::string> values;
    for (table->First(); !table->eof(); table->Next()) values.insert(table->GetText("Country"));
    // Either the kill came mid-run and both values remain, or the run had already finished. In
    // neither case is a record lost or holding anything else.
    EXPECT_TRUE(values == (std::set<std::string>{"USA", "United States"}) ||
                values == (std::set<std::string>{"United States"}));
  }
  EXPECT_EQ(testing_support::CheckIndex(path).fault, "");
}

TEST_F(SearchReplaceTest, TheWindowChecksItsBoxesAndTellsWhenItIsDone) {
  Make({{"USA", "", 0}, {"Peru", "", 0}});
  // Setting the current date display to format 7 makes the window's date mask 00/00/9999.
  store::CurrentDateDisplay().Set(7, true);
  TSearchAndReplace window(*workspace_, dialogs_);
  window.show();
  window.StartButton->click();
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, u"No field has been selected."_s}}));
  // FieldBox is indexed from 0 and rows from 1, hence kDate - 1.
  window.FieldBox->setCurrentIndex(kDate - 1);
  EXPECT_EQ(window.SearchText->inputMask(), u"00/00/9999"_s);
  window.StartButton->click();
  EXPECT_EQ(dialogs_.Texts().back(),
            (std::pair{u"Error"_s, u"Invalid search date entered.  Please correct."_s}));
  window.FieldBox->setCurrentIndex(kCountry - 1);
  EXPECT_EQ(window.SearchText->inputMask(), QString());
  // For a text field the mask is cleared and the length is limited to Country's 20 characters.
  EXPECT_EQ(window.SearchText->maxLength(), 20);
  window.SearchText->setText(u"usa"_s);
  window.ReplaceText->setText(u"United States"_s);
  // The queued true answers the one confirmation the checked ConfirmBox will ask for, about USA.
  dialogs_.QueueAnswer(true);
  window.findChild<QCheckBox*>(u"ConfirmBox"_s)->setChecked(true);
  window.StartButton->click();
  EXPECT_EQ(dialogs_.Texts().back(),
            (std::pair{u"Finished"_s, u"Global Search and Replace Complete."_s}));
  EXPECT_EQ(dialogs_.Texts()[dialogs_.Texts().size() - 2],
            (std::pair{u"Confirm"_s, u"Item = \"USA\".  Change this record?"_s}));
  // Two records were examined, one matched and one changed. The ChangedCount label shows the
  // change count, and the window hides itself when done.
  EXPECT_EQ(window.counts(), (ReplaceCounts{2, 1, 1}));
  EXPECT_EQ(window.findChild<QLabel*>(u"ChangedCount"_s)->text(), u"1"_s);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Countries(), (std::vector<std::string>{"Peru", "United States"}));
}

}  // namespace
}  // namespace find
