/*
 * Tests the statistics layer that needs no window. MakeBreakdown turns CollectionFigures into
 * ranked, labelled rows. StatsText formats totals, notes, tables and axis marks through a
 * NumberDisplay. TablesAsText joins tables into clipboard text, and AxisMarks picks the marks for
 * a chart axis. The figures are built by hand with T, with money in cents, so each expected row
 * can be traced from its inputs. A point-and-comma format and a system setting with a decimal
 * comma are both run against the same figures.
 */
#include <gtest/gtest.h>

#include "stats/StatsTables.h"
#include "support/ScriptedDialogs.h"

namespace stats {
namespace {

using namespace Qt::Literals::StringLiterals;

// Fields in order: coin count, purchase and market in cents, then record count.
Totals T(int64_t coins, int64_t purchase, int64_t market, uint32_t records) {
  return {coins, purchase, market, records};
}

store::NumberDisplay UsFormat() { return store::NumberDisplay(1, 1, store::IntlValues()); }

// The system setting of a German machine: decimal comma, point between thousands.
store::NumberDisplay GermanFormat() {
  return store::NumberDisplay(2, 2, store::IntlValues::FromTexts(u",", u"."));
}

// Keeps only the labels, so order checks ignore the values.
std::vector<QString> Labels(const Breakdown& breakdown) {
  std::vector<QString> labels;
  for (const BreakdownRow& row : breakdown.rows) labels.push_back(row.label);
  return labels;
}

TEST(MakeBreakdownTest, TheLargestFifteenGroupsByTheMeasureThenOther) {
  CollectionFigures figures;
  // Seventeen countries: "C00" has 0 coins but the most money, the others n coins each.
  for (int n = 0; n < 17; ++n) {
    // Zero-padded names make sorting by label agree with sorting by number.
    const std::string name = (n < 10 ? "C0" : "C") + std::to_string(n);
    // C00 has 0 coins but 1,000,000 cents paid. Every other country has n coins, n*100 cents paid
    // and n*10 cents market.
    figures.countries.push_back({name, T(n, n == 0 ? 1000000 : n * 100, n * 10, 1)});
  }
  const Breakdown coins =
      MakeBreakdown(figures, BreakdownKind::kCountry, Measure::kCoins, u"Land"_s);
  EXPECT_EQ(coins.title, u"Coins by Land"_s);
  // Fifteen groups from C16 down to C02, plus one Other row that sums what is left: C01 with 1
  // coin and C00 with 0.
  ASSERT_EQ(coins.rows.size(), 16u);
  EXPECT_EQ(coins.rows.front(), (BreakdownRow{u"C16"_s, 16, 0}));
  EXPECT_EQ(coins.rows[14], (BreakdownRow{u"C02"_s, 2, 0}));
  EXPECT_EQ(coins.rows.back(), (BreakdownRow{u"Other"_s, 1, 0}));  // C01 and C00
  // The total still counts the groups folded into Other: 0+1+...+16 = 136.
  EXPECT_EQ(coins.total, 136);

  const Breakdown paid =
      MakeBreakdown(figures, BreakdownKind::kCountry, Measure::kPurchase, u"Land"_s);
  EXPECT_EQ(paid.title, u"Purchase Value by Land"_s);
  // Purchase shows in currency units, so 1,000,000 cents becomes 10000. Ranking by purchase puts
  // C00 first even though it has no coins.
  EXPECT_EQ(paid.rows.front(), (BreakdownRow{u"C00"_s, 10000, 0}));
  // By purchase the two smallest are C01 (100 cents) and C02 (200 cents), so Other holds 1 + 2.
  EXPECT_EQ(paid.rows.back(), (BreakdownRow{u"Other"_s, 1 + 2, 0}));  // C01 and C02
}

TEST(MakeBreakdownTest, EqualGroupsGoByLabelAndNamesReadAsWindows1252) {
  CollectionFigures figures;
  figures.conditions = {{"", T(1, 0, 0, 1)}, {"Fine", T(2, 0, 0, 1)}, {"Fair", T(2, 0, 0, 1)}};
  figures.topics = {
      {"\xC9"
       "toiles",
       T(1, 0, 0, 1)}};
  // Fine and Fair tie at 2 coins and go by label, so Fair comes first. The blank condition shows
  // as "(blank)" and comes last with 1 coin.
  EXPECT_EQ(Labels(MakeBreakdown(figures, BreakdownKind::kCondition, Measure::kCoins, u"Grade"_s)),
            (std::vector<QString>{u"Fair"_s, u"Fine"_s, u"(blank)"_s}));
  // The stored topic byte is read as Windows-1252, which gives the accented capital in the label.
  EXPECT_EQ(Labels(MakeBreakdown(figures, BreakdownKind::kTopic, Measure::kCoins, u"Topic"_s)),
            (std::vector<QString>{u"\u00C9toiles"_s}));
}

TEST(MakeBreakdownTest, DecadesKeepTimeOrderAndTheirApproximatePart) {
  CollectionFigures figures;
  figures.decades = {{-50, false, T(1, 30000, 0, 1), T(1, 30000, 0, 1)},
                     {-1, false, T(1, 2000, 3000, 1), {}},
                     {0, false, T(2, 0, 0, 1), {}},
                     {1960, false, T(5, 1110, 2640, 2), {}},
                     {0, true, T(5, 5200, 8300, 2), T(5, 200, 300, 1)}};
  // For decades the label passed in is not used, and the title always says Decade.
  const Breakdown market =
      MakeBreakdown(figures, BreakdownKind::kDecade, Measure::kMarket, u"ignored"_s);
  EXPECT_EQ(market.title, u"Market Value by Decade"_s);
  // Rows keep time order, negative decades read as BC, and the entry flagged true becomes Unknown
  // at the end. Traced: decade -1 has 3000 cents, giving 30. The 1960s have 2640, giving 26.4.
  // Unknown has 8300 with an approximate part of 300, giving 83 and 3.
  EXPECT_EQ(market.rows, (std::vector<BreakdownRow>{{u"50s BC"_s, 0, 0},
                                                    {u"0s BC"_s, 30, 0},
                                                    {u"0s"_s, 0, 0},
                                                    {u"1960s"_s, 26.4, 0},
                                                    {u"Unknown"_s, 83, 3}}));
}

TEST(StatsTextTest, TotalsInTheChosenFormats) {
  CollectionFigures figures;
  figures.records = 1234;
  figures.wanted_records = 3;
  // Market minus Purchase is derived: 100,000,000 - 123,456,789 = -23,456,789 cents, shown as
  // -234,567.89. The premium of 5 cents shows as 0.05.
  figures.owned = T(12345, 123456789, 100000000, 1231);
  figures.premium_cents = 5;
  struct Case {
    const char* name;
    store::NumberDisplay numbers;
    QStringList values;
  };
  const Case cases[] = {
      {"U.S.",
       UsFormat(),
       {u"12,345"_s, u"1,234"_s, u"3"_s, u"1,234,567.89"_s, u"1,000,000.00"_s, u"0.05"_s,
        u"-234,567.89"_s}},
      {"system setting",
       GermanFormat(),
       {u"12.345"_s, u"1.234"_s, u"3"_s, u"1.234.567,89"_s, u"1.000.000,00"_s, u"0,05"_s,
        u"-234.567,89"_s}},
  };
  for (const Case& c : cases) {
    // Both formats render the same figures, and the value column is compared as a whole list.
    const TextTable table = StatsText(c.numbers).Totals(figures);
    QStringList labels, values;
    for (const QStringList& row : table.rows) {
      labels.append(row[0]);
      values.append(row[1]);
    }
    EXPECT_EQ(labels,
              (QStringList{u"Coins"_s, u"Records"_s, u"Wanted"_s, u"Purchase Total"_s,
                           u"Market Total"_s, u"Premium Total"_s, u"Market minus Purchase"_s}))
        << c.name;
    EXPECT_EQ(values, c.values) << c.name;
  }
}

TEST(StatsTextTest, NotesNameTheBlankFieldsLeftOut) {
  const StatsText text(UsFormat());
  CollectionFigures figures;
  // With nothing blank counted, Notes returns an empty string rather than a sentence.
  EXPECT_EQ(text.Notes(figures), QString());
  figures.without_purchase_price = 1;
  figures.without_purchase_date = 2000;
  // A count of one takes the singular "coin record". Other counts take the plural and the format's
  // thousands separator.
  EXPECT_EQ(
      text.Notes(figures),
      u"1 coin record without a purchase price; 2,000 coin records without a purchase date."_s);
}

TEST(StatsTextTest, TablesShowTheMeasureAndItsShare) {
  const StatsText text(UsFormat());
  CollectionFigures figures;
  figures.decades = {{1960, false, T(3, 150000, 0, 2), T(1, 50000, 0, 1)},
                     {1970, false, T(1, 50000, 0, 1), {}}};
  figures.purchase_years = {{1995, T(4, 3425, 6150, 3)}};
  const TextTable decades =
      text.Table(MakeBreakdown(figures, BreakdownKind::kDecade, Measure::kPurchase, QString()));
  EXPECT_EQ(decades.title, u"Purchase Value by Decade"_s);
  EXPECT_EQ(decades.headers,
            (QStringList{u"Decade"_s, u"Purchase Value"_s, u"Approximate"_s, u"Share"_s}));
  // Share is the row's measure over the total: 150000 of 200000 cents is 75.0%. Only the decade
  // table has the Approximate column.
  EXPECT_EQ(decades.rows, (QList<QStringList>{{u"1960s"_s, u"1,500.00"_s, u"500.00"_s, u"75.0%"_s},
                                              {u"1970s"_s, u"500.00"_s, u"0.00"_s, u"25.0%"_s}}));
  const TextTable years = text.PurchaseYears(figures);
  // Year rows give coins, purchase and market without a share. The 3425 and 6150 cents show as
  // 34.25 and 61.50.
  EXPECT_EQ(years.rows, (QList<QStringList>{{u"1995"_s, u"4"_s, u"34.25"_s, u"61.50"_s}}));

  // Nothing to share out: no division by zero.
  CollectionFigures empty;
  empty.countries = {{"Peru", T(0, 0, 0, 1)}};
  const TextTable none =
      text.Table(MakeBreakdown(empty, BreakdownKind::kCountry, Measure::kCoins, u"Country"_s));
  // When the total is zero the share shows as 0.0%.
  EXPECT_EQ(none.rows, (QList<QStringList>{{u"Peru"_s, u"0"_s, u"0.0%"_s}}));
}

TEST(StatsTextTest, AxisMarksDropTheZeroDecimalsOfRoundMoney) {
  struct Case {
    const char* name;
    store::NumberDisplay numbers;
    Measure measure;
    double value;
    QString mark;
  };
  // Money marks drop .00 only when the amount is whole, so 2.5 keeps its cents. Coin counts are
  // grouped by the format.
  const Case cases[] = {
      {"round money", UsFormat(), Measure::kMarket, 40000, u"40,000"_s},
      {"money with cents", UsFormat(), Measure::kMarket, 2.5, u"2.50"_s},
      {"round money, system setting", GermanFormat(), Measure::kPurchase, 40000, u"40.000"_s},
      {"coins", GermanFormat(), Measure::kCoins, 1500, u"1.500"_s},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatsText(c.numbers).Mark(c.measure, c.value), c.mark) << c.name;
}

TEST(StatsTextTest, TablesCopyAsTabSeparatedText) {
  const std::vector<TextTable> tables = {
      {u"Totals"_s, {u"Total"_s, u"Value"_s}, {{u"Coins"_s, u"1,234"_s}}},
      {u"Coins by Country"_s,
       {u"Country"_s, u"Coins"_s},
       {{u"Peru"_s, u"2"_s}, {u"Chile"_s, u"1"_s}}},
  };
  // Each table is its title, then tab-joined headers, then tab-joined rows. One blank line parts
  // the tables, and the text ends with a single newline.
  EXPECT_EQ(TablesAsText(tables),
            u"Totals\nTotal\tValue\nCoins\t1,234\n\n"
            u"Coins by Country\nCountry\tCoins\nPeru\t2\nChile\t1\n"_s);
}

TEST(AxisMarksTest, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double largest;
    std::vector<double> marks;
  };
  // Marks start at 0 and step by 1, 2 or 5 times a power of ten, up to the first mark not below
  // the largest value. For example, 7 steps by 2 up to 8, and 1234.5 steps by 500 up to 1500. A
  // largest value of zero, below zero or under one still gives 0 and 1.
  const Case cases[] = {
      {0, {0, 1}},
      {-3, {0, 1}},
      {0.4, {0, 1}},
      {5, {0, 1, 2, 3, 4, 5}},
      {7, {0, 2, 4, 6, 8}},
      {60, {0, 10, 20, 30, 40, 50, 60}},
      {1234.5, {0, 500, 1000, 1500}},
      {2.5e9, {0, 5e8, 1e9, 1.5e9, 2e9, 2.5e9}},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisMarks(c.largest), c.marks) << c.largest;
}

}  // namespace
}  // namespace stats
