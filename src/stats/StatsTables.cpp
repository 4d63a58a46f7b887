/*
 * Turns the figures of CollectionStats into what the window shows. MakeBreakdown picks, sorts and
 * caps the groups of one breakdown. StatsText formats counts, money and shares through the
 * NumberDisplay it holds. AxisMarks spaces the marks of a value axis. Money arrives as whole cents
 * and is divided by 100 into currency units as a double here. StatsText::Table reads a finished
 * breakdown's rows and total, so the shares it prints are of that breakdown's own total, "Other"
 * included.
 */
#include "stats/StatsTables.h"

#include <algorithm>
#include <cmath>

#include "store/Windows1252.h"

namespace stats {

using namespace Qt::Literals::StringLiterals;

namespace {

// Cents become currency units by dividing by 100, e.g. 12345 cents gives 123.45; the return after
// the switch covers a value outside the enum.
double MeasureOf(const Totals& totals, Measure measure) {
  switch (measure) {
    case Measure::kCoins:
      return static_cast<double>(totals.coins);
    case Measure::kPurchase:
      return static_cast<double>(totals.purchase_cents) / 100;
    case Measure::kMarket:
      return static_cast<double>(totals.market_cents) / 100;
  }
  return 0;
}

// Country is the default arm, so a decade kind would land here too; MakeBreakdown calls this only
// for text kinds.
const std::vector<TextGroup>& TextGroupsOf(const CollectionFigures& figures, BreakdownKind kind) {
  switch (kind) {
    case BreakdownKind::kCondition:
      return figures.conditions;
    case BreakdownKind::kTopic:
      return figures.topics;
    default:
      return figures.countries;
  }
}

}  // namespace

QString MeasureName(Measure measure) {
  switch (measure) {
    case Measure::kPurchase:
      return u"Purchase Value"_s;
    case Measure::kMarket:
      return u"Market Value"_s;
    default:
      return u"Coins"_s;
  }
}

QString DecadeLabel(int decade) {
  if (decade >= 0) return QString::number(decade) + u"s"_s;
  // Decade -1 holds 1-9 BC and reads "0s BC"; any other BC decade drops its sign, so -10 (10-19
  // BC) reads "10s BC".
  return QString::number(decade == -1 ? 0 : -decade) + u"s BC"_s;
}

Breakdown MakeBreakdown(const CollectionFigures& figures, BreakdownKind kind, Measure measure,
                        const QString& field_title) {
  Breakdown breakdown;
  breakdown.kind = kind;
  breakdown.measure = measure;
  breakdown.group_title = kind == BreakdownKind::kDecade ? u"Decade"_s : field_title;
  breakdown.title = MeasureName(measure) + u" by "_s + breakdown.group_title;
  if (kind == BreakdownKind::kDecade) {
    for (const DecadeGroup& group : figures.decades) {
      breakdown.rows.push_back({group.unknown ? u"Unknown"_s : DecadeLabel(group.decade),
                                MeasureOf(group.totals, measure),
                                MeasureOf(group.approximate, measure)});
    }
  } else {
    for (const TextGroup& group : TextGroupsOf(figures, kind)) {
      const QString label =
          group.value.empty() ? u"(blank)"_s : store::FromWindows1252(group.value);
      breakdown.rows.push_back({label, MeasureOf(group.totals, measure), 0});
    }
    // Largest first; equal values fall back to a locale-aware label order, and the stable sort
    // keeps the byte order from CollectionStats for labels that compare equal.
    std::stable_sort(breakdown.rows.begin(), breakdown.rows.end(),
                     [](const BreakdownRow& a, const BreakdownRow& b) {
                       if (a.value != b.value) return a.value > b.value;
                       return a.label.localeAwareCompare(b.label) < 0;
                     });
    // With 20 groups, rows 0-14 stay and rows 15-19 are summed into "Other", leaving 16 rows; its
    // approximate part stays 0, as text breakdowns have none.
    if (breakdown.rows.size() > static_cast<size_t>(kTopGroups)) {
      BreakdownRow other{u"Other"_s, 0, 0};
      for (size_t i = kTopGroups; i < breakdown.rows.size(); ++i)
        other.value += breakdown.rows[i].value;
      breakdown.rows.resize(kTopGroups);
      breakdown.rows.push_back(other);
    }
  }
  // Summed after the cut, so "Other" is in it and the total matches every group's sum.
  for (const BreakdownRow& row : breakdown.rows) breakdown.total += row.value;
  return breakdown;
}

QString StatsText::Count(double value) const { return numbers_.Number(0, 0, value); }

QString StatsText::Money(int64_t cents) const {
  return numbers_.Money(0, static_cast<double>(cents) / 100);
}

QString StatsText::Value(Measure measure, double value) const {
  return measure == Measure::kCoins ? Count(value) : numbers_.Money(0, value);
}

QString StatsText::Mark(Measure measure, double value) const {
  QString text = Value(measure, value);
  if (measure == Measure::kCoins) return text;
  // Only currency format 2 takes its decimal sign from the international settings; for the others
  // the code looks for '.'.
  const QChar decimal = numbers_.currency_format() == 2 ? numbers_.intl().decimal : u'.';
  const qsizetype point = text.lastIndexOf(decimal);
  if (point < 0) return text;
  // Only an all-zero fraction is cut: "1,200.00" becomes "1,200", while "12.50" stays as it is.
  for (qsizetype i = point + 1; i < text.size(); ++i) {
    if (text[i] != u'0') return text;
  }
  text.truncate(point);
  return text;
}

TextTable StatsText::Totals(const CollectionFigures& figures) const {
  TextTable table;
  table.title = u"Totals"_s;
  table.headers = {u"Total"_s, u"Value"_s};
  const auto row = [&table](const QString& label, const QString& value) {
    table.rows.append({label, value});
  };
  row(u"Coins"_s, Count(static_cast<double>(figures.owned.coins)));
  row(u"Records"_s, Count(figures.records));
  row(u"Wanted"_s, Count(figures.wanted_records));
  row(u"Purchase Total"_s, Money(figures.owned.purchase_cents));
  row(u"Market Total"_s, Money(figures.owned.market_cents));
  row(u"Premium Total"_s, Money(figures.premium_cents));
  row(u"Market minus Purchase"_s, Money(figures.owned.market_cents - figures.owned.purchase_cents));
  return table;
}

QString StatsText::Notes(const CollectionFigures& figures) const {
  QStringList parts;
  const auto blank = [&](uint32_t n, const QString& what) {
    if (n == 0) return;
    parts.append(Count(n) + (n == 1 ? u" coin record without "_s : u" coin records without "_s) +
                 what);
  };
  blank(figures.without_purchase_price, u"a purchase price"_s);
  blank(figures.without_market_value, u"a market value"_s);
  blank(figures.without_purchase_date, u"a purchase date"_s);
  if (parts.isEmpty()) return {};
  return parts.join(u"; "_s) + u"."_s;
}

TextTable StatsText::Table(const Breakdown& breakdown) const {
  TextTable table;
  table.title = breakdown.title;
  const bool decades = breakdown.kind == BreakdownKind::kDecade;
  table.headers = {breakdown.group_title, MeasureName(breakdown.measure)};
  if (decades) table.headers.append(u"Approximate"_s);
  table.headers.append(u"Share"_s);
  for (const BreakdownRow& row : breakdown.rows) {
    QStringList cells = {row.label, Value(breakdown.measure, row.value)};
    if (decades) cells.append(Value(breakdown.measure, row.approximate));
    // A total not above 0 gives every row a 0 share instead of dividing by it; 30 of 120 gives
    // 25.0%.
    const double share = breakdown.total > 0 ? row.value / breakdown.total * 100 : 0;
    cells.append(numbers_.Number(0, 1, share) + u"%"_s);
    table.rows.append(cells);
  }
  return table;
}

TextTable StatsText::PurchaseYears(const CollectionFigures& figures) const {
  TextTable table;
  table.title = u"Value by Year of Purchase"_s;
  table.headers = {u"Year"_s, u"Coins"_s, u"Purchase Value"_s, u"Market Value"_s};
  for (const YearGroup& group : figures.purchase_years) {
    table.rows.append({QString::number(group.year), Count(static_cast<double>(group.totals.coins)),
                       Money(group.totals.purchase_cents), Money(group.totals.market_cents)});
  }
  return table;
}

QString TablesAsText(const std::vector<TextTable>& tables) {
  QString text;
  for (const TextTable& table : tables) {
    // The newline added before every table but the first leaves one blank line between tables.
    if (!text.isEmpty()) text += u"\n"_s;
    text += table.title + u"\n"_s;
    text += table.headers.join(u'\t') + u"\n"_s;
    for (const QStringList& row : table.rows) text += row.join(u'\t') + u"\n"_s;
  }
  return text;
}

std::vector<double> AxisMarks(double largest, int most) {
  // The negated comparison also turns NaN away, and infinity is refused apart.
  if (!(largest > 0) || !std::isfinite(largest)) return {0, 1};
  most = std::max(most, 1);
  double step = 1;
  const double raw = largest / most;
  // When raw is 1 or less the step stays 1, so marks never fall below whole units. Example:
  // largest 1234, most 6 gives raw 205.67 and power 100; 100 and 200 are below raw, 500 is not, so
  // the step is 500.
  if (raw > 1) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
      step = factor * power;
      if (step >= raw) break;
    }
  }
  std::vector<double> marks;
  // Marks go up until one reaches `largest`, so the last mark covers it: with step 500 and largest
  // 1234 the marks are 0, 500, 1000, 1500.
  for (int i = 0;; ++i) {
    marks.push_back(step * i);
    if (step * i >= largest) break;
  }
  return marks;
}

}  // namespace stats
