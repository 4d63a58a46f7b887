// The criteria of a search and the test a record must pass. The search window turns one page
// of its grid at a time (a level) into criteria; a record is in view when every criterion of
// at least one level holds: AND within a level, OR between levels.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"

namespace find {

inline constexpr int kMaxCriteria = 75;
inline constexpr int kMaxLevels = 10;

// The operator a number or date row is searched with (the row's operator choice).
enum class Operator { kEquals = 1, kGreater = 2, kLess = 3, kBetween = 4 };

// The operator texts of the search options, in the order of Operator.
inline constexpr std::array<const char16_t*, 4> kOperatorTexts{u" = ", u" > ", u" < ", u" > X < "};

struct SearchCriterion {
  enum Kind { kEquals = 1, kGreater = 2, kLess = 3, kContains = 5 };

  int field = 0;  // 1..20
  Kind kind = kContains;
  std::string text;  // kContains: the text looked for, Windows-1252, letters a-z upper-cased
  double number = 0;
  int32_t date = 0;  // Julian day
  bool is_date = false;
  bool ends_level = false;
  bool operator==(const SearchCriterion&) const = default;
};

// One text per grid row (row r of the search grid at index r - 1).
using RowTexts = std::array<QString, store::kFieldCount>;
using RowOperators = std::array<Operator, store::kFieldCount>;

// What SaveFields made of a level.
struct LevelOutcome {
  enum Kind {
    kSaved,     // the level's criteria were appended
    kEmpty,     // no criterion on the page: nothing stored
    kInvalid,   // a number or date that does not read, or half a between: this level dropped
    kOverflow,  // more than kMaxCriteria over all levels: every criterion and level dropped
  };
  Kind kind = kSaved;
  int row = 0;  // kInvalid: the row at fault

  // The message the user is told (caption "Error"); empty for kSaved.
  QString Message() const;
};

class SearchCriteria {
 public:
  const std::vector<SearchCriterion>& criteria() const { return criteria_; }
  int level() const { return level_; }
  bool empty() const { return criteria_.empty(); }

  // Appends the criteria of one grid page, read with `operators` for the number and date
  // rows and `dates` for the date rows.
  LevelOutcome SaveFields(const RowTexts& texts, const RowOperators& operators,
                          const store::DateDisplay& dates);
  // The next page of the grid (after a level was saved); false at the last level.
  bool NextLevel();
  // No criteria, level 1.
  void Clear();

  // Whether `record` is in view. Reads at most one field a criterion, stops a level at its
  // first criterion that fails and the whole test at the first level that holds; an empty
  // list takes no record. The record's fields are found by name, once for the first record
  // tested (every collection table has the same fields).
  bool Matches(const dbase::RecordView& record) const;

 private:
  std::vector<SearchCriterion> criteria_;
  int level_ = 1;
  // The field index of each criterion in the records tested; empty until the first test.
  mutable std::vector<int> field_indexes_;
};

// A number in plain decimal notation: a decimal point, an optional sign and exponent, no
// thousands separators; blanks at either end are allowed.
std::optional<double> ReadPlainNumber(const QString& text);

// A date with nothing typed: its mask's separators and blanks only ("/  /", "-  -", ".  .",
// also as Qt leaves an untouched mask).
bool IsEmptyDate(const QString& text);

// The input mask of a row's criteria cell (Qt's mask syntax), by the field's type and, for
// number and date rows, its operator; an empty mask for text rows, whose cells take up to the
// field's width. The mask's literal characters (the operator, "AND", the date separators)
// stay in the cell's text.
QString CriteriaMask(int field, Operator op, QChar date_separator);

// Whether the row's "..." cell opens a list: an operator list for number and date rows, the
// pick list for Country, Condition and Topic, "YES" and "NO" for Approx Year and Wanted.
bool HasOptions(int field);
// Whether the options of `field` are operators (a number or date field).
bool HasOperators(int field);

}  // namespace find
