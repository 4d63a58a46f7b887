// The figures of CollectionStats as the Statistics window shows, copies and prints them: the
// totals, each breakdown as rows for a chart and as a table of text, the value by year of
// purchase, and the marks of a value axis, all in the chosen number and currency formats.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "stats/CollectionStats.h"
#include "store/DisplayFormats.h"

namespace stats {

// What a breakdown measures, in the order of the window's choice.
enum class Measure { kCoins = 0, kPurchase, kMarket };
QString MeasureName(Measure measure);  // "Coins", "Purchase Value", "Market Value"

enum class BreakdownKind { kCountry = 0, kDecade, kCondition, kTopic };

// Text breakdowns show their largest groups by the measure, then the rest as one "Other".
inline constexpr int kTopGroups = 15;

struct BreakdownRow {
  QString label;
  double value = 0;        // coins, or money in currency units
  double approximate = 0;  // the part of `value` whose year is approximate (decades only)
  bool operator==(const BreakdownRow&) const = default;
};

struct Breakdown {
  BreakdownKind kind = BreakdownKind::kCountry;
  Measure measure = Measure::kCoins;
  QString group_title;  // the field's title as the user named it, or "Decade"
  QString title;        // "Coins by Country"
  std::vector<BreakdownRow> rows;
  double total = 0;  // of every row
};

// `field_title`: what the user calls the field (unused for decades). Text breakdowns: the
// kTopGroups largest groups by the measure, largest first (equal ones by label), then
// "Other" for the rest when there is a rest; a blank value is "(blank)". Decades in time
// order, the years that are no number last as "Unknown".
Breakdown MakeBreakdown(const CollectionFigures& figures, BreakdownKind kind, Measure measure,
                        const QString& field_title);

// "1960s", "0s", "50s BC", "0s BC" (1-9 BC).
QString DecadeLabel(int decade);

// A table as text: a title, the column heads, then the rows.
struct TextTable {
  QString title;
  QStringList headers;
  QList<QStringList> rows;
};

class StatsText {
 public:
  explicit StatsText(store::NumberDisplay numbers) : numbers_(std::move(numbers)) {}

  // Counts grouped by the numeric format, money by the currency format.
  QString Count(double value) const;
  QString Money(int64_t cents) const;
  QString Value(Measure measure, double value) const;
  // A mark of a value axis: as Value, but round money without its zero decimals.
  QString Mark(Measure measure, double value) const;

  // The totals as label / value rows, in the window's order.
  TextTable Totals(const CollectionFigures& figures) const;
  // What the totals leave out, for the line under them; empty when nothing is left out.
  QString Notes(const CollectionFigures& figures) const;
  // The group, the measure, the share of the total, and for decades the approximate part.
  TextTable Table(const Breakdown& breakdown) const;
  // The year of purchase, coins, purchase value, market value.
  TextTable PurchaseYears(const CollectionFigures& figures) const;

 private:
  store::NumberDisplay numbers_;
};

// Tables as plain text for the clipboard: each title, then its heads and rows with a tab
// between columns, a blank line between tables.
QString TablesAsText(const std::vector<TextTable>& tables);

// The marks of a value axis from 0 to at least `largest`: 0, step, 2 step ... with step 1, 2
// or 5 times a power of ten (whole numbers at least, cents at the least for money) and at
// most `most` steps. Just {0, 1} when `largest` is not above 0.
std::vector<double> AxisMarks(double largest, int most = 6);

}  // namespace stats
