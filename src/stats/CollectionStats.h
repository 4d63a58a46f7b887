// What the records in view hold and are worth: the totals and the breakdowns of the
// Statistics window, summed in one pass over the collection table.
//
// The rules a collector reads the figures by:
//   * A record marked Wanted is a coin the collector does not have yet. It counts in the
//     records and in the wanted count only, never in the coins, the money or a breakdown.
//   * Coins are the sum of Quantity; a blank Quantity is one coin (the record is there, so
//     the coin is), an explicit 0 is none.
//   * Prices are summed as entered, the price of the whole entry: they are not multiplied by
//     the quantity. A blank price adds nothing and is counted apart.
//   * Year counts as a number when it is one: digits, optionally followed by an era marker
//     (BC, BCE, B.C., AD, A.D., CE). Anything else is an unknown year. An approximate year
//     (YearApprox "Yes") still counts in its decade and is also summed apart.
//   * The year of purchase comes from PurchDate; a record without one is counted apart.
// Money is read digit by digit into whole cents (a third decimal rounds half away from zero)
// and summed so, so the totals are exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbase/Table.h"

namespace stats {

// Coins, money and records of a set of owned records.
struct Totals {
  int64_t coins = 0;
  int64_t purchase_cents = 0;
  int64_t market_cents = 0;
  uint32_t records = 0;
  bool operator==(const Totals&) const = default;
};

// A breakdown by a text field: the value as stored (Windows-1252, blanks trimmed at both
// ends; empty for a blank field).
struct TextGroup {
  std::string value;
  Totals totals;
  bool operator==(const TextGroup&) const = default;
};

// Decades are numbered by the signed year they start with: 1960 for 1960-1969, 0 for 1-9 AD
// (and a year 0), -10 for 10-19 BC, -1 for 1-9 BC (BC decades end where the years count down).
struct DecadeGroup {
  int decade = 0;
  bool unknown = false;  // the years that are no number
  Totals totals;         // every record of the decade, approximate ones included
  Totals approximate;    // those whose year is approximate
  bool operator==(const DecadeGroup&) const = default;
};

struct YearGroup {
  int year = 0;
  Totals totals;
  bool operator==(const YearGroup&) const = default;
};

struct CollectionFigures {
  uint32_t records = 0;         // every record in view
  uint32_t wanted_records = 0;  // those marked Wanted
  Totals owned;                 // the others
  int64_t premium_cents = 0;    // owned records
  // Owned records with a blank field.
  uint32_t without_purchase_price = 0;
  uint32_t without_market_value = 0;
  uint32_t without_purchase_date = 0;

  // Owned records only. Text groups in byte order of their values, decades in time order
  // with the unknown years last, years of purchase in order.
  std::vector<TextGroup> countries;
  std::vector<TextGroup> conditions;
  std::vector<TextGroup> topics;
  std::vector<DecadeGroup> decades;
  std::vector<YearGroup> purchase_years;
};

// The decade of a Year text, or nothing when the text is no year. `text` as stored.
struct YearReading {
  int year = 0;  // negative for BC
  int decade = 0;
};
bool ReadYear(std::string_view text, YearReading* reading);

class CollectionStats {
 public:
  // `fields`: the collection table's fields (the twenty of a collection, found by name).
  // Throws dbase::DatabaseError when one is missing.
  explicit CollectionStats(const std::vector<dbase::FieldDef>& fields);

  void Add(const dbase::RecordView& record);
  // What was added so far.
  CollectionFigures Figures() const;

  // Every record in view of `table` (the search filter applies), in one pass in record order.
  static CollectionFigures Collect(dbase::Table& table);

 private:
  // Groups keyed by the stored bytes of one field: of the field's fixed width, so a lookup
  // hashes and compares whole words and trims nothing. Values that differ only in leading
  // blanks are merged when the groups are read (Sorted).
  class RawGroups {
   public:
    Totals& Of(std::string_view raw);
    std::vector<TextGroup> Sorted() const;

   private:
    struct Slot {
      std::string raw;
      uint64_t hash = 0;
      Totals totals;
      bool used = false;
    };
    void Grow();
    std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most half full
    size_t used_ = 0;
  };

  // Field places, constant after construction.
  const dbase::FieldDef* country_;
  const dbase::FieldDef* year_;
  const dbase::FieldDef* condition_;
  const dbase::FieldDef* purchase_;
  const dbase::FieldDef* market_;
  const dbase::FieldDef* premium_;
  const dbase::FieldDef* topic_;
  const dbase::FieldDef* purchase_date_;
  const dbase::FieldDef* quantity_;
  const dbase::FieldDef* year_approx_;
  const dbase::FieldDef* wanted_;

  // The sums so far.
  CollectionFigures totals_;  // the breakdown vectors stay empty until Figures()
  RawGroups countries_, conditions_, topics_;
  struct DecadeSums {
    Totals totals, approximate;
  };
  std::unordered_map<int, DecadeSums> decades_;
  DecadeSums unknown_years_;
  bool any_unknown_year_ = false;
  std::unordered_map<int, Totals> purchase_years_;
};

}  // namespace stats
