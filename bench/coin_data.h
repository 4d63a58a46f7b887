// Synthetic coin collections for the benchmark: the collection table's fields and a
// deterministic stream of plausible records, so every machine measures the same data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbase/FieldCodec.h"

namespace bench {

inline constexpr int kCoinFieldCount = 20;
inline constexpr int kCountryField = 0;
inline constexpr int kYearField = 2;

struct CoinColumn {
  const char* name;        // as in the .DBF
  dbase::FieldKind kind;
  int width;               // character fields only
  const char* sql_type;    // the column type on the sqlite side
};

// The collection table's fields in order.
const std::array<CoinColumn, kCoinFieldCount>& CoinColumns();
std::vector<dbase::FieldDef> CoinFieldDefs();

// The sqlite3 statement that makes the table `coins` with a column of each field, and the
// shell command that fills it from a file WriteCoinCsv wrote.
std::string CoinSqlSchema();
std::string CoinSqlImport(const std::string& csv_path);

// One record as text, the way an import file carries it: prices with two decimals, the
// purchase date as YYYY-MM-DD, blanks as empty strings. Every value fits its field.
using CoinRecord = std::array<std::string, kCoinFieldCount>;

// splitmix64 drives everything, so a seed gives the same collection on every platform and
// the first n records of a larger run are exactly the collection of size n.
class CoinGenerator {
 public:
  explicit CoinGenerator(uint64_t seed) : state_(seed) {}
  void Next(CoinRecord* record);

 private:
  uint64_t Bits();
  uint64_t Below(uint64_t n);  // 0 .. n-1
  double Unit();               // [0, 1)
  bool Chance(double p) { return Unit() < p; }
  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Below(N)];
  }
  // Phrases from `list` joined by ", " while they fit in `width`; `count` tries at most.
  template <size_t N>
  std::string Phrases(const char* const (&list)[N], int count, int width);

  uint64_t state_;
};

inline constexpr uint64_t kDefaultSeed = 0x51C0'97C0'1A5E'ED97ull;

// Writes the first `count` records of the collection for `seed` as CSV: no header line,
// every field in double quotes. `visit`, when given, sees each record as it is written.
// Returns the bytes written.
uint64_t WriteCoinCsv(const std::string& path, uint64_t count, uint64_t seed = kDefaultSeed,
                      const std::function<void(const CoinRecord&)>& visit = {});

// Creates the .DBF `dbf` with the coin fields and appends every record of `csv` to it in one
// bulk, under the tag `tag_name` on `tag_expression` made first unless `tag_name` is empty.
// Returns the records appended.
uint64_t LoadCoinCsv(const std::string& csv, const std::string& dbf, const std::string& tag_name,
                     const std::string& tag_expression);

}  // namespace bench
