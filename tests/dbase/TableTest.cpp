/*
 * Tests the dBase table class through its public calls: creating a file from field definitions,
 * opening it read-only, shared or exclusive, moving a cursor, editing and posting records,
 * filters, and tags kept in a companion MDX index file. Most tests build the coin table in a fresh
 * temporary directory through the fixture, fill it with AddCoin, and read it back with Countries
 * or CountriesBackward, so each expected list is the order the current view yields. Where a test
 * closes its first Table inside a block and opens the path again, what it checks is what reached
 * the disk. Failures are checked by exception type, and one test also checks their kind and the
 * file they name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"
#include "dbase/MdxFile.h"
#include "dbase/Table.h"
#include "support/FaultEnv.h"
#include "support/IndexCheck.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::TempDir;

// A small coin table: text, whole number, money-like float and date.
std::vector<FieldDef> CoinFields() {
  // Five fields; the field test shows the integer field gets width 11, the float width 20 with 4
  // decimals, and the date width 8.
  return {MakeFieldDef("Country", FieldKind::kCharacter, 20),
          MakeFieldDef("Year", FieldKind::kCharacter, 7),
          MakeFieldDef("Quantity", FieldKind::kInteger),
          MakeFieldDef("PurchasePr", FieldKind::kFloat),
          MakeFieldDef("PurchDate", FieldKind::kDate)};
}

// Appends one record with Insert, sets every field, then Post; afterwards the cursor is on the new
// record, which tests that read recno() right after a call rely on. The defaults give quantity 1,
// price 0 and a blank date 0.
void AddCoin(Table& t, const std::string& country, const std::string& year, int quantity = 1,
             double price = 0, int32_t date = 0) {
  t.Insert();
  t.SetText("Country", country);
  t.SetText("Year", year);
  // The numeric and date setters take a field index, so FieldIndex resolves the name first and
  // throws if no field has it.
  t.SetInteger(t.FieldIndex("Quantity"), quantity);
  t.SetNumber(t.FieldIndex("PurchasePr"), price);
  t.SetDate(t.FieldIndex("PurchDate"), date);
  t.Post();
}

// Collects Country for each record the current view shows, from First until eof; it leaves the
// cursor at eof, so callers move it again before editing.
std::vector<std::string> Countries(Table& t) {
  std::vector<std::string> out;
  for (t.First(); !t.eof(); t.Next()) out.push_back(t.GetText("Country"));
  return out;
}

// The same walk from Last back until bof, which gives the view order reversed.
std::vector<std::string> CountriesBackward(Table& t) {
  std::vector<std::string> out;
  for (t.Last(); !t.bof(); t.Prior()) out.push_back(t.GetText("Country"));
  return out;
}

class TableTest : public ::testing::Test {
 protected:
  // Create is refused while the table is open, so each test makes its table through this only once
  // for path_.
  std::unique_ptr<Table> MakeTable(OpenAccess access = OpenAccess::kShared) {
    Table::Create(path_, CoinFields());
    return Table::Open(path_, access);
  }
  // Members initialize in declaration order, so dir_ exists before path_ is built from it.
  TempDir dir_;
  std::string path_ = dir_.File("COINS.DBF");
};

TEST_F(TableTest, ValuesOfEveryKindRoundTripThroughTheFile) {
  {
    auto t = MakeTable();
    // Non-ASCII text has to come back unchanged.
    AddCoin(*t, "Österreich", "1857", 3, 12.5, JulianDay(1997, 3, 5));
    t->Insert();  // a record left blank
    t->Post();
    // Thirty characters into a 20-wide field, and negative values for both numeric fields.
    AddCoin(*t, std::string(30, 'x'), "1999", -7, -0.125, 0);
  }
  auto t = Table::Open(path_, OpenAccess::kReadOnly);
  ASSERT_EQ(t->RecordCount(), 3u);
  t->First();
  EXPECT_EQ(t->GetText("Country"), "Österreich");
  EXPECT_EQ(t->GetInteger(t->FieldIndex("quantity")), 3);  // names without regard to case
  EXPECT_DOUBLE_EQ(t->GetNumber("PurchasePr"), 12.5);
  EXPECT_EQ(t->GetDate("PurchDate"), JulianDay(1997, 3, 5));
  t->Next();
  EXPECT_EQ(t->GetText("Country"), "");
  EXPECT_TRUE(t->IsBlank(t->FieldIndex("Quantity")));
  EXPECT_EQ(t->GetNumber("PurchasePr"), 0);
  EXPECT_EQ(t->GetDate("PurchDate"), 0);  // a blank date reads as 0
  t->Next();
  EXPECT_EQ(t->GetText("Country"), std::string(20, 'x'));  // cut to the width
  EXPECT_EQ(t->GetInteger(t->FieldIndex("Quantity")), -7);
  EXPECT_DOUBLE_EQ(t->GetNumber("PurchasePr"), -0.125);
  t->Next();
  EXPECT_TRUE(t->eof());
  // Moving past the end sets eof but keeps the last record current, so its fields still read.
  EXPECT_EQ(t->GetText("Year"), "1999");  // stays on the last record
}

TEST_F(TableTest, FieldsAreTheOnesCreatedInOrder) {
  auto t = MakeTable();
  ASSERT_EQ(t->field_count(), 5);
  // Each entry is the name, the type letter, the width and the decimals.
  const std::vector<std::tuple<std::string, char, int, int>> expected = {
      {"Country", 'C', 20, 0}, {"Year", 'C', 7, 0}, {"Quantity", 'N', 11, 0},
      {"PurchasePr", 'N', 20, 4}, {"PurchDate", 'D', 8, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t->field(i).name, std::get<0>(expected[i]));
    EXPECT_EQ(t->field(i).type, std::get<1>(expected[i]));
    EXPECT_EQ(t->field(i).width, std::get<2>(expected[i]));
    EXPECT_EQ(t->field(i).decimals, std::get<3>(expected[i]));
  }
  EXPECT_EQ(t->FindField("PURCHDATE"), 4);
  EXPECT_EQ(t->FindField("Nothing"), -1);
  EXPECT_THROW(t->FieldIndex("Nothing"), DatabaseError);
}

TEST_F(TableTest, CursorOnAnEmptyTableIsAtBothEnds) {
  auto t = MakeTable();
  // Calls each cursor move in turn through a pointer to member; on an empty table every one of
  // them leaves both bof and eof set.
  for (auto move : {&Table::First, &Table::Last, &Table::Next, &Table::Prior}) {
    ((*t).*move)();
    EXPECT_TRUE(t->bof() && t->eof());
    EXPECT_TRUE(t->IsEmpty());
  }
  // With no current record, reading a field and deleting both throw.
  EXPECT_THROW(t->GetText("Country"), DatabaseError);
  EXPECT_THROW(t->Delete(), DatabaseError);
  EXPECT_EQ(t->RecordCount(), 0u);
}

TEST_F(TableTest, DeletedRecordsAreHiddenAndTheCursorStaysNear) {
  auto t = MakeTable();
  for (const char* c : {"A", "B", "C", "D"}) AddCoin(*t, c, "1900");
  t->First();
  t->Next();  // B
  t->Delete();
  EXPECT_EQ(t->GetText("Country"), "C");
  t->Last();
  // Deleting moves the cursor to the next record, or to the previous one when no next one is left.
  t->Delete();  // D was the last: the cursor goes back to C
  EXPECT_EQ(t->GetText("Country"), "C");
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(CountriesBackward(*t), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(t->RecordCount(), 2u);
  t.reset();
  // The reopened table counts only undeleted records.
  t = Table::Open(path_, OpenAccess::kReadOnly);
  EXPECT_EQ(t->RecordCount(), 2u);  // counted again from the file
}

TEST_F(TableTest, CancelLeavesTheTableAsItWas) {
  auto t = MakeTable();
  AddCoin(*t, "Peru", "1900");
  t->Edit();
  t->SetText("Country", "Chile");
  EXPECT_EQ(t->GetText("Country"), "Chile");  // the edit buffer is what is read while editing
  t->Cancel();
  EXPECT_EQ(t->GetText("Country"), "Peru");
  t->Insert();
  t->SetText("Country", "Chile");
  // Cancelling an insert discards the new record, so the count stays 1.
  t->Cancel();
  EXPECT_EQ(t->RecordCount(), 1u);
  EXPECT_THROW(t->SetText("Country", "Chile"), DatabaseError);  // not editing
}

TEST_F(TableTest, ReadOnlyOpensRefuseChanges) {
  // Creates the file and closes that open at once, so that only a read-only open exists.
  MakeTable().reset();
  auto t = Table::Open(path_, OpenAccess::kReadOnly);
  EXPECT_THROW(t->Insert(), DatabaseError);
  EXPECT_THROW(t->AddIndex("A", "Country"), DatabaseError);
}

TEST_F(TableTest, FilterHidesRecordsAndCountsTheRest) {
  auto t = MakeTable();
  for (const char* c : {"United States", "Russia", "Australia", "Austria", "USSR"}) AddCoin(*t, c, "1900");
  // Keeps records whose upper-cased country contains "US": RUSSIA, AUSTRALIA, AUSTRIA and USSR
  // match, UNITED STATES does not.
  t->SetFilter([](const RecordView& r) {
    std::string c = r.Text("country");
    std::transform(c.begin(), c.end(), c.begin(), ::toupper);
    return c.find("US") != std::string::npos;
  });
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"Russia", "Australia", "Austria", "USSR"}));
  EXPECT_EQ(t->RecordCount(), 4u);
  std::vector<uint32_t> seen;
  t->ForEachInView([&](uint32_t r) { seen.push_back(r); return true; });
  // ForEachInView passes the 1-based record numbers of the visible records; each callback here
  // returns true after pushing.
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 3, 4, 5}));
  // A bookmark to a record the filter hides reports false.
  EXPECT_FALSE(t->GotoBookmark(1));  // "United States" has no "US" in it
  t->ClearFilter();
  EXPECT_EQ(t->RecordCount(), 5u);
  EXPECT_TRUE(t->GotoBookmark(1));
  EXPECT_EQ(t->GetText("Country"), "United States");
}

TEST_F(TableTest, TagOrderHoldsDuplicatesInRecordOrderAndSurvivesReopening) {
  {
    auto t = MakeTable();
    const std::vector<std::pair<std::string, std::string>> coins = {
        {"peru", "1900"}, {"Chile", "1850"}, {"PERU", "1800"}, {"Aden", "1950"}, {"Chile", "1850"}};
    for (const auto& [c, y] : coins) AddCoin(*t, c, y);
    // Keys are the upper-cased country then the year; the two "Chile 1850" records share a key and
    // come in record order, 2 then 5, and "PERU 1800" (record 3) sorts before "PERU 1900" (record
    // 1) by its year.
    t->AddIndex("NewIndex", "Upper(Left(Country,40))+Upper(Left(Year,40))");
    // Tag names match without regard to case, and index_name reports the upper-case form.
    t->SetIndex("NEWINDEX");
    EXPECT_EQ(t->index_name(), "NEWINDEX");
    EXPECT_EQ(Countries(*t), (std::vector<std::string>{"Aden", "Chile", "Chile", "PERU", "peru"}));
    std::vector<uint32_t> order;
    t->ForEachInView([&](uint32_t r) { order.push_back(r); return true; });
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 5, 3, 1}));
  }
  auto t = Table::Open(path_, OpenAccess::kShared);
  ASSERT_EQ(t->tag_count(), 1);
  // 27 is the two field widths, 20 plus 7, though the expression asks Left of 40.
  EXPECT_EQ(t->tag(0).key_length, 27);
  t->SetIndex("newindex");
  AddCoin(*t, "Brazil", "1900");  // kept in step incrementally
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"Aden", "Brazil", "Chile", "Chile", "PERU", "peru"}));
  EXPECT_EQ(CountriesBackward(*t),
            (std::vector<std::string>{"peru", "PERU", "Chile", "Chile", "Brazil", "Aden"}));
  // An empty name returns to record order.
  t->SetIndex("");
  EXPECT_EQ(Countries(*t).front(), "peru");  // natural order again
  // An unknown tag, a tag name already used, and an expression naming an unknown field all throw.
  EXPECT_THROW(t->SetIndex("Nothing"), DatabaseError);
  EXPECT_THROW(t->AddIndex("NewIndex", "Country"), DatabaseError);
  EXPECT_THROW(t->AddIndex("Bad", "Upper(Contry)"), DatabaseError);
}

TEST_F(TableTest, ScanInViewGoesInRecordOrderPastDeletedAndFilteredRecords) {
  auto t = MakeTable();
  for (const char* c : {"Peru", "Aden", "Chile", "Brazil", "Cuba"}) AddCoin(*t, c, "1900");
  t->AddIndex("NewIndex", "Upper(Left(Country,40))");
  t->SetIndex("NewIndex");
  // Bookmark 3 is Chile, the third record appended.
  ASSERT_TRUE(t->GotoBookmark(3));
  t->Delete();  // Chile
  t->SetFilter([](const RecordView& r) { return r.Text("Country") != "Aden"; });
  std::vector<std::string> seen;
  // ScanInView goes in record order though a tag is set: Peru, Brazil and Cuba are records 1, 4
  // and 5, with deleted Chile and filtered Aden left out.
  t->ScanInView([&](const RecordView& r) { seen.push_back(r.Text("Country")); });
  EXPECT_EQ(seen, (std::vector<std::string>{"Peru", "Brazil", "Cuba"}));
}

TEST_F(TableTest, NumericAndDateTagsOrderByValue) {
  auto t = MakeTable();
  AddCoin(*t, "A", "1", 1, 100.5, JulianDay(2001, 1, 1));
  AddCoin(*t, "B", "2", 1, -3, JulianDay(1999, 12, 31));
  AddCoin(*t, "C", "3", 1, 20, 0);
  AddCoin(*t, "D", "4", 1, -20.25, JulianDay(1999, 1, 1));
  t->AddIndex("Price", "PurchasePr");
  t->AddIndex("Bought", "PurchDate");
  t->AddIndex("PriceStr", "STR(PurchasePr,12,2)");
  // A numeric tag orders by value: -20.25, -3, 20, 100.5 gives D, B, C, A.
  t->SetIndex("Price");
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"D", "B", "C", "A"}));
  t->SetIndex("Bought");
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"C", "D", "B", "A"}));  // blank date first
  t->SetIndex("PriceStr");  // text keys: blanks sort first, so the widest number is last
  // In width 12, "-3.00" and "20.00" get seven leading blanks and "-20.25" and "100.50" six; more
  // blanks sort first, and '-' sorts before a digit, so B, C, then D, A.
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"B", "C", "D", "A"}));
  // Deleting a tag that is not the current one leaves PriceStr current.
  t->DeleteIndex("Price");
  EXPECT_EQ(t->tag_count(), 2);
  EXPECT_EQ(t->index_name(), "PRICESTR");
}

TEST_F(TableTest, EditsThatMoveKeysKeepTheTagInStepWithAModel) {
  auto t = MakeTable();
  t->AddIndex("NewIndex", "Upper(Left(Country,40))+Upper(Left(Year,40))");
  t->SetIndex("NewIndex");
  std::mt19937 rng(1997);
  std::map<uint32_t, std::string> live;  // recno -> key text (country + year), the model
  // Builds the key the tag stores for a record: country padded to 20, year to 7, all upper-cased,
  // matching the field widths.
  const auto key_of = [](const std::string& c, const std::string& y) {
    std::string k = c;
    k.resize(20, ' ');
    std::string yy = y;
    yy.resize(7, ' ');
    k += yy;
    std::transform(k.begin(), k.end(), k.begin(), ::toupper);
    return k;
  };
  const auto random_country = [&] {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 3);  // short keys: many duplicates, deep trees
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 4);
    return s;
  };
  // The first 20000 appends run between BeginBulk and EndBulk; the random steps after them do not.
  t->BeginBulk();
  for (int i = 0; i < 20000; ++i) {
    std::string c = random_country(), y = std::to_string(1800 + rng() % 3);
    AddCoin(*t, c, y);
    // Right after AddCoin the cursor is on the new record, so recno() is its number.
    live[t->recno()] = key_of(c, y);
  }
  t->EndBulk();
  for (int step = 0; step < 6000; ++step) {
    ASSERT_FALSE(live.empty());
    auto it = live.begin();
    std::advance(it, rng() % live.size());
    ASSERT_TRUE(t->GotoBookmark(it->first));
    // Each step picks one of three equally likely changes to a random live record: new keys, a
    // delete, or an append.
    switch (rng() % 3) {
      case 0: {
        std::string c = random_country(), y = std::to_string(1800 + rng() % 3);
        t->Edit();
        t->SetText("Country", c);
        t->SetText("Year", y);
        t->Post();
        it->second = key_of(c, y);
        break;
      }
      case 1:
        t->Delete();
        live.erase(it);
        break;
      default: {
        std::string c = random_country();
        AddCoin(*t, c, "1900");
        live[t->recno()] = key_of(c, "1900");
      }
    }
    // The tag is checked against the model after steps 5, 1999, 3999 and 5999.
    if (step % 2000 == 1999 || step == 5) {
      // A set of key and record number pairs orders as the tag should: by key, and by record
      // number among equal keys.
      std::set<std::pair<std::string, uint32_t>> model;
      for (const auto& [r, k] : live) model.emplace(k, r);
      std::vector<uint32_t> expected;
      for (const auto& e : model) expected.push_back(e.second);
      std::vector<uint32_t> got;
      t->ForEachInView([&](uint32_t r) { got.push_back(r); return true; });
      ASSERT_EQ(got, expected) << "after step " << step;
      std::vector<uint32_t> walked;
      for (t->First(); !t->eof(); t->Next()) walked.push_back(t->recno());
      ASSERT_EQ(walked, expected);
      std::vector<uint32_t> back;
      for (t->Last(); !t->bof(); t->Prior()) back.push_back(t->recno());
      std::reverse(back.begin(), back.end());
      ASSERT_EQ(back, expected);
      // The count has to match the live records as well.
      ASSERT_EQ(t->RecordCount(), live.size());
    }
  }
}

TEST_F(TableTest, PackAndRegenerateNeedExclusiveUseAndKeepLiveRecords) {
  {
    auto t = MakeTable();
    for (const char* c : {"E", "D", "C", "B", "A"}) AddCoin(*t, c, "1900");
    t->AddIndex("ByCountry", "Country");
    t->First();
    t->Next();
    t->Delete();  // D
    // The table was opened shared, so both calls throw; they need an exclusive open.
    EXPECT_THROW(t->Pack(), DatabaseError);
    EXPECT_THROW(t->RegenerateIndexes(), DatabaseError);
  }
  // Taken while the deleted record is still in the file, so Pack must shrink it.
  const auto size_before = std::filesystem::file_size(path_);
  auto t = Table::Open(path_, OpenAccess::kExclusive);
  t->Pack();
  EXPECT_LT(std::filesystem::file_size(path_), size_before);
  // Pack leaves no file named after the table with ".pack" added.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".pack"));
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"E", "C", "B", "A"}));
  t->SetIndex("ByCountry");
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"A", "B", "C", "E"}));
  t->RegenerateIndexes();
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"A", "B", "C", "E"}));
  std::vector<uint32_t> order;
  t->ForEachInView([&](uint32_t r) { order.push_back(r); return true; });
  // After the pack E, C, B and A are records 1 to 4, so A, first by country, is record 4.
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 2, 1}));  // record numbers after the pack
}

TEST_F(TableTest, ALostIndexIsSurvivedAndAStaleOneRebuilt) {
  const std::string mdx = dir_.File("COINS.MDX");
  {
    auto t = MakeTable();
    for (const char* c : {"C", "A", "B"}) AddCoin(*t, c, "1900");
    t->AddIndex("ByCountry", "Country");
  }
  // Saves an index that matches the three-record table.
  std::filesystem::copy_file(mdx, dir_.File("old.mdx"));
  {
    auto t = Table::Open(path_, OpenAccess::kShared);
    AddCoin(*t, "0", "1900");  // the saved copy is now older than the table
  }
  // Puts the saved, older index back beside the four-record table.
  std::filesystem::copy_file(dir_.File("old.mdx"), mdx, std::filesystem::copy_options::overwrite_existing);
  {
    auto t = Table::Open(path_, OpenAccess::kShared);
    t->SetIndex("ByCountry");
    // The "0" record is present, so the stale tag was rebuilt when the table opened.
    EXPECT_EQ(Countries(*t), (std::vector<std::string>{"0", "A", "B", "C"}));
  }
  std::filesystem::remove(mdx);
  auto t = Table::Open(path_, OpenAccess::kShared);
  // With the index file gone the table still opens, with no tags and all its records.
  EXPECT_EQ(t->tag_count(), 0);
  EXPECT_EQ(t->RecordCount(), 4u);
  t->AddIndex("ByCountry", "Country");  // a new index file is made
  EXPECT_TRUE(std::filesystem::exists(mdx));
}

TEST_F(TableTest, ACompanionIndexIsFoundUnderAnotherLetterCase) {
  {
    auto t = MakeTable();
    for (const char* c : {"B", "A"}) AddCoin(*t, c, "1900");
    t->AddIndex("ByCountry", "Country");
  }
  // Both files get lower-case names; the open below must still find the index beside the table.
  std::filesystem::rename(path_, dir_.File("coins.dbf"));
  std::filesystem::rename(dir_.File("COINS.MDX"), dir_.File("coins.mdx"));
  auto t = Table::Open(dir_.File("coins.dbf"), OpenAccess::kShared);
  t->SetIndex("ByCountry");
  EXPECT_EQ(Countries(*t), (std::vector<std::string>{"A", "B"}));
}

// Returns the whole file as raw bytes.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Some dBase readers match function and field names case-sensitively, in upper case.
TEST_F(TableTest, TagExpressionsAreStoredInUpperCaseAndOldMixedCaseOnesStillOpen) {
  {
    auto t = MakeTable();
    for (const char* c : {"b", "C", "a"}) AddCoin(*t, c, "1900");
    t->AddIndex("NewIndex", "Upper(Left(Country,20))+Upper(Left(Year,7))+'x'");
    // Names and functions are upper-cased on storing, but the quoted literal keeps its case.
    EXPECT_EQ(t->tag(0).expression, "UPPER(LEFT(COUNTRY,20))+UPPER(LEFT(YEAR,7))+'x'");
  }
  std::string mdx = ReadBytes(dir_.File("COINS.MDX"));
  // Finds the stored expression in the raw bytes of the index file.
  const size_t at = mdx.find("UPPER(LEFT(COUNTRY,20))+UPPER(LEFT(YEAR,7))+'x'");
  ASSERT_NE(at, std::string::npos) << "the expression is not in the index file as stored";

  // As an older version wrote it: the expression as it was typed.
  const std::string typed = "Upper(Left(Country,20))+Upper(Left(Year,7))+'x'";
  // The typed expression has the same length as the stored one, so writing it in place moves no
  // other byte of the file.
  mdx.replace(at, typed.size(), typed);
  std::ofstream(dir_.File("COINS.MDX"), std::ios::binary | std::ios::trunc) << mdx;
  // Both a read-only and a shared open must read the mixed-case expression and order a, b, C by
  // the upper-cased keys.
  for (const OpenAccess access : {OpenAccess::kReadOnly, OpenAccess::kShared}) {
    auto t = Table::Open(path_, access);
    ASSERT_EQ(t->tag_count(), 1);
    EXPECT_EQ(t->tag(0).expression, typed);
    t->SetIndex("NEWINDEX");
    EXPECT_EQ(Countries(*t), (std::vector<std::string>{"a", "b", "C"}));
  }
  // Trusted as it was: a writable open does not rebuild the index over the letter case.
  EXPECT_EQ(ReadBytes(dir_.File("COINS.MDX")), mdx);
}

// A bulk run keeps the keys of its records apart and puts them into the tags together: few
// of them by sorted inserts, many by rebuilding. A walk in tag order or an edit in the middle
// of the run must see them all the same.
TEST_F(TableTest, BulkAppendsReachTheTagsWhetherFewOrManyAndWhenUsedMidway) {
  // Each case sets how many records a bulk run appends and whether the tag is walked and a record
  // edited halfway through.
  struct Case {
    const char* name;
    int appended;
    bool use_midway;
  };
  const std::vector<Case> cases = {
      {"a few records", 30, false},
      {"a few records, walked and edited midway", 30, true},
      {"many records", 3000, false},
      {"many records, walked and edited midway", 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("BULK.DBF");
    Table::Create(path, CoinFields());
    auto t = Table::Open(path, OpenAccess::kExclusive);
    t->AddIndex("ByCountry", "Upper(Country)");
    // 7919 shares no factor with 500, so i*7919%500 yields every number from 0 to 499 once, in a
    // scrambled order.
    for (int i = 0; i < 500; ++i) AddCoin(*t, "C" + std::to_string(i * 7919 % 500), "1900");
    std::vector<std::string> expected;
    // No tag is set yet, so this gathers the 500 keys in record order; they are sorted once at the
    // end.
    for (t->First(); !t->eof(); t->Next()) expected.push_back(Upper(t->GetText("Country")));
    t->BeginBulk();
    for (int i = 0; i < c.appended; ++i) {
      // i*31%97 repeats every 97 records, so the 3000-record cases append many duplicate keys.
      const std::string country = "B" + std::to_string(i * 31 % 97);
      AddCoin(*t, country, "1901");
      expected.push_back(country);
      // Halfway means i = 15 for 30 records and i = 1500 for 3000.
      if (c.use_midway && i == c.appended / 2) {
        t->SetIndex("ByCountry");
        std::vector<std::string> seen = Countries(*t);
        EXPECT_EQ(seen.size(), expected.size());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // The record just appended gets a new key.
        ASSERT_TRUE(t->GotoBookmark(static_cast<uint32_t>(500 + i + 1)));
        t->Edit();
        t->SetText("Country", "ZZ");
        t->Post();
        expected.back() = "ZZ";
        // Clears the tag again before the run goes on.
        t->SetIndex("");
      }
    }
    t->EndBulk();
    t->SetIndex("ByCountry");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> walked = Countries(*t);
    for (std::string& w : walked) w = Upper(w);
    EXPECT_EQ(walked, expected);
    // Measured before RegenerateIndexes rewrites the index.
    const uintmax_t appended_size = std::filesystem::file_size(dir.File("BULK.MDX"));
    t->RegenerateIndexes();
    t.reset();
    // The index is checked only after the table has closed.
    const testing_support::IndexReport index = testing_support::CheckIndex(path);
    EXPECT_TRUE(index.fault.empty()) << index.fault;
    if (c.appended > 1000 && !c.use_midway) {
      // Built as a rebuild builds it: no bigger.
      EXPECT_LE(appended_size, std::filesystem::file_size(dir.File("BULK.MDX")));
    }
  }
}

// Callers decide by the kind of a failure, never by its words; the words still name the file.
TEST_F(TableTest, FailuresCarryAKindAndNameTheirFile) {
  {
    auto t = MakeTable(OpenAccess::kExclusive);
    AddCoin(*t, "Peru", "1900");
    t->AddIndex("ByCountry", "Country");
  }
  std::ofstream(dir_.File("JUNK.DBF")) << "not a table at all, not even close to one";
  std::ofstream(dir_.File("JUNK.MDX")) << "nor an index";
  // The table opened with this environment has its writes fail on demand.
  testing_support::FaultEnv faulty;
  struct Case {
    const char* name;
    ErrorKind kind;
    std::string file;  // the message names it
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"opening a table that is not there", ErrorKind::kNotFound, dir_.File("NONE.DBF"),
       [&] { Table::Open(dir_.File("NONE.DBF"), OpenAccess::kShared); }},
      {"opening a file that is no table", ErrorKind::kCorrupt, dir_.File("JUNK.DBF"),
       [&] { Table::Open(dir_.File("JUNK.DBF"), OpenAccess::kShared); }},
      {"opening a file that is no index", ErrorKind::kCorrupt, dir_.File("JUNK.MDX"),
       [&] { MdxFile::Open(Env::Default(), dir_.File("JUNK.MDX"), false); }},
      {"an exclusive open beside another", ErrorKind::kLocked, path_,
       [&] {
         // The read-only open stays alive while the exclusive open is tried, so the file is in
         // use.
         auto other = Table::Open(path_, OpenAccess::kReadOnly);
         Table::Open(path_, OpenAccess::kExclusive);
       }},
      {"editing a record another open edits", ErrorKind::kLocked, path_,
       [&] {
         // This open holds the first record in Edit, so the second open's Edit finds it locked.
         auto other = Table::Open(path_, OpenAccess::kShared);
         other->Edit();
         auto t = Table::Open(path_, OpenAccess::kShared);
         t->Edit();
       }},
      {"a tag that is not there", ErrorKind::kNotFound, path_,
       [&] { Table::Open(path_, OpenAccess::kReadOnly)->SetIndex("NOSUCH"); }},
      {"a field that is not there", ErrorKind::kNotFound, path_,
       [&] { Table::Open(path_, OpenAccess::kReadOnly)->FieldIndex("NOSUCH"); }},
      {"adding a record to a read-only open", ErrorKind::kBadArgument, path_,
       [&] { Table::Open(path_, OpenAccess::kReadOnly)->Insert(); }},
      {"a tag on a bad expression", ErrorKind::kBadArgument, path_,
       [&] { Table::Open(path_, OpenAccess::kShared)->AddIndex("BAD", "Country +"); }},
      {"text that is no number for a number field", ErrorKind::kBadArgument, path_,
       [&] {
         auto t = Table::Open(path_, OpenAccess::kShared);
         t->Insert();
         t->SetText("Quantity", "many");
       }},
      // The first write of a post marks the index as being changed.
      {"a write the disk refuses", ErrorKind::kIo, dir_.File("COINS.MDX"),
       [&] {
         auto t = Table::Open(path_, OpenAccess::kShared, &faulty);
         t->Insert();
         // The failure is set up after Insert, so it falls on the writes of the Post, and the
         // error names the index file.
         faulty.FailWrite(1);
         t->Post();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
      // Each case must throw a DatabaseError of the expected kind whose message contains the
      // expected path.
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
  }
}

TEST_F(TableTest, RefreshSeesWhatAnotherOpenChanged) {
  auto mine = MakeTable();
  mine->AddIndex("ByCountry", "Country");
  mine->SetIndex("ByCountry");
  auto other = Table::Open(path_, OpenAccess::kShared);
  AddCoin(*other, "B", "1900");
  AddCoin(*other, "A", "1900");
  // Refresh makes this open see the other open's records in its tag order.
  mine->Refresh();
  EXPECT_EQ(Countries(*mine), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(mine->RecordCount(), 2u);
  mine->First();
  other->First();
  other->Delete();  // B, the first in record order
  mine->Refresh();
  EXPECT_EQ(Countries(*mine), (std::vector<std::string>{"A"}));
  EXPECT_EQ(mine->RecordCount(), 1u);
  AddCoin(*mine, "C", "1900");  // writing after the other open changed the index
  other->Refresh();
  // The other open sees the record this open added.
  EXPECT_EQ(other->RecordCount(), 2u);
}

TEST_F(TableTest, ObserversHearOfChangesOnceWhenResumed) {
  auto t = MakeTable();
  int heard = 0;
  // AddObserver returns an id that RemoveObserver takes.
  const int id = t->AddObserver([&] { ++heard; });
  AddCoin(*t, "A", "1900");
  EXPECT_GT(heard, 0);
  heard = 0;
  t->DisableControls();
  AddCoin(*t, "B", "1900");
  t->First();
  t->Next();
  EXPECT_EQ(heard, 0);
  t->EnableControls();
  // Changes and moves made while controls are disabled give a single notice when they are enabled
  // again.
  EXPECT_EQ(heard, 1);
  t->RemoveObserver(id);
  t->First();
  // A removed observer hears nothing further.
  EXPECT_EQ(heard, 1);
}

TEST_F(TableTest, CreatingRefusesBadFieldListsAndATableInUse) {
  // Refused lists: no fields, a name over 10 characters, a width of 0, two names differing only in
  // case, and a name starting with a digit.
  const std::vector<std::vector<FieldDef>> bad = {
      {},
      {MakeFieldDef("LongerThan10", FieldKind::kCharacter, 5)},
      {MakeFieldDef("A", FieldKind::kCharacter, 0)},
      {MakeFieldDef("A", FieldKind::kCharacter, 5), MakeFieldDef("a", FieldKind::kInteger)},
      {MakeFieldDef("1A", FieldKind::kCharacter, 5)},
  };
  for (const auto& fields : bad) EXPECT_THROW(Table::Create(path_, fields), DatabaseError);
  auto t = MakeTable();
  EXPECT_THROW(Table::Create(path_, CoinFields()), DatabaseError);
}

}  // namespace
}  // namespace dbase
