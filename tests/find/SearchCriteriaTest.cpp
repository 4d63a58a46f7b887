/*
 * Tests SearchCriteria, which turns a page of row texts, one row per collection field, and their
 * operators into criteria grouped in levels. It then serves as a record filter. The fixture
 * creates COINS.DBF from CollectionFieldDefs. Found installs the criteria's Matches as the table
 * filter, reads Country in record order, and removes the filter again. Save fills a single row,
 * leaves every other row empty with kEquals, and reads dates as mm/dd/yy. The tests cover each row
 * kind, "contains" matching, levels that combine as alternatives, dropped levels, the 75-criterion
 * and ten-level limits, and the input masks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "find/SearchCriteria.h"
#include "store/FieldTable.h"
#include "support/TempDir.h"

namespace find {
namespace {

using namespace Qt::Literals::StringLiterals;

// One coin of the fixture; the fields a test leaves out stay blank.
struct Coin {
  std::string country;
  std::string topic;
  std::string price;     // PurchasePr, as the table stores it
  std::string quantity;  // Quantity
  int32_t date = 0;      // PurchDate, Julian day
};

// Julian day number used for PurchDate, so kJuly4th1997 + 1 and - 1 are the days either side.
constexpr int kJuly4th1997 = 2450634;

// A collection of `coins` (Purchase Price with 8 decimals, so that near values stay apart),
// and the countries of those a filter made of `criteria` lets through, in record order.
class SearchCriteriaTest : public ::testing::Test {
 protected:
  void Make(const std::vector<Coin>& coins) {
    std::vector<dbase::FieldDef> fields = store::CollectionFieldDefs();
    for (dbase::FieldDef& field : fields) {
      if (field.name == "PurchasePr") field.decimals = 8;
    }
    const std::string path = dir_.File("COINS.DBF");
    dbase::Table::Create(path, fields);
    table_ = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    for (const Coin& coin : coins) {
      table_->Insert();
      table_->SetText("Country", coin.country);
      table_->SetText("Topic", coin.topic);
      // Empty price and quantity strings are never written, which leaves those fields blank. The
      // tests read a blank number as 0.
      if (!coin.price.empty()) table_->SetText("PurchasePr", coin.price);
      if (!coin.quantity.empty()) table_->SetText("Quantity", coin.quantity);
      // A date of 0 leaves PurchDate blank, which the date cases treat as earlier than every date.
      if (coin.date != 0) table_->SetDate(table_->FieldIndex("PurchDate"), coin.date);
      table_->Post();
    }
  }

  std::vector<std::string> Found(const SearchCriteria& criteria) {
    // The filter captures criteria by reference. ClearFilter before returning is needed because
    // the caller may pass a temporary, as in the final check of the levels test.
    table_->SetFilter(
        [&criteria](const dbase::RecordView& record) { return criteria.Matches(record); });
    std::vector<std::string> countries;
    // IsEmpty is tested as well as eof, so a filter that lets no record through gives an empty
    // list.
    for (table_->First(); !table_->IsEmpty() && !table_->eof(); table_->Next()) {
      countries.push_back(table_->GetText("Country"));
    }
    table_->ClearFilter();
    return countries;
  }

  // A level with `text` in `row` (and the row's operator `op`), the other rows empty.
  static LevelOutcome Save(SearchCriteria& criteria, int row, const QString& text,
                           Operator op = Operator::kEquals) {
    RowTexts texts;
    RowOperators operators;
    operators.fill(Operator::kEquals);
    // Rows are numbered from 1 and the arrays from 0, so row 1 (Country) is element 0.
    texts[static_cast<size_t>(row - 1)] = text;
    operators[static_cast<size_t>(row - 1)] = op;
    return criteria.SaveFields(texts, operators, Dates());
  }
  static const store::DateDisplay& Dates() {
    // The static local is built once and shared by every test, with date format 1.
    static store::DateDisplay dates = [] {
      store::DateDisplay d;
      d.Set(1, true);  // mm/dd/yy
      return d;
    }();
    return dates;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<dbase::Table> table_;
};

// Row numbers on the criteria page, as Save, CriteriaMask, HasOptions and HasOperators take them.
// kDate is the PurchDate row.
constexpr int kCountry = 1;
constexpr int kPrice = 6;
constexpr int kTopic = 9;
constexpr int kDate = 11;
constexpr int kQuantity = 13;

TEST_F(SearchCriteriaTest, EachKindOfRowFindsItsRecords) {
  // Prices straddle 1.5 by 0.00000001, quantities sit on and inside 5 to 10, and dates fall on,
  // after and before July 4th. Cyprus has no date and Peru has no price.
  Make({{"Russia", "Ships", "1.5", "5", kJuly4th1997},
        {"USA", "Birds", "1.50000001", "6", kJuly4th1997 + 1},
        {"Cyprus", "ship", "10", "10", 0},
        {"Peru", "Condor", "", "9", kJuly4th1997 - 1}});
  struct Case {
    const char* name;
    int row;
    QString text;
    Operator op;
    std::vector<std::string> found;
  };
  // Worked examples: " us " is trimmed and found in rUSsia, USa and cyprUS. "> 5 AND < 10" takes
  // USA (6) and Peru (9) but not Russia (5) or Cyprus (10). "< 1.5" finds Peru only because its
  // blank price reads as 0.
  const Case cases[] = {
      {"contains matches anywhere and in either case",
       kCountry,
       u" us "_s,
       Operator::kEquals,
       {"Russia", "USA", "Cyprus"}},
      {"equality of numbers is exact", kPrice, u"= 1.5"_s, Operator::kEquals, {"Russia"}},
      {"a number with sign and exponent", kPrice, u"= +15e-1"_s, Operator::kEquals, {"Russia"}},
      {"greater than", kPrice, u"> 1.5"_s, Operator::kGreater, {"USA", "Cyprus"}},
      {"less than", kPrice, u"< 1.5"_s, Operator::kLess, {"Peru"}},
      {"between leaves both bounds out",
       kQuantity,
       u"> 5 AND < 10"_s,
       Operator::kBetween,
       {"USA", "Peru"}},
      {"a blank number reads as nought", kPrice, u"= 0"_s, Operator::kEquals, {"Peru"}},
      {"dates in the date format", kDate, u"= 07/04/97"_s, Operator::kEquals, {"Russia"}},
      {"dates with four digits and no zeros", kDate, u"> 7/4/1997"_s, Operator::kGreater, {"USA"}},
      {"a blank date is before every date",
       kDate,
       u"< 07/04/97"_s,
       Operator::kLess,
       {"Cyprus", "Peru"}},
      {"dates between", kDate, u"> 07/03/97 AND < 07/05/97"_s, Operator::kBetween, {"Russia"}},
  };
  for (const Case& c : cases) {
    // A fresh SearchCriteria for each case keeps earlier cases from adding levels.
    SearchCriteria criteria;
    ASSERT_EQ(Save(criteria, c.row, c.text, c.op).kind, LevelOutcome::kSaved) << c.name;
    EXPECT_EQ(Found(criteria), c.found) << c.name;
  }
}

TEST_F(SearchCriteriaTest, ContainsFindsTheTextWhereverItStandsInTheField) {
  // Country is 20 characters wide; text is Windows-1252.
  std::vector<Coin> coins;
  // The fourth country fills all 20 characters of the field. This lets the cases match at its last
  // character and try text one character longer than the field.
  for (const char* country : {"Andorra", "Japan", "Mali", "ABCDEFGHIJKLMNOPQRST", "New Zealand",
                              "{braces}", "Caf\xE9", "CAF\xC9"}) {
    coins.emplace_back().country = country;
  }
  Make(coins);
  struct Case {
    const char* name;
    QString text;
    std::vector<std::string> found;
  };
  // "[" is 32 below "{" in ASCII, so the bracket case shows that folding touches letters only.
  // Letters beyond a-z are compared without folding, so only one of the last two records matches.
  const Case cases[] = {
      {"two letters at the start, the end and inside",
       u"an"_s,
       {"Andorra", "Japan", "New Zealand"}},
      {"one letter", u"m"_s, {"Mali", "ABCDEFGHIJKLMNOPQRST"}},
      {"the last characters of a full field", u"qrst"_s, {"ABCDEFGHIJKLMNOPQRST"}},
      {"the whole of a full field", u"abcdefghijklmnopqrst"_s, {"ABCDEFGHIJKLMNOPQRST"}},
      {"a text longer than the field", u"abcdefghijklmnopqrstu"_s, {}},
      {"a blank inside the text", u"w z"_s, {"New Zealand"}},
      {"characters that are not letters keep their case", u"["_s, {}},
      {"a brace is itself", u"{"_s, {"{braces}"}},
      {"letters beyond a-z are matched as they are", u"\u00e9"_s, {"Caf\xE9"}},
  };
  for (const Case& c : cases) {
    SearchCriteria criteria;
    ASSERT_EQ(Save(criteria, kCountry, c.text).kind, LevelOutcome::kSaved) << c.name;
    EXPECT_EQ(Found(criteria), c.found) << c.name;
  }
}

TEST_F(SearchCriteriaTest, LevelsAreAlternativesAndCriteriaOfALevelAllHold) {
  Make({{"Canada", "Birds", "", "", 0},
        {"Canada", "Ships", "", "", 0},
        {"Peru", "Ships", "", "", 0},
        {"Peru", "Condor", "", "", 0}});
  // Both rows are saved in one level, and a record must meet both: only record 2, Canada with
  // Ships, qualifies.
  SearchCriteria criteria;
  RowTexts texts;
  RowOperators operators;
  operators.fill(Operator::kEquals);
  texts[kCountry - 1] = u"can"_s;
  texts[kTopic - 1] = u"ship"_s;
  ASSERT_EQ(criteria.SaveFields(texts, operators, Dates()).kind, LevelOutcome::kSaved);
  EXPECT_EQ(Found(criteria), (std::vector<std::string>{"Canada"}));
  // The typed "ship" is kept upper-cased, which is what contains-matching compares against.
  EXPECT_EQ(criteria.criteria().back().text, "SHIP");

  // Level 1: Country contains CAN; level 2: Topic contains SHIP.
  criteria.Clear();
  ASSERT_EQ(Save(criteria, kCountry, u"CAN"_s).kind, LevelOutcome::kSaved);
  ASSERT_TRUE(criteria.NextLevel());
  ASSERT_EQ(Save(criteria, kTopic, u"SHIP"_s).kind, LevelOutcome::kSaved);
  EXPECT_EQ(criteria.level(), 2);
  // Separate levels are alternatives: Country containing CAN takes records 1 and 2, and Topic
  // containing SHIP adds Peru's Ships record.
  EXPECT_EQ(Found(criteria), (std::vector<std::string>{"Canada", "Canada", "Peru"}));

  // No criteria: no record.
  EXPECT_TRUE(Found(SearchCriteria()).empty());
}

// Level 1 is always saved with Country "Peru" before each case. A second level that reads as
// invalid or empty must leave that one criterion in place, still marked as ending its level.
TEST_F(SearchCriteriaTest, ALevelThatDoesNotReadIsDroppedAndEarlierLevelsStay) {
  struct Case {
    const char* name;
    int row;
    QString text;
    Operator op;
    LevelOutcome::Kind outcome;
  };
  const Case cases[] = {
      {"a number that does not read", kPrice, u"= 1,500"_s, Operator::kEquals,
       LevelOutcome::kInvalid},
      {"a number as words", kQuantity, u"= two"_s, Operator::kEquals, LevelOutcome::kInvalid},
      {"text the tables cannot hold", kCountry, u"€ 5 ₿ 日本"_s, Operator::kEquals,
       LevelOutcome::kInvalid},
      {"a number with characters the tables cannot hold", kPrice, u"= 5 ₿"_s, Operator::kEquals,
       LevelOutcome::kInvalid},
      {"a date that is no date", kDate, u"= 13/45/97"_s, Operator::kEquals, LevelOutcome::kInvalid},
      {"a between with one side empty", kQuantity, u"> 5 AND <"_s, Operator::kBetween,
       LevelOutcome::kInvalid},
      {"a between date with one side empty", kDate, u">   /  /     AND < 07/05/97"_s,
       Operator::kBetween, LevelOutcome::kInvalid},
      {"an operator alone", kPrice, u"> "_s, Operator::kGreater, LevelOutcome::kEmpty},
      {"the empty date mask with dashes", kDate, u"=   -  -"_s, Operator::kEquals,
       LevelOutcome::kEmpty},
      {"the empty between date mask", kDate, u">   /  /     AND <   /  /"_s, Operator::kBetween,
       LevelOutcome::kEmpty},
      {"nothing typed", kCountry, u"   "_s, Operator::kEquals, LevelOutcome::kEmpty},
  };
  for (const Case& c : cases) {
    SearchCriteria criteria;
    ASSERT_EQ(Save(criteria, kCountry, u"Peru"_s).kind, LevelOutcome::kSaved);
    ASSERT_TRUE(criteria.NextLevel());
    const LevelOutcome outcome = Save(criteria, c.row, c.text, c.op);
    EXPECT_EQ(outcome.kind, c.outcome) << c.name;
    if (c.outcome == LevelOutcome::kInvalid) {
      // For an invalid level the outcome names the row that failed to read.
      EXPECT_EQ(outcome.row, c.row) << c.name;
    }
    ASSERT_EQ(criteria.criteria().size(), 1u) << c.name;
    EXPECT_TRUE(criteria.criteria()[0].ends_level) << c.name;
  }
  EXPECT_EQ(LevelOutcome{LevelOutcome::kInvalid}.Message(),
            u"Invalid search criteria entered.  Please correct."_s);
  EXPECT_EQ(LevelOutcome{LevelOutcome::kEmpty}.Message(), u"No search criteria entered."_s);
}

// Each level holds fifteen single-criterion rows and five between rows of two criteria: 15 + 10 =
// 25, and three levels give 75. One more criterion overflows, which clears every criterion and
// returns to level 1.
TEST_F(SearchCriteriaTest, SeventyFiveCriteriaAreKeptAndTheSeventySixthClearsThemAll) {
  // A full page: fifteen text rows and five between rows, two criteria each.
  RowTexts full;
  RowOperators between;
  between.fill(Operator::kBetween);
  for (int row = 1; row <= store::kFieldCount; ++row) {
    full[static_cast<size_t>(row - 1)] = row == kDate
                                             ? u"> 01/01/90 AND < 01/01/99"_s
                                             : (HasOperators(row) ? u"> 1 AND < 9"_s : u"x"_s);
  }
  SearchCriteria criteria;
  for (int level = 1; level <= 3; ++level) {
    ASSERT_EQ(criteria.SaveFields(full, between, Dates()).kind, LevelOutcome::kSaved);
    // The result is ignored because the third call only reaches level 4, well under the limit.
    criteria.NextLevel();
  }
  EXPECT_EQ(criteria.criteria().size(), 75u);
  RowTexts one;
  one[0] = u"x"_s;
  const LevelOutcome overflow = criteria.SaveFields(one, between, Dates());
  EXPECT_EQ(overflow.kind, LevelOutcome::kOverflow);
  EXPECT_EQ(overflow.Message(),
            u"More than 75 search items have been entered.  This exceeds the maximum "
            u"allowable.  Search criteria will be cleared."_s);
  EXPECT_TRUE(criteria.empty());
  EXPECT_EQ(criteria.level(), 1);
}

TEST(SearchLevelsTest, TenLevelsAtMost) {
  SearchCriteria criteria;
  // Starting at level 1, nine NextLevel calls reach kMaxLevels. The tenth fails and the level
  // stays at kMaxLevels.
  for (int level = 2; level <= kMaxLevels; ++level) EXPECT_TRUE(criteria.NextLevel());
  EXPECT_FALSE(criteria.NextLevel());
  EXPECT_EQ(criteria.level(), kMaxLevels);
}

// Text rows get no mask. Number and date rows get the operator, then x or digit placeholders, with
// the date separator as given. In QLineEdit masks, '>' and '<' switch case and 'A' and 'N' are
// placeholders, so the backslashes make them literal.
TEST(CriteriaMaskTest, MasksFollowTheTypeAndTheOperator) {
  EXPECT_EQ(CriteriaMask(kCountry, Operator::kBetween, u'/'), QString());
  EXPECT_EQ(CriteriaMask(kPrice, Operator::kEquals, u'/'), u"= xxxxxxxxx"_s);
  EXPECT_EQ(CriteriaMask(kQuantity, Operator::kBetween, u'/'),
            u"\\> xxxxxxxxx \\A\\N\\D \\< xxxxxxxx"_s);
  EXPECT_EQ(CriteriaMask(kDate, Operator::kLess, u'.'), u"\\< 00.00.9900"_s);
  EXPECT_EQ(CriteriaMask(kDate, Operator::kBetween, u'-'),
            u"\\> 00-00-9900 \\A\\N\\D \\< 00-00-9900"_s);
  EXPECT_TRUE(HasOptions(kCountry));
  EXPECT_TRUE(HasOptions(15));
  EXPECT_FALSE(HasOptions(2));
  EXPECT_TRUE(HasOperators(kDate));
  EXPECT_FALSE(HasOperators(kTopic));
}

}  // namespace
}  // namespace find
