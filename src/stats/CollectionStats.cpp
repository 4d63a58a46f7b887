#include "stats/CollectionStats.h"

#include <algorithm>
#include <cmath>

#include "dbase/DatabaseError.h"
#include "dbase/FieldCodec.h"

namespace stats {

namespace {

std::string_view Trimmed(std::string_view raw) {
  const size_t b = raw.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return raw.substr(b, raw.find_last_not_of(' ') - b + 1);
}

std::string_view FieldOf(const dbase::FieldDef& field, const dbase::RecordView& record) {
  return Trimmed(dbase::RawField(field, record.raw()));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// "Yes" in any letter case, as the check boxes store it.
bool IsYes(std::string_view text) { return SameLetters(text, "YES"); }

// A blank number is nothing; otherwise the number, 0 when the field holds no number.
bool ReadNumber(std::string_view text, double* value) {
  if (text.empty()) return false;
  if (!dbase::ParseNumber(text, value) || !std::isfinite(*value)) *value = 0;
  return true;
}

int64_t Cents(double value) { return std::llround(value * 100); }

void AddTo(Totals& totals, int64_t coins, int64_t purchase, int64_t market) {
  totals.coins += coins;
  totals.purchase_cents += purchase;
  totals.market_cents += market;
  ++totals.records;
}

// The year of a stored date (YYYYMMDD), or 0 for a blank or damaged one.
int PurchaseYear(std::string_view raw) {
  if (raw.size() < 8) return 0;
  int year = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (raw[i] < '0' || raw[i] > '9') return 0;
    if (i < 4) year = year * 10 + (raw[i] - '0');
  }
  return year;
}

}  // namespace

bool ReadYear(std::string_view text, YearReading* reading) {
  text = Trimmed(text);
  size_t digits = 0;
  int year = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    year = year * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 5) return false;
  const std::string_view era = Trimmed(text.substr(digits));
  bool bc = false;
  if (SameLetters(era, "BC") || SameLetters(era, "BCE") || SameLetters(era, "B.C.")) {
    bc = true;
  } else if (!era.empty() && !SameLetters(era, "AD") && !SameLetters(era, "A.D.") &&
             !SameLetters(era, "CE")) {
    return false;
  }
  if (bc && year == 0) return false;  // there is no year 0 BC
  reading->year = bc ? -year : year;
  reading->decade = !bc ? year / 10 * 10 : year < 10 ? -1 : -(year / 10 * 10);
  return true;
}

CollectionStats::CollectionStats(const std::vector<dbase::FieldDef>& fields) {
  const dbase::RecordView probe(fields, nullptr);
  const auto field = [&](std::string_view name) {
    const int i = probe.FindField(name);
    if (i < 0) throw dbase::DatabaseError("the table has no field " + std::string(name),
                                          dbase::ErrorKind::kNotFound);
    return &fields[static_cast<size_t>(i)];
  };
  country_ = field("Country");
  year_ = field("Year");
  condition_ = field("Condition");
  purchase_ = field("PurchasePr");
  market_ = field("MarketValu");
  premium_ = field("PremiumVal");
  topic_ = field("Topic");
  purchase_date_ = field("PurchDate");
  quantity_ = field("Quantity");
  year_approx_ = field("YearApprox");
  wanted_ = field("Wanted");
}

Totals& CollectionStats::GroupOf(TextMap& map, std::string_view value) {
  const auto found = map.find(value);
  if (found != map.end()) return found->second;
  return map.emplace(std::string(value), Totals{}).first->second;
}

void CollectionStats::Add(const dbase::RecordView& record) {
  ++totals_.records;
  if (IsYes(FieldOf(*wanted_, record))) {
    ++totals_.wanted_records;
    return;
  }
  double value = 0;
  const int64_t coins =
      ReadNumber(FieldOf(*quantity_, record), &value) ? std::llround(value) : int64_t{1};
  int64_t purchase = 0, market = 0;
  if (ReadNumber(FieldOf(*purchase_, record), &value)) {
    purchase = Cents(value);
  } else {
    ++totals_.without_purchase_price;
  }
  if (ReadNumber(FieldOf(*market_, record), &value)) {
    market = Cents(value);
  } else {
    ++totals_.without_market_value;
  }
  if (ReadNumber(FieldOf(*premium_, record), &value)) totals_.premium_cents += Cents(value);
  AddTo(totals_.owned, coins, purchase, market);

  AddTo(GroupOf(countries_, FieldOf(*country_, record)), coins, purchase, market);
  AddTo(GroupOf(conditions_, FieldOf(*condition_, record)), coins, purchase, market);
  AddTo(GroupOf(topics_, FieldOf(*topic_, record)), coins, purchase, market);

  YearReading year;
  DecadeSums* decade = &unknown_years_;
  if (ReadYear(dbase::RawField(*year_, record.raw()), &year)) {
    decade = &decades_[year.decade];
  } else {
    any_unknown_year_ = true;
  }
  AddTo(decade->totals, coins, purchase, market);
  if (IsYes(FieldOf(*year_approx_, record))) AddTo(decade->approximate, coins, purchase, market);

  const int bought = PurchaseYear(dbase::RawField(*purchase_date_, record.raw()));
  if (bought == 0) {
    ++totals_.without_purchase_date;
  } else {
    AddTo(purchase_years_[bought], coins, purchase, market);
  }
}

std::vector<TextGroup> CollectionStats::Sorted(const TextMap& map) {
  std::vector<TextGroup> groups;
  groups.reserve(map.size());
  for (const auto& [value, totals] : map) groups.push_back({value, totals});
  std::sort(groups.begin(), groups.end(),
            [](const TextGroup& a, const TextGroup& b) { return a.value < b.value; });
  return groups;
}

CollectionFigures CollectionStats::Figures() const {
  CollectionFigures figures = totals_;
  figures.countries = Sorted(countries_);
  figures.conditions = Sorted(conditions_);
  figures.topics = Sorted(topics_);
  for (const auto& [decade, sums] : decades_) {
    figures.decades.push_back({decade, false, sums.totals, sums.approximate});
  }
  std::sort(figures.decades.begin(), figures.decades.end(),
            [](const DecadeGroup& a, const DecadeGroup& b) { return a.decade < b.decade; });
  if (any_unknown_year_) {
    figures.decades.push_back({0, true, unknown_years_.totals, unknown_years_.approximate});
  }
  for (const auto& [year, totals] : purchase_years_) figures.purchase_years.push_back({year, totals});
  std::sort(figures.purchase_years.begin(), figures.purchase_years.end(),
            [](const YearGroup& a, const YearGroup& b) { return a.year < b.year; });
  return figures;
}

CollectionFigures CollectionStats::Collect(dbase::Table& table) {
  CollectionStats stats(table.fields());
  table.ScanInView([&stats](const dbase::RecordView& record) { stats.Add(record); });
  return stats.Figures();
}

}  // namespace stats
