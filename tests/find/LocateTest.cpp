/*
 * Tests locating a record by a field value at three levels: the pure matching rule Matches, the
 * table walk LocateRecord that starts at the first or the current record, and the TMyLocateDialog
 * window that drives it. The fixture builds a four-coin collection with MakeNewDB, opens it
 * through a RecordingWorkspace, and at teardown checks that every scripted dialog answer was used.
 * The cases cover case folding that applies only to a-z, exact numeric comparison, index order and
 * search filters, and the choices and notices the dialog keeps between calls.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "find/Locate.h"
#include "find/TMyLocateDialog.h"
#include "find/TMyLocateDlg.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace find {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// Each case pairs a request of field, value, match type and case sensitivity with one field text.
// kStart needs the value at the start of the text, kAnywhere anywhere in it, and kExact the whole
// text. An empty value matches an empty field only under kExact.
TEST(LocateMatchTest, TheKindsOfMatch) {
  struct Case {
    const char* name;
    LocateRequest request;
    QString text;
    bool matches;
  };
  const Case cases[] = {
      {"beginning, either case",
       {u"Country"_s, u"can"_s, MatchType::kStart, false},
       u"Canada"_s,
       true},
      {"beginning is not anywhere",
       {u"Country"_s, u"can"_s, MatchType::kStart, false},
       u"Mexico Cancun"_s,
       false},
      {"anywhere", {u"Country"_s, u"can"_s, MatchType::kAnywhere, false}, u"Mexico Cancun"_s, true},
      {"case-sensitive", {u"Country"_s, u"can"_s, MatchType::kAnywhere, true}, u"Canada"_s, false},
      {"exact needs the whole text",
       {u"Country"_s, u"canada"_s, MatchType::kExact, false},
       u"Canada East"_s,
       false},
      {"exact", {u"Country"_s, u"canada"_s, MatchType::kExact, false}, u"Canada"_s, true},
      {"an empty value matches an empty field exactly",
       {u"Country"_s, {}, MatchType::kExact},
       QString(),
       true},
      {"an empty value matches nothing at the beginning",
       {u"Country"_s, {}, MatchType::kStart},
       QString(),
       false},
      {"letters beyond a-z keep their case",
       {u"Country"_s, u"é"_s, MatchType::kAnywhere},
       u"CÉRET"_s,
       false},
  };
  for (const Case& c : cases) {
    // Passing nullptr as the number makes every case a text comparison.
    EXPECT_EQ(Matches(c.request, c.text, nullptr), c.matches) << c.name;
  }
  // A number matched exactly compares as a number.
  const double price = 12.5;
  // When the field's number is given, kExact compares numbers, so "12.5" equals the stored 12.5
  // even though its text differs from "12.50". "12.51" still fails.
  EXPECT_TRUE(Matches({u"PurchasePr"_s, u"12.50"_s, MatchType::kExact}, u"12.50"_s, &price));
  EXPECT_TRUE(Matches({u"PurchasePr"_s, u"12.5"_s, MatchType::kExact}, u"12.50"_s, &price));
  EXPECT_FALSE(Matches({u"PurchasePr"_s, u"12.51"_s, MatchType::kExact}, u"12.50"_s, &price));
}

class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString home = QString::fromStdString(dir_.path());
    const QString master = home + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    // A separate quiet ScriptedDialogs keeps any setup messages out of dialogs_, whose texts the
    // tests check and TearDown audits.
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    {
      // The inner scope ends this direct handle before the workspace opens the same file.
      const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
      const std::pair<const char*, const char*> coins[] = {
          {"Peru", "1"}, {"Canada", "12.5"}, {"Mexico Cancun", "3"}, {"Chile", "4"}};
      for (const auto& [country, price] : coins) {
        table->Insert();
        table->SetText("Country", country);
        table->SetText("PurchasePr", price);
        table->Post();
      }
    }
    workspace_ = std::make_unique<store::RecordingWorkspace>(home, false);
    workspace_->set_current_database_path(master);
    workspace_->OpenTable();
    locate_ = std::make_unique<TMyLocateDialog>(*workspace_, dialogs_, nullptr);
  }
  // Fails the test if a queued dialog answer was never consumed.
  void TearDown() override { dialogs_.ExpectAllUsed(); }

  dbase::Table& Table() { return *workspace_->MyTable(); }
  // Returns the record LocateRecord moved to, or 0 when the outcome is anything other than kFound.
  // Record numbers here start at 1, so 0 never names a record.
  uint32_t Locate(const LocateRequest& request, bool from_first) {
    const store::NumberDisplay numbers(1, 1, store::IntlValues{});
    return LocateRecord(Table(), request, from_first, numbers) == LocateOutcome::kFound
               ? Table().recno()
               : 0;
  }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  std::unique_ptr<TMyLocateDialog> locate_;
};

// With "can" anywhere: from the first record the search finds Canada (2). From there it finds
// Mexico Cancun (3). A third search finds nothing.
TEST_F(LocateTest, FindsFromTheFirstOrTheNextRecordAndStaysWhenNothingMore) {
  const LocateRequest anywhere{u"Country"_s, u"can"_s, MatchType::kAnywhere, false};
  EXPECT_EQ(Locate(anywhere, true), 2u);
  EXPECT_EQ(Locate(anywhere, false), 3u);
  EXPECT_EQ(Locate(anywhere, false), 0u);
  // A failed search leaves the cursor on the last match rather than moving it.
  EXPECT_EQ(Table().recno(), 3u);
  EXPECT_EQ(Locate({u"Country"_s, u"can"_s, MatchType::kStart, false}, true), 2u);
  EXPECT_EQ(Locate({u"PurchasePr"_s, u"12.50"_s, MatchType::kExact, false}, true), 2u);
  // A field name the table lacks gives kNoSuchField instead of a not-found outcome.
  EXPECT_EQ(LocateRecord(Table(), {u"NoSuch"_s, u"x"_s}, true, store::NumberDisplay(1, 1, {})),
            LocateOutcome::kNoSuchField);
}

// The two added records become 5 (the accented one) and 6 ("  Lima", with leading blanks). The
// cases show that stored bytes are compared as they would appear on screen, with only a-z folded.
// A character the table's code page cannot hold finds nothing rather than failing.
TEST_F(LocateTest, AStoredTextMatchesAsItReadsOnScreen) {
  for (const char* country : {"C\xC9RET", "  Lima"}) {
    Table().Insert();
    Table().SetText("Country", country);
    Table().Post();
  }
  struct Case {
    const char* name;
    LocateRequest request;
    uint32_t recno;
  };
  const Case cases[] = {
      {"an accented letter as stored", {u"Country"_s, u"C\u00c9RET"_s, MatchType::kExact}, 5},
      {"a-z in either case", {u"Country"_s, u"c\u00c9ret"_s, MatchType::kExact}, 5},
      {"other letters only as they are", {u"Country"_s, u"c\u00e9ret"_s, MatchType::kExact}, 0},
      {"case-sensitive", {u"Country"_s, u"lima"_s, MatchType::kAnywhere, true}, 0},
      {"a character the table cannot hold", {u"Country"_s, u"\u4e2d"_s, MatchType::kAnywhere}, 0},
      {"leading blanks count", {u"Country"_s, u"Lima"_s, MatchType::kStart}, 0},
      {"leading blanks typed", {u"Country"_s, u"  li"_s, MatchType::kStart}, 6},
      {"trailing blanks do not", {u"Country"_s, u"lima"_s, MatchType::kExact}, 0},
      {"an empty value only exactly", {u"Country"_s, QString(), MatchType::kAnywhere}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Locate(c.request, true), c.recno) << c.name;
}

// Once the Country index is active, a search from the first record follows index order, not
// record-number order. Later a search filter hides Canada, and the search passes over it.
TEST_F(LocateTest, GoesInTheSortOrderAndPassesRecordsTheSearchTurnsAway) {
  workspace_->CloseTable();
  workspace_->set_index_name(store::ApplySortOrder(workspace_->current_database_path(),
                                                   store::SortExpression({1, 0, 0, 0})));
  workspace_->OpenTable();
  // Canada, Chile, Mexico Cancun, Peru.
  const LocateRequest c_anywhere{u"Country"_s, u"c"_s, MatchType::kAnywhere, false};
  // In index order "c" anywhere finds Canada (2), then Chile (4), then Mexico Cancun (3). Peru has
  // no c, so the fourth call returns 0.
  EXPECT_EQ(Locate(c_anywhere, true), 2u);
  EXPECT_EQ(Locate(c_anywhere, false), 4u);
  EXPECT_EQ(Locate(c_anywhere, false), 3u);
  EXPECT_EQ(Locate(c_anywhere, false), 0u);

  workspace_->SetSearchFilter([](const dbase::RecordView& record) {
    return record.Text(record.FindField("Country")) != "Canada";
  });
  workspace_->EnableEndSearch();
  // With Canada filtered out, "can" skips record 2 and lands on Mexico Cancun (3).
  EXPECT_EQ(Locate({u"Country"_s, u"can"_s, MatchType::kAnywhere, false}, true), 3u);
}

// FindNext with no earlier request opens the dialog. OnNextModal runs the lambda on the next modal
// window. The dialog starts with "start" matching, Next as the default button and no field chosen.
// FirstButton searches from the first record, and later FindNext calls reuse the saved request.
TEST_F(LocateTest, LocateNextBeforeAnyLocateOpensTheDialogWhichKeepsItsChoices) {
  OnNextModal([](QWidget* modal) {
    auto* window = qobject_cast<TMyLocateDlg*>(modal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Locate Field Value"_s);
    EXPECT_TRUE(window->PartialMatchStartBtn->isChecked());
    EXPECT_TRUE(window->NextButton->isDefault());
    EXPECT_EQ(window->FieldNameComboBox->currentIndex(), -1);
    // The fields by title, in alphabetical order.
    EXPECT_EQ(window->FieldNameComboBox->itemText(0), u"Approx Year"_s);
    window->FieldNameComboBox->setCurrentIndex(window->FieldNameComboBox->findText(u"Country"_s));
    window->SearchValue->setText(u"can"_s);
    window->PartialMatchAnyBtn->setChecked(true);
    window->FirstButton->click();
  });
  EXPECT_TRUE(locate_->FindNext());
  EXPECT_EQ(Table().recno(), 2u);
  EXPECT_TRUE(locate_->FindNext());
  EXPECT_EQ(Table().recno(), 3u);
  EXPECT_FALSE(locate_->FindNext());
  EXPECT_EQ(Table().recno(), 3u);
  // Only the failing FindNext posts a notice. The two successful calls post none.
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, u"No more matches found"_s}}));

  // Reopened with the last choices; a value with no match keeps the window open.
  OnNextModal([this](QWidget* modal) {
    auto* window = qobject_cast<TMyLocateDlg*>(modal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FieldNameComboBox->currentText(), u"Country"_s);
    EXPECT_EQ(window->SearchValue->text(), u"can"_s);
    EXPECT_TRUE(window->PartialMatchAnyBtn->isChecked());
    window->SearchValue->setText(u"brazil"_s);
    window->FirstButton->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialogs_.Texts().back(), (std::pair{u"Notice"_s, u"No matches found"_s}));
    window->CancelButton->click();
  });
  // Cancel makes Execute return false and leaves the cursor on record 3. The value typed in the
  // window is still kept in last, although it found nothing.
  EXPECT_FALSE(locate_->Execute());
  EXPECT_EQ(Table().recno(), 3u);
  EXPECT_EQ(locate_->last.value, u"brazil"_s);
}

// With the table closed, Execute and FindNext each report an error and return false without
// opening the window.
TEST_F(LocateTest, WithoutATableNothingOpens) {
  workspace_->CloseTable();
  EXPECT_FALSE(locate_->Execute());
  EXPECT_FALSE(locate_->FindNext());
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s, u"DataSource does not reference an active DataSet"_s},
                   {u"Warning"_s, u"DataSource does not refer to an active table!"_s}}));
}

}  // namespace
}  // namespace find
