/*
 * Turns the search form's rows into a flat list of criteria, grouped into levels. A record matches
 * when every criterion of some level holds, so criteria inside a level are ANDed and levels are
 * ORed. SaveFields appends one level's criteria and marks its last one with ends_level; an invalid
 * row rolls back only that level, while an overflow clears every level. Matches resolves field
 * indexes lazily and rebuilds them whenever their count differs from the criteria's; SaveFields
 * and Clear empty them to force that rebuild.
 */
#include "find/SearchCriteria.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "store/Windows1252.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `text` without the first occurrence of `c`, trimmed.
QString Without(QString text, QChar c) {
  // Only the first occurrence goes: "> 5" without '>' gives "5".
  const qsizetype at = text.indexOf(c);
  if (at >= 0) text.remove(at, 1);
  return text.trimmed();
}

// kEquals and kBetween both give '='; SaveFields reaches this only for the operators that are not
// Between.
QChar OperatorChar(Operator op) {
  switch (op) {
    case Operator::kGreater:
      return u'>';
    case Operator::kLess:
      return u'<';
    default:
      return u'=';
  }
}

// Whether `upper` (its letters a-z upper-cased) occurs in the field, letters a-z matched in
// either case.
bool ContainsUpper(std::string_view field, std::string_view upper) {
  const size_t length = upper.size();
  // An empty pattern occurs everywhere.
  if (length == 0) return true;
  if (field.size() < length) return false;
  // A letter's two cases differ in bit 0x20 alone, so with that bit set on both sides a letter
  // of the text meets either case; any other character meets itself only.
  const auto fold = [](char u) { return static_cast<char>(u >= 'A' && u <= 'Z' ? 0x20 : 0); };
  const auto meets = [&fold](char f, char u) { return (f | fold(u)) == (u | fold(u)); };
  // The first two characters together pick the places worth a closer look: one of them alone
  // (an A in a country's name) is met too often for the test to be predicted.
  const char first = upper[0];
  // With one character, second_at is 0 and the same test runs twice; `i` then starts at 2, past
  // the length, so the place is a match.
  const char second = length > 1 ? upper[1] : upper[0];
  const size_t second_at = length > 1 ? 1 : 0;
  // The size was checked above, so `last` cannot wrap around.
  for (size_t at = 0, last = field.size() - length; at <= last; ++at) {
    if (!(meets(field[at], first) & meets(field[at + second_at], second))) continue;
    size_t i = 2;
    while (i < length && meets(field[at + i], upper[i])) ++i;
    if (i >= length) return true;
  }
  return false;
}

// A text with no blank at either end occurs in a field's stored bytes exactly where it occurs
// in them trimmed; only one with such a blank needs the field trimmed first.
bool EdgeBlank(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

std::optional<double> ReadPlainNumber(const QString& text) {
  std::string ascii = text.trimmed().toStdString();
  // One leading '+' is dropped because std::from_chars does not accept it; a second one, as in
  // "++5", is refused.
  if (!ascii.empty() && ascii.front() == '+') ascii.erase(0, 1);
  if (ascii.empty() || ascii.front() == '+') return std::nullopt;
  double value = 0;
  const char* end = ascii.data() + ascii.size();
  const auto [stop, error] = std::from_chars(ascii.data(), end, value, std::chars_format::general);
  // `stop != end` refuses trailing text such as "5abc", and isfinite refuses "inf" and "nan". For
  // example, "+1e3" reads as 1000.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsEmptyDate(const QString& text) {
  // A text made only of blanks and date separators, or an empty text, counts as no date.
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c == u' ' || c == u'/' || c == u'-' || c == u'.'; });
}

QString LevelOutcome::Message() const {
  switch (kind) {
    case kSaved:
      return {};
    case kEmpty:
      return u"No search criteria entered."_s;
    case kInvalid:
      return u"Invalid search criteria entered.  Please correct."_s;
    case kOverflow:
      return u"More than "_s + QString::number(kMaxCriteria) +
             u" search items have been entered.  "_s +
             u"This exceeds the maximum allowable.  Search criteria will be cleared."_s;
  }
  return {};
}

LevelOutcome SearchCriteria::SaveFields(const RowTexts& texts, const RowOperators& operators,
                                        const store::DateDisplay& dates) {
  // Criteria from earlier levels stay. An invalid row cuts back to this size, and nothing appended
  // means kEmpty.
  const size_t at_entry = criteria_.size();
  field_indexes_.clear();
  bool overflow = false;
  const auto append = [&](SearchCriterion criterion) {
    // After the first refusal, `break` stops reading rows; the overflow branch below then clears
    // every level.
    if (criteria_.size() >= static_cast<size_t>(kMaxCriteria)) {
      overflow = true;
      return false;
    }
    criteria_.push_back(std::move(criterion));
    return true;
  };
  const auto invalid = [&](int row) {
    criteria_.resize(at_entry);
    return LevelOutcome{LevelOutcome::kInvalid, row};
  };

  for (int row = 1; row <= store::kFieldCount; ++row) {
    const QString text = texts[static_cast<size_t>(row - 1)].trimmed();
    const store::FieldInfo& info = store::FieldByNumber(row);
    SearchCriterion criterion;
    criterion.field = row;
    // Character rows have no operator. The text is converted and upper-cased once here, so Matches
    // can hand it straight to ContainsUpper.
    if (info.type == 'C') {
      if (text.isEmpty()) continue;
      std::optional<std::string> bytes = store::ToWindows1252(text);
      // No record can hold a character the tables cannot store.
      if (!bytes) return invalid(row);
      std::transform(bytes->begin(), bytes->end(), bytes->begin(), UpperAscii);
      criterion.kind = SearchCriterion::kContains;
      criterion.text = std::move(*bytes);
      if (!append(std::move(criterion))) break;
      continue;
    }

    const bool is_date = info.type == 'D';
    criterion.is_date = is_date;
    const auto empty = [is_date](const QString& part) {
      return is_date ? IsEmptyDate(part) : part.isEmpty();
    };
    // Fills the criterion's value from `part`; false when it does not read.
    const auto read = [&](const QString& part, SearchCriterion& into) {
      if (is_date) {
        const std::optional<QDate> date = dates.Parse(part);
        if (!date) return false;
        // Dates are kept as Julian day numbers and later compared with record.Date as doubles.
        into.date = static_cast<int32_t>(date->toJulianDay());
        return true;
      }
      const std::optional<double> number = ReadPlainNumber(part);
      if (!number) return false;
      into.number = *number;
      return true;
    };

    const Operator op = operators[static_cast<size_t>(row - 1)];
    if (op != Operator::kBetween) {
      // For example, "> 12" becomes "12". An operator character the user deleted does no harm,
      // since only its first occurrence is looked for.
      const QString value = Without(text, OperatorChar(op));
      if (empty(value)) continue;
      if (!read(value, criterion)) return invalid(row);
      // The Operator value is used directly as the Kind, so the two enums' shared values must line
      // up.
      criterion.kind = static_cast<SearchCriterion::Kind>(op);
      if (!append(std::move(criterion))) break;
      continue;
    }

    // Between: both bounds exclusive, stored as "greater than" and "less than".
    const QString both = Without(Without(text, u'<'), u'>');
    const qsizetype and_at = both.indexOf(u"AND"_s);
    const QString lower = (and_at < 0 ? both : both.left(and_at)).trimmed();
    const QString upper = and_at < 0 ? QString() : both.mid(and_at + 3).trimmed();
    if (empty(lower) && empty(upper)) continue;
    // A Between row with only one bound filled in is refused rather than read as a one-sided test.
    if (empty(lower) || empty(upper)) return invalid(row);
    SearchCriterion above = criterion;
    SearchCriterion below = criterion;
    if (!read(lower, above) || !read(upper, below)) return invalid(row);
    above.kind = SearchCriterion::kGreater;
    below.kind = SearchCriterion::kLess;
    // If only the second append fails, the half-saved pair does not matter: the overflow clears
    // everything.
    if (!append(std::move(above)) || !append(std::move(below))) break;
  }

  if (overflow) {
    Clear();
    return {LevelOutcome::kOverflow, 0};
  }
  if (criteria_.size() == at_entry) return {LevelOutcome::kEmpty, 0};
  // The last appended criterion closes this level, so Matches knows where it ends.
  criteria_.back().ends_level = true;
  return {LevelOutcome::kSaved, 0};
}

bool SearchCriteria::NextLevel() {
  // At the limit, level_ stays as it is and false comes back.
  if (level_ >= kMaxLevels) return false;
  ++level_;
  return true;
}

void SearchCriteria::Clear() {
  criteria_.clear();
  field_indexes_.clear();
  level_ = 1;
}

bool SearchCriteria::Matches(const dbase::RecordView& record) const {
  // The cache is keyed on size alone; SaveFields and Clear empty it so that new criteria are
  // resolved again.
  if (field_indexes_.size() != criteria_.size()) {
    field_indexes_.clear();
    for (const SearchCriterion& criterion : criteria_) {
      field_indexes_.push_back(record.FindField(store::FieldByNumber(criterion.field).name));
    }
  }
  bool holds = true;
  for (size_t i = 0; i < criteria_.size(); ++i) {
    const SearchCriterion& criterion = criteria_[i];
    if (holds) {
      const int field = field_indexes_[i];
      // A criterion whose field the record lacks fails, and with it the rest of its level.
      if (field < 0) {
        holds = false;
      } else if (criterion.kind == SearchCriterion::kContains) {
        // Trimming is paid for only when the pattern has a blank at one end; otherwise the stored
        // bytes give the same answer.
        holds = ContainsUpper(
            EdgeBlank(criterion.text) ? record.TrimmedView(field) : record.StoredView(field),
            criterion.text);
      } else {
        const double value = criterion.is_date ? record.Date(field) : record.Number(field);
        const double wanted = criterion.is_date ? criterion.date : criterion.number;
        holds = criterion.kind == SearchCriterion::kEquals    ? value == wanted
                : criterion.kind == SearchCriterion::kGreater ? value > wanted
                                                              : value < wanted;
      }
    }
    // Once a criterion fails, the rest of its level is skipped. At the level's end, a level that
    // held settles the match; otherwise the test starts over for the next level.
    if (criterion.ends_level) {
      if (holds) return true;
      holds = true;
    }
  }
  // Reached when no level held, including when there are no criteria at all.
  return false;
}

QString CriteriaMask(int field, Operator op, QChar date_separator) {
  // Only number and date fields get a pattern; any other type gets an empty string.
  const char type = store::FieldByNumber(field).type;
  if (type == 'N') {
    switch (op) {
      case Operator::kEquals:
        return u"= xxxxxxxxx"_s;
      case Operator::kGreater:
        return u"\\> xxxxxxxxx"_s;
      case Operator::kLess:
        return u"\\< xxxxxxxxx"_s;
      case Operator::kBetween:
        return u"\\> xxxxxxxxx \\A\\N\\D \\< xxxxxxxx"_s;
    }
  }
  if (type == 'D') {
    // Day and month may have one digit, the year needs two at least.
    const QString date = u"00"_s + date_separator + u"00"_s + date_separator + u"9900"_s;
    switch (op) {
      case Operator::kEquals:
        return u"= "_s + date;
      case Operator::kGreater:
        return u"\\> "_s + date;
      case Operator::kLess:
        return u"\\< "_s + date;
      case Operator::kBetween:
        return u"\\> "_s + date + u" \\A\\N\\D \\< "_s + date;
    }
  }
  return {};
}

bool HasOperators(int field) {
  const char type = store::FieldByNumber(field).type;
  return type == 'N' || type == 'D';
}

// A character field has options only when it has a pick list.
bool HasOptions(int field) { return HasOperators(field) || store::FieldByNumber(field).pick_list; }

}  // namespace find
