/*
 * Tests year reading and collection totals. ReadYear turns typed years, with or without an era,
 * into a year and a decade. CollectionStats::Collect sums the records in view of a fixture table
 * from StatsFixture.h, and its totals and groups are compared with hand-worked numbers. Because
 * Collect reads the workspace's table, a search set on the workspace narrows every sum. The
 * PrintTo overloads let gtest show Totals and groups readably on failure.
 */
#include <gtest/gtest.h>

#include "stats/CollectionStats.h"
#include "stats/StatsFixture.h"

namespace stats {

// For readable failures.
void PrintTo(const Totals& t, std::ostream* os) {
  *os << "{coins " << t.coins << ", purchase " << t.purchase_cents << ", market " << t.market_cents
      << ", records " << t.records << "}";
}
void PrintTo(const TextGroup& g, std::ostream* os) {
  *os << '"' << g.value << "\" ";
  PrintTo(g.totals, os);
}
// An unknown decade prints as "unknown" rather than its number, followed by the totals and their
// approximate part.
void PrintTo(const DecadeGroup& g, std::ostream* os) {
  *os << (g.unknown ? std::string("unknown") : std::to_string(g.decade)) << ' ';
  PrintTo(g.totals, os);
  *os << " approximate ";
  PrintTo(g.approximate, os);
}
void PrintTo(const YearGroup& g, std::ostream* os) {
  *os << g.year << ' ';
  PrintTo(g.totals, os);
}

namespace {

// Surrounding blanks and an era after the number are accepted. Decades truncate toward zero: -59
// gives -50 and -15 gives -10. Years -1 to -9 get decade -1, kept apart from decade 0 (0 to 9). "0
// BC", a letter prefix or suffix, and an era alone are refused.
TEST(ReadYearTest, YearsWithAndWithoutAnEraFallInTheirDecade) {
  struct Case {
    const char* text;
    bool read;
    int year, decade;
  };
  const Case cases[] = {
      {"1964", true, 1964, 1960},
      {"  1964 ", true, 1964, 1960},
      {"1960", true, 1960, 1960},
      {"1066 AD", true, 1066, 1060},
      {"1066 A.D.", true, 1066, 1060},
      {"33CE", true, 33, 30},
      {"0", true, 0, 0},
      {"9", true, 9, 0},
      {"50 BC", true, -50, -50},
      {"59 bc", true, -59, -50},
      {"15 B.C.", true, -15, -10},
      {"5 BC", true, -5, -1},
      {"320 BCE", true, -320, -320},
      // No number: an unknown year.
      {"", false, 0, 0},
      {"ND", false, 0, 0},
      {"c1900", false, 0, 0},
      {"1964-D", false, 0, 0},
      {"19a4", false, 0, 0},
      {"0 BC", false, 0, 0},
      {"BC", false, 0, 0},
  };
  for (const Case& c : cases) {
    YearReading reading;
    // ASSERT stops the loop at the first wrong reading; year and decade are checked only when a
    // year was read.
    ASSERT_EQ(ReadYear(c.text, &reading), c.read) << c.text;
    if (!c.read) continue;
    EXPECT_EQ(reading.year, c.year) << c.text;
    EXPECT_EQ(reading.decade, c.decade) << c.text;
  }
}

// Coins, purchase cents, market cents, records.
Totals T(int64_t coins, int64_t purchase, int64_t market, uint32_t records) {
  // Aggregate order: coins, purchase cents, market cents, records.
  return {coins, purchase, market, records};
}

// The sums below are worked out by hand from StatsFixture.h. Records 7 and 11 are wanted,
// record 9 is deleted; the other eight are owned.
TEST(CollectionStatsTest, TheWholeCollectionSumsAsWorkedOutByHand) {
  stats_test::StatsCollection collection;
  const CollectionFigures f = CollectionStats::Collect(*collection.workspace().MyTable());

  // Ten records, counting the two wanted and leaving out the deleted one; only the eight owned
  // feed the sums.
  EXPECT_EQ(f.records, 10u);
  EXPECT_EQ(f.wanted_records, 2u);
  // 2 + 1 (blank quantity) + 1 + 3 + 1 + 0 + 5 + 1.
  EXPECT_EQ(f.owned, T(14, 38735, 24540, 8));
  EXPECT_EQ(f.premium_cents, 1700);
  EXPECT_EQ(f.without_purchase_price, 1u);  // record 3
  EXPECT_EQ(f.without_market_value, 1u);    // record 5
  EXPECT_EQ(f.without_purchase_date, 2u);   // records 3 and 8

  // Groups come in ascending order of their text and hold owned records only. The search test
  // shows "United States" has wanted record 7 in view, yet the group here is the same as there.
  EXPECT_EQ(f.countries, (std::vector<TextGroup>{
                             {"Canada", T(5, 200, 300, 1)},
                             {"Cura\347ao", T(1, 425, 600, 1)},
                             {"Greece", T(1, 2000, 3000, 1)},
                             {"Rome", T(1, 35000, 8000, 2)},
                             {"United States", T(5, 1110, 2640, 2)},
                             {"\xD6sterreich", T(1, 0, 10000, 1)},
                         }));
  EXPECT_EQ(f.conditions, (std::vector<TextGroup>{
                              {"Fair", T(0, 5000, 8000, 1)},
                              {"Fine", T(9, 3200, 15850, 4)},
                              {"Good", T(3, 110, 90, 1)},
                              {"Poor", T(1, 30000, 0, 1)},
                              {"Very Fine", T(1, 425, 600, 1)},
                          }));
  // A blank topic forms a group of its own and sorts first.
  EXPECT_EQ(f.topics, (std::vector<TextGroup>{
                          {"", T(1, 30000, 0, 1)},
                          {"Mythology", T(1, 7000, 11000, 2)},
                          {"Presidents", T(5, 1110, 2640, 2)},
                          {"Royalty", T(1, 0, 10000, 1)},
                          {"Ships", T(1, 425, 600, 1)},
                          {"Wildlife", T(5, 200, 300, 1)},
                      }));
  // The second Totals is the approximate part of each decade, {} when the decade has none; the
  // unknown group comes last.
  EXPECT_EQ(f.decades, (std::vector<DecadeGroup>{
                           {-50, false, T(1, 30000, 0, 1), T(1, 30000, 0, 1)},
                           {-1, false, T(1, 2000, 3000, 1), {}},
                           {1890, false, T(1, 0, 10000, 1), T(1, 0, 10000, 1)},
                           {1960, false, T(5, 1110, 2640, 2), {}},
                           {1970, false, T(1, 425, 600, 1), {}},
                           // "ND" and the approximate "c1900".
                           {0, true, T(5, 5200, 8300, 2), T(5, 200, 300, 1)},
                       }));
  // Records 3 and 8 have no purchase date and fall in no year: 3 + 3 records here, out of 8 owned.
  EXPECT_EQ(f.purchase_years, (std::vector<YearGroup>{
                                  {1995, T(4, 3425, 6150, 3)},
                                  {2001, T(4, 35110, 8090, 3)},
                              }));
}

TEST(CollectionStatsTest, PricesCountToTheCentAndLeadingBlanksDoNotSplitAGroup) {
  // Money rounds half away from zero at the third decimal, exactly (0.125 is no binary
  // fraction); a name typed with a blank in front is the same country.
  stats_test::StatsCollection collection({
      {"Peru", "1990", "Fine", "0.125", "-0.125", "1.005", "", 0, 0, 0, "1", "No", "No"},
      {"  Peru", "1991", "Fine", "1234567.89", "0.10", "", "", 0, 0, 0, "2", "No", "No"},
      {"Chile", "1992", "Fine", "0", "0", "0", "", 0, 0, 0, "0", "No", "No"},
  });
  const CollectionFigures f = CollectionStats::Collect(*collection.workspace().MyTable());
  // 0.125 rounds to 13 cents and -0.125 to -13; market is -13 + 10 + 0 = -3.
  EXPECT_EQ(f.owned, T(3, 13 + 123456789, -13 + 10, 3));
  // 1.005 gives 101 cents; a binary double rounded to the cent would give 100.
  EXPECT_EQ(f.premium_cents, 101);
  EXPECT_EQ(f.without_purchase_price, 0u);  // 0 is a price
  // "  Peru" joins "Peru" for 2 records. Chile's quantity 0 adds no coins, but its record still
  // counts.
  EXPECT_EQ(f.countries, (std::vector<TextGroup>{{"Chile", T(0, 0, 0, 1)},
                                                 {"Peru", T(3, 13 + 123456789, -3, 2)}}));
}

TEST(CollectionStatsTest, ASearchNarrowsTheSumsToTheRecordsInView) {
  stats_test::StatsCollection collection;
  // Only the United States records stay in view, and Collect sums just those.
  collection.SearchUnitedStates();
  const CollectionFigures f = CollectionStats::Collect(*collection.workspace().MyTable());
  EXPECT_EQ(f.records, 3u);  // records 1, 4 and the wanted 7
  EXPECT_EQ(f.wanted_records, 1u);
  // Wanted record 7 is counted in records but adds nothing to owned.
  EXPECT_EQ(f.owned, T(5, 1110, 2640, 2));
  EXPECT_EQ(f.premium_cents, 200);
  EXPECT_EQ(f.countries, (std::vector<TextGroup>{{"United States", T(5, 1110, 2640, 2)}}));
  EXPECT_EQ(f.purchase_years,
            (std::vector<YearGroup>{{1995, T(2, 1000, 2550, 1)}, {2001, T(3, 110, 90, 1)}}));
}

TEST(CollectionStatsTest, AnEmptyCollectionHasNoGroups) {
  stats_test::StatsCollection collection;
  // The filter refuses each record, so no record is in view.
  collection.workspace().SetSearchFilter([](const dbase::RecordView&) { return false; });
  collection.workspace().EnableEndSearch();
  const CollectionFigures f = CollectionStats::Collect(*collection.workspace().MyTable());
  EXPECT_EQ(f.records, 0u);
  EXPECT_EQ(f.owned, Totals{});
  EXPECT_TRUE(f.countries.empty());
  EXPECT_TRUE(f.decades.empty());
  EXPECT_TRUE(f.purchase_years.empty());
}

TEST(CollectionStatsTest, ATableWithoutTheCollectionFieldsIsRefused) {
  const std::vector<dbase::FieldDef> fields = {
      dbase::MakeFieldDef("Country", dbase::FieldKind::kCharacter, 20)};
  // The table has only a Country field, so building CollectionStats from it throws DatabaseError.
  EXPECT_THROW(CollectionStats{fields}, dbase::DatabaseError);
}

}  // namespace
}  // namespace stats
