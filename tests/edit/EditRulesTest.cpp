/*
 * Tests the rules behind the record editing window and then a round trip through a real table. The
 * standalone tests give EditValues to ClearedValues, CalcTotals, Snapshot and ValuesChanged,
 * StoreDefaults and ValuesFromDefaults, CheckForUpdate, DateMask and TextOnLeaving. They use U.S.
 * number formats, a month-first date display and a fixed kToday, so results do not depend on the
 * machine or the clock. EditRecordTest creates a new database per test and writes records the way
 * Update does: CheckForUpdate, then SetRecordFields between Insert and Post. It then reads the
 * record back with LoadRecord.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dbase/Table.h"
#include "edit/EditRules.h"
#include "store/CollectionTable.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;

// A fixed day keeps the date checks in CheckForUpdate independent of the clock.
const QDate kToday(2026, 12, 12);

// Field numbers run from 1 to kFieldCount but the array is zero-based, so field 1's title sits at
// index 0. CheckForUpdate uses these titles to name a field in its messages; field 10 appears as
// Description below.
std::array<QString, store::kFieldCount> DefaultTitles() {
  std::array<QString, store::kFieldCount> titles;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    titles[static_cast<size_t>(field - 1)] = store::DefaultTitle(field);
  }
  return titles;
}

// Used by every check and load, so 03/05/1997 is read the same way in each test.
store::DateDisplay MonthFirst() {
  store::DateDisplay dates;
  dates.Set(7, true);  // mm/dd/yyyy
  return dates;
}

// A record as the window shows it for a freshly added coin.
EditValues NewCoin() { return ClearedValues(ClearKind::kNewRecord, {}); }

// The same defaults object can give different results, because only the flag that matches the
// ClearKind decides whether saved values load. The saved set has only load_with_clear, so a new
// record gets the plain values and Clear gets the saved ones.
TEST(EditRulesTest, ClearingWithAndWithoutTheSavedDefaults) {
  store::RecordDefaults nothing_saved;
  nothing_saved.load_with_add = true;

  store::RecordDefaults saved;
  saved.country = u"Canada"_s;
  saved.quantity = u"2"_s;
  saved.wanted = true;
  saved.load_with_clear = true;

  // The built-in values: quantity 1 and 0 in each price field, everything else empty.
  EditValues plain;
  plain.text(kQuantityField) = u"1"_s;
  for (const int field : kPriceFields) plain.text(field) = u"0"_s;

  // Loading saved defaults brings only what was saved, with no built-in quantity or prices, so the
  // price fields stay empty here.
  EditValues from_saved;
  from_saved.text(kCountryField) = u"Canada"_s;
  from_saved.text(kQuantityField) = u"2"_s;
  from_saved.wanted = true;

  // The members refer to the locals above, which outlive the loop.
  struct Case {
    const char* name;
    ClearKind kind;
    const store::RecordDefaults& defaults;
    const EditValues& expected;
  };
  const EditValues empty;
  const Case cases[] = {
      {"a new record without load-with-add", ClearKind::kNewRecord, saved, plain},
      {"a new record with load-with-add but nothing saved", ClearKind::kNewRecord, nothing_saved,
       empty},
      {"Clear with load-with-clear", ClearKind::kClear, saved, from_saved},
      {"Clear without load-with-clear", ClearKind::kClear, nothing_saved, plain},
      {"Load In Saved Defaults always loads them", ClearKind::kLoadDefaults, saved, from_saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClearedValues(c.kind, c.defaults), c.expected);
  }
}

// Money totals have two decimals and a trailing space, and empty or unparsable prices count as
// nought. Example: quantity 1,000 times purchase price 1,234.50 gives 1,234,500.00, while market
// and premium stay 0.00.
TEST(EditRulesTest, TotalsOfAFreshRecordAreNoughtInMoneyAndABlank) {
  const NumberFormats us;
  EXPECT_EQ(CalcTotals(NewCoin(), us), (Totals{u"0.00 "_s, u"0.00 "_s, u"0.00 "_s}));

  EditValues values = NewCoin();
  values.text(kQuantityField) = u"1,000"_s;
  values.text(kPurchasePriceField) = u"1,234.50"_s;
  values.text(kMarketValueField) = u"abc"_s;  // shows as nought until the update points at it
  values.text(kPremiumValueField) = u""_s;
  EXPECT_EQ(CalcTotals(values, us), (Totals{u"1,234,500.00 "_s, u"0.00 "_s, u"0.00 "_s}));
}

// Snapshot cuts each text to its kept width. Field 3 keeps seven characters, so 19971998 becomes
// 1997199 and the record counts as changed even against its own snapshot.
TEST(EditRulesTest, TheSnapshotKeepsCutTextsAndSeesEveryChange) {
  EditValues values = NewCoin();
  values.text(kCountryField) = u"Canada"_s;
  const EditValues kept = Snapshot(values);
  EXPECT_FALSE(ValuesChanged(values, kept));

  // The comparison is case-sensitive, so a change of case alone counts as a change.
  EditValues other_case = values;
  other_case.text(kCountryField) = u"canada"_s;
  EXPECT_TRUE(ValuesChanged(other_case, kept));

  EditValues ticked = values;
  ticked.approx = true;
  EXPECT_TRUE(ValuesChanged(ticked, kept));

  // A text longer than the snapshot keeps never compares equal to its cut copy.
  EditValues long_year = values;
  long_year.text(3) = u"19971998"_s;
  EXPECT_EQ(Snapshot(long_year).text(3), u"1997199"_s);
  EXPECT_TRUE(ValuesChanged(long_year, Snapshot(long_year)));
}

// Country is cut to twenty characters and field 20 lands in user_defined[3]. StoreDefaults leaves
// the load flags alone. Reading the defaults back gives the snapshot, not the uncut values.
TEST(EditRulesTest, DefaultsGoBothWaysCutToTheirWidths) {
  EditValues values = NewCoin();
  values.text(kCountryField) = u"A country name much longer than twenty"_s;
  values.text(20) = u"fourth"_s;
  values.text(kPurchDateField) = u"03/05/1997"_s;
  values.approx = true;
  store::RecordDefaults defaults;
  defaults.load_with_add = true;
  StoreDefaults(values, defaults);
  EXPECT_EQ(defaults.country, u"A country name much "_s);
  EXPECT_EQ(defaults.user_defined[3], u"fourth"_s);
  EXPECT_EQ(defaults.purchase_date, u"03/05/1997"_s);
  EXPECT_EQ(defaults.quantity, u"1"_s);
  EXPECT_TRUE(defaults.approximate_year);
  EXPECT_TRUE(defaults.load_with_add);  // the flags are not the controls'
  EXPECT_EQ(ValuesFromDefaults(defaults), Snapshot(values));
}

TEST(EditRulesTest, UpdateChecksRunInOrderAndStopAtTheFirstFailure) {
  const NumberFormats us;
  // A system format under which 1.234,50 is a valid price while the U.S. format accepts 1,234.50.
  NumberFormats system;
  system.currency_format = 2;
  system.numeric_format = 2;
  system.intl = store::IntlValues::FromTexts(u",", u".");

  struct Case {
    const char* name;
    int field;
    QString text;
    const NumberFormats& formats;
    std::optional<UpdateError> error;
  };
  // Each case changes one field of a new coin. Blank masks with either separator mean no date, and
  // a blank quantity means nought. Text with a character the table cannot store fails with the
  // field's title in the message.
  const Case cases[] = {
      {"an empty date mask is an empty date", kPurchDateField, u" /  / "_s, us, std::nullopt},
      {"dashes of an empty mask too", kPurchDateField, u"-  -"_s, us, std::nullopt},
      {"13/45/1997 is no date", kPurchDateField, u"13/45/1997"_s, us,
       UpdateError{kPurchDateField, u"Invalid acquired date specified.  Please correct."_s}},
      {"U.S. money", kPurchasePriceField, u"1,234.50"_s, us, std::nullopt},
      {"system money", kPurchasePriceField, u"1.234,50"_s, system, std::nullopt},
      {"purchase price", kPurchasePriceField, u"12x"_s, us,
       UpdateError{kPurchasePriceField, u"Invalid purchase price specified.  Please correct."_s}},
      {"market value", kMarketValueField, u"--1"_s, us,
       UpdateError{kMarketValueField, u"Invalid market value specified.  Please correct."_s}},
      {"premium value", kPremiumValueField, u"1.2.3"_s, us,
       UpdateError{kPremiumValueField, u"Invalid premium value specified.  Please correct."_s}},
      {"quantity", kQuantityField, u"2.5"_s, us,
       UpdateError{kQuantityField, u"Invalid quantity specified.  Please correct."_s}},
      {"an empty quantity is nought", kQuantityField, u" "_s, us, std::nullopt},
      {"text the tables cannot hold", 10, u"Zloty \u0141"_s, us,
       UpdateError{10, u"The character \"\u0141\" cannot be stored in the field Description."_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditValues values = NewCoin();
    values.text(c.field) = c.text;
    // The result is a variant holding either the checked record or the first error found.
    const auto result = CheckForUpdate(values, MonthFirst(), c.formats, DefaultTitles(), kToday);
    if (c.error) {
      ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
      EXPECT_EQ(std::get<UpdateError>(result), *c.error);
    } else {
      EXPECT_TRUE(std::holds_alternative<CheckedRecord>(result));
    }
  }

  // Both a bad date and a bad price: the date is reported.
  EditValues both = NewCoin();
  both.text(kPurchDateField) = u"13/45/1997"_s;
  both.text(kPurchasePriceField) = u"x"_s;
  const auto result = CheckForUpdate(both, MonthFirst(), us, DefaultTitles(), kToday);
  ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
  EXPECT_EQ(std::get<UpdateError>(result).field, kPurchDateField);
}

// The mask repeats the date format's separator. IsBlankDate treats separators and spaces as blank,
// so "//" and "-  -" are blank but a single digit is not.
TEST(EditRulesTest, TheDateMaskTakesTheSeparatorOfTheDateFormat) {
  EXPECT_EQ(DateMask(u'/'), u"99/99/9999;_"_s);
  EXPECT_EQ(DateMask(u'.'), u"99.99.9999;_"_s);
  EXPECT_TRUE(IsBlankDate(u"//"));
  EXPECT_TRUE(IsBlankDate(u"-  -"));
  EXPECT_FALSE(IsBlankDate(u"1//"));
}

// Leaving a price field rewrites it with grouping and two decimals, and a quantity with grouping
// only. Blank or unparsable text gives no replacement text.
TEST(EditRulesTest, LeavingANumberFieldRewritesItInItsFormat) {
  const NumberFormats us;
  EXPECT_EQ(TextOnLeaving(kPurchasePriceField, u"1234.5"_s, us), u"1,234.50"_s);
  EXPECT_EQ(TextOnLeaving(kQuantityField, u"1200"_s, us), u"1,200"_s);
  EXPECT_EQ(TextOnLeaving(kMarketValueField, u"  "_s, us), std::nullopt);
  EXPECT_EQ(TextOnLeaving(kMarketValueField, u"12abc"_s, us), std::nullopt);
}

// Each test gets a fresh MASTER.DBF in its own temporary folder, opened shared.
class EditRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No answers are queued, so MakeNewDB runs without any dialog answers.
    testing_support::ScriptedDialogs quiet;
    path_ = dir_.File("MASTER.DBF");
    ASSERT_TRUE(store::MakeNewDB(quiet, QString::fromStdString(path_)));
    table_ = dbase::Table::Open(path_, dbase::OpenAccess::kShared);
  }

  void Write(const EditValues& values) {
    const auto checked = CheckForUpdate(values, MonthFirst(), us_, DefaultTitles(), kToday);
    // An ASSERT inside a helper returns only from Write, so the calling test goes on after a
    // failed check; gtest still marks the test as failed.
    ASSERT_TRUE(std::holds_alternative<CheckedRecord>(checked));
    table_->Insert();
    SetRecordFields(*table_, values, std::get<CheckedRecord>(checked));
    table_->Post();
  }

  testing_support::TempDir dir_;
  std::string path_;
  std::unique_ptr<dbase::Table> table_;
  NumberFormats us_;
};

// On the way in, Country is trimmed and the price gains its second decimal. Back out, an unset
// market value loads as 0.00, and the two flags are stored as Yes/No text in the table.
TEST_F(EditRecordTest, AWrittenRecordLoadsBackAsTheControlsShowedIt) {
  EditValues values = NewCoin();
  values.text(kCountryField) = u"  Canada  "_s;
  values.text(2) = u"25 Cents"_s;
  values.text(kPurchDateField) = u"03/05/1997"_s;
  values.text(kPurchasePriceField) = u"1,234.5"_s;
  values.text(kQuantityField) = u"3"_s;
  values.text(12) = u"Proof, Gold"_s;
  values.text(20) = u"Caf\u00e9"_s;
  values.approx = true;
  Write(values);

  const LoadedRecord loaded = LoadRecord(*table_, MonthFirst(), us_);
  EXPECT_EQ(loaded.values.text(kCountryField), u"Canada"_s);
  EXPECT_EQ(loaded.values.text(2), u"25 Cents"_s);
  EXPECT_EQ(loaded.values.text(kPurchDateField), u"03/05/1997"_s);
  // Shown without leading zeros and with two-digit years, the date still fills its mask.
  store::DateDisplay short_dates;
  short_dates.Set(1, false);
  EXPECT_EQ(LoadRecord(*table_, short_dates, us_).values.text(kPurchDateField), u"03/05/1997"_s);
  EXPECT_EQ(loaded.values.text(kPurchasePriceField), u"1,234.50"_s);
  EXPECT_EQ(loaded.values.text(kMarketValueField), u"0.00"_s);
  EXPECT_EQ(loaded.values.text(kQuantityField), u"3"_s);
  EXPECT_EQ(loaded.values.text(12), u"Proof, Gold"_s);
  EXPECT_EQ(loaded.values.text(20), u"Caf\u00e9"_s);
  EXPECT_TRUE(loaded.values.approx);
  EXPECT_FALSE(loaded.values.wanted);
  EXPECT_EQ(loaded.saved_quantity, u"3"_s);
  EXPECT_EQ(table_->GetText("YearApprox"), "Yes");
  EXPECT_EQ(table_->GetText("Wanted"), "No");
}

// A blank date mask is stored as date 0 and loads back as an empty string, not as a mask of
// separators.
TEST_F(EditRecordTest, AnEmptyDateAndAWantedCoinAreStoredAsSuch) {
  EditValues values = NewCoin();
  values.text(kPurchDateField) = u"/  /"_s;
  values.text(kQuantityField) = u"0"_s;  // what the window shows while Wanted is ticked
  values.wanted = true;
  Write(values);
  EXPECT_EQ(table_->GetDate(table_->FieldIndex("PurchDate")), 0);
  EXPECT_EQ(table_->GetInteger(table_->FieldIndex("Quantity")), 0);

  const LoadedRecord loaded = LoadRecord(*table_, MonthFirst(), us_);
  EXPECT_EQ(loaded.values.text(kPurchDateField), QString());
  EXPECT_TRUE(loaded.values.wanted);
  EXPECT_EQ(loaded.values.text(kQuantityField), u"0"_s);
}

}  // namespace
}  // namespace edit
