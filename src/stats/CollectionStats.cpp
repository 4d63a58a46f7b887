/*
 * Gathers collection figures from a coin table in one pass. The constructor finds each needed
 * field once. Collect then feeds every record in the view to Add, and Figures turns the running
 * sums into sorted groups. Add keeps overall totals, and groups by country, condition and topic in
 * small hash tables (RawGroups) keyed by the raw field bytes. It also groups by decade of the
 * coin's year and by year of purchase. Money is summed in whole hundredths, so totals have no
 * floating-point drift.
 */
#include "stats/CollectionStats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "dbase/DatabaseError.h"
#include "dbase/FieldCodec.h"

namespace stats {

namespace {

std::string_view FieldOf(const dbase::FieldDef& field, const dbase::RecordView& record) {
  // Surrounding blanks are removed, so "yes " and "YES" compare alike.
  return dbase::TrimBlanks(dbase::RawField(field, record.raw()));
}

// Only ASCII letters are changed; every other byte passes through as it is.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view text, std::string_view upper) {
  // `upper` must already be in capitals; only `text` is folded.
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// "Yes" in any letter case, as the check boxes store it.
bool IsYes(std::string_view text) { return SameLetters(text, "YES"); }

// Hundredths of a stored number, rounded half away from zero; 0 when the field holds no
// number. False for a blank field. Plain decimals are read exactly, digit by digit.
bool ReadHundredths(std::string_view raw, int64_t* hundredths) {
  const std::string_view text = dbase::TrimBlanks(raw);
  if (text.empty()) return false;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  int64_t whole = 0, fraction = 0;
  int digits = 0, decimals = 0;
  bool round_up = false;
  // Digits before the point; `digits` counts them so the length cap below can be checked.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
      // Only two decimals are kept. The third decimal alone decides rounding: "12.345" gives 1234
      // + 1 = 1235 and "12.344" gives 1234.
      if (decimals < 2) fraction = fraction * 10 + (text[i] - '0');
      if (decimals == 2) round_up = text[i] >= '5';
    }
  }
  // The exact path needs the whole text to be consumed, at least one digit, and at most 15 whole
  // digits, which keeps whole * 100 inside int64_t.
  if (i == text.size() && digits + decimals > 0 && digits <= 15) {
    // One decimal is tenths: "3.5" gives fraction 5, scaled to 50, so the value is 350.
    if (decimals == 1) fraction *= 10;
    const int64_t value = whole * 100 + fraction + (round_up ? 1 : 0);
    *hundredths = negative ? -value : value;
    return true;
  }
  // Anything else the engine reads as a number (an exponent, a leading "+").
  double value = 0;
  // A text that is neither parsed, nor finite, nor within 1e15 counts as 0 but still returns true,
  // so it is not counted as blank.
  if (!dbase::ParseNumber(text, &value) || !std::isfinite(value) || std::fabs(value) > 1e15) {
    value = 0;
  }
  *hundredths = std::llround(value * 100);
  return true;
}

// Whole units of hundredths, rounded half away from zero.
int64_t Whole(int64_t hundredths) { return (hundredths + (hundredths < 0 ? -50 : 50)) / 100; }

void AddTo(Totals& totals, int64_t coins, int64_t purchase, int64_t market) {
  // Adds one record with its coin count and its purchase and market hundredths to a group.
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
    // Any non-digit among the first 8 bytes makes the date unreadable; only the first 4 digits
    // form the year, e.g. "20230115" gives 2023.
    if (raw[i] < '0' || raw[i] > '9') return 0;
    if (i < 4) year = year * 10 + (raw[i] - '0');
  }
  return year;
}

}  // namespace

bool ReadYear(std::string_view text, YearReading* reading) {
  text = dbase::TrimBlanks(text);
  size_t digits = 0;
  int year = 0;
  // Leading digits form the year. One to five digits are accepted, and the rest must be an era
  // word or nothing.
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    year = year * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 5) return false;
  const std::string_view era = dbase::TrimBlanks(text.substr(digits));
  bool bc = false;
  // Era words are matched in any letter case; no era word means AD.
  if (SameLetters(era, "BC") || SameLetters(era, "BCE") || SameLetters(era, "B.C.")) {
    bc = true;
  } else if (!era.empty() && !SameLetters(era, "AD") && !SameLetters(era, "A.D.") &&
             !SameLetters(era, "CE")) {
    return false;
  }
  if (bc && year == 0) return false;  // there is no year 0 BC
  reading->year = bc ? -year : year;
  // AD years round down to their decade, e.g. 1987 gives 1980. A BC year is negated, so 45 BC
  // gives year -45 and decade -40. BC years 1 to 9 get decade -1, which keeps them apart from the
  // AD decade 0.
  reading->decade = !bc ? year / 10 * 10 : year < 10 ? -1 : -(year / 10 * 10);
  return true;
}

CollectionStats::CollectionStats(const std::vector<dbase::FieldDef>& fields) {
  // A record view without data, used only to look field names up.
  const dbase::RecordView probe(fields, nullptr);
  const auto field = [&](std::string_view name) {
    const int i = probe.FindField(name);
    // Any missing field stops construction with a kNotFound error.
    if (i < 0)
      throw dbase::DatabaseError("the table has no field " + std::string(name),
                                 dbase::ErrorKind::kNotFound);
    // The stored pointers point into `fields`, which must outlive this object.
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

namespace {

// Mixes the field's bytes a word at a time.
uint64_t HashOf(std::string_view raw) {
  uint64_t hash = raw.size();
  size_t i = 0;
  for (; i + 8 <= raw.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, raw.data() + i, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, raw.data() + i, raw.size() - i);
  hash = (hash ^ tail) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 32);
}

}  // namespace

Totals& CollectionStats::RawGroups::Of(std::string_view raw) {
  const uint64_t hash = HashOf(raw);
  // The mask works only for a power-of-two slot count, which Grow keeps by doubling.
  const size_t mask = slots_.size() - 1;
  // Open addressing with linear probing: stepping wraps to slot 0. The loop ends because the table
  // is never more than half full.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.used) {
      // Claiming a slot that would make the table more than half full first doubles the table,
      // then looks up again in the new table.
      if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
        return Of(raw);
      }
      slot.used = true;
      slot.raw.assign(raw);
      slot.hash = hash;
      ++used_;
      return slot.totals;
    }
    // The cheap hash comparison comes first; the bytes are compared only when the hashes match.
    if (slot.hash == hash && slot.raw == raw) return slot.totals;
  }
}

void CollectionStats::RawGroups::Grow() {
  // `old` takes the empty, doubled table and is then swapped, so after the swap `slots_` is the
  // new table and `old` the previous one.
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (Slot& slot : old) {
    if (!slot.used) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = std::move(slot);
  }
}

std::vector<TextGroup> CollectionStats::RawGroups::Sorted() const {
  std::map<std::string, Totals, std::less<>> merged;
  for (const Slot& slot : slots_) {
    if (!slot.used) continue;
    // Slots are keyed by raw bytes, so "USA " and "USA" are separate slots; trimming here joins
    // them into one group. The map also orders groups by text.
    Totals& totals = merged[std::string(dbase::TrimBlanks(slot.raw))];
    totals.coins += slot.totals.coins;
    totals.purchase_cents += slot.totals.purchase_cents;
    totals.market_cents += slot.totals.market_cents;
    totals.records += slot.totals.records;
  }
  std::vector<TextGroup> groups;
  groups.reserve(merged.size());
  for (auto& [value, totals] : merged) groups.push_back({value, totals});
  return groups;
}

void CollectionStats::Add(const dbase::RecordView& record) {
  ++totals_.records;
  // A wanted record counts only as wanted; it adds to no totals or groups.
  if (IsYes(FieldOf(*wanted_, record))) {
    ++totals_.wanted_records;
    return;
  }
  int64_t hundredths = 0;
  // A blank quantity counts as one coin. A stated one is rounded to whole coins, e.g. "2.5" gives
  // 3, and a non-numeric one gives 0.
  const int64_t coins = ReadHundredths(dbase::RawField(*quantity_, record.raw()), &hundredths)
                            ? Whole(hundredths)
                            : 1;
  int64_t purchase = 0, market = 0, premium = 0;
  if (!ReadHundredths(dbase::RawField(*purchase_, record.raw()), &purchase)) {
    // A blank price is counted as missing and adds 0 hundredths.
    ++totals_.without_purchase_price;
  }
  if (!ReadHundredths(dbase::RawField(*market_, record.raw()), &market)) {
    ++totals_.without_market_value;
  }
  if (ReadHundredths(dbase::RawField(*premium_, record.raw()), &premium)) {
    totals_.premium_cents += premium;
  }
  AddTo(totals_.owned, coins, purchase, market);

  AddTo(countries_.Of(dbase::RawField(*country_, record.raw())), coins, purchase, market);
  AddTo(conditions_.Of(dbase::RawField(*condition_, record.raw())), coins, purchase, market);
  AddTo(topics_.Of(dbase::RawField(*topic_, record.raw())), coins, purchase, market);

  YearReading year;
  DecadeSums* decade = &unknown_years_;
  if (ReadYear(dbase::RawField(*year_, record.raw()), &year)) {
    // Each decade's sums are made the first time that decade is seen.
    decade = &decades_[year.decade];
  } else {
    // Unreadable years share one bucket, reported after the dated decades.
    any_unknown_year_ = true;
  }
  AddTo(decade->totals, coins, purchase, market);
  if (IsYes(FieldOf(*year_approx_, record))) AddTo(decade->approximate, coins, purchase, market);

  const int bought = PurchaseYear(dbase::RawField(*purchase_date_, record.raw()));
  // PurchaseYear returns 0 for a blank or damaged date, so 0 marks a missing date.
  if (bought == 0) {
    ++totals_.without_purchase_date;
  } else {
    AddTo(purchase_years_[bought], coins, purchase, market);
  }
}

CollectionFigures CollectionStats::Figures() const {
  CollectionFigures figures = totals_;
  figures.countries = countries_.Sorted();
  figures.conditions = conditions_.Sorted();
  figures.topics = topics_.Sorted();
  for (const auto& [decade, sums] : decades_) {
    figures.decades.push_back({decade, false, sums.totals, sums.approximate});
  }
  // Decades ascend, with BC decades first as negatives.
  std::sort(figures.decades.begin(), figures.decades.end(),
            [](const DecadeGroup& a, const DecadeGroup& b) { return a.decade < b.decade; });
  if (any_unknown_year_) {
    // The unknown-year bucket is marked by its flag, not by the 0 decade it carries, and comes
    // last.
    figures.decades.push_back({0, true, unknown_years_.totals, unknown_years_.approximate});
  }
  for (const auto& [year, totals] : purchase_years_)
    figures.purchase_years.push_back({year, totals});
  std::sort(figures.purchase_years.begin(), figures.purchase_years.end(),
            [](const YearGroup& a, const YearGroup& b) { return a.year < b.year; });
  return figures;
}

CollectionFigures CollectionStats::Collect(dbase::Table& table) {
  CollectionStats stats(table.fields());
  // Only the records ScanInView offers are counted.
  table.ScanInView([&stats](const dbase::RecordView& record) { stats.Add(record); });
  return stats.Figures();
}

}  // namespace stats
