// dBase key and filter expressions.
//
// Grammar, loosest binding first (operators of one line bind equally, left to right):
//
//   or       := and { .OR. and }
//   and      := not { .AND. not }
//   not      := .NOT. not | relation
//   relation := sum { (= | == | <> | # | != | < | <= | > | >= | $) sum }
//   sum      := product { (+ | -) product }
//   product  := power { (* | /) power }
//   power    := unary { (^ | **) unary }
//   unary    := (+ | -) unary | primary
//   primary  := number | 'text' | "text" | [text] | .T. | .F. | .Y. | .N.
//             | name ( [or { , or }] ) | name | ( or )
//
// As in dBase the sign binds tighter than the power, so -2^2 is 4. Names, functions and
// the dotted words are read without regard to case. Every node is typed while it is built,
// so a well-formed tree cannot meet a type fault while it runs: evaluation never throws and
// clamps whatever the record bytes or numeric arguments hold.

#include "dbase/Expression.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

using Kind = Value::Kind;

// The longest text dBase handles; STR with a length that only shows at run time is sized
// for it.
constexpr int kMaxTextWidth = 254;
// Deep enough for any real key or filter, shallow enough that neither the parser nor the
// evaluator can run a thread's stack out on hostile input.
constexpr int kMaxNesting = 48;
// Caps the node depth that MakeNode computes. Chains such as a+b+c+... are parsed in a loop, not
// by recursion, so kMaxNesting never sees them, yet they build a left-deep tree that the evaluator
// walks recursively.
constexpr int kMaxTreeDepth = 200;

// The operation a node performs. The result type lives in Node::kind, so ops that can yield any
// kind (kField, kLiteral, kIif) appear in several Eval functions.
enum class Op : uint8_t {
  kField,
  kLiteral,
  kNegate,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  kConcat,
  kConcatMoveBlanks,  // text '-'
  kDatePlus,          // date in args[0], days in args[1]
  kDateMinus,
  kDateDifference,
  kCompare,
  kContains,
  kAnd,
  kOr,
  kNot,
  kIif,
  // Functions.
  kUpper,
  kLower,
  kLeft,
  kRight,
  kSubstr,
  kTrim,
  kLtrim,
  kAlltrim,
  kStr,
  kDtos,
  kDtoc,
  kCtod,
  kVal,
  kLen,
  kAt,
  kYear,
  kMonth,
  kDay,
  kInt,
  kAbs,
  kRound,
};

// For text, kEqual is the prefix comparison of CompareText and kExactEqual is full byte equality.
// For the other kinds both mean plain equality.
enum class Relation : uint8_t {
  kEqual,
  kExactEqual,
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual
};

}  // namespace

// One typed node of a compiled expression. kind is the result type, fixed at compile time, and it
// picks the Eval function that reads the node.
struct Expression::Node {
  Op op = Op::kLiteral;
  Kind kind = Kind::kText;
  int width = 0;     // text results: the size dBase gives them; 0 for other kinds
  int position = 0;  // 0-based offset in the expression, for messages
  // Longest path from this node to a leaf, counting itself: 1 for leaves and folded literals.
  int depth = 1;
  // kField
  int offset = 0;
  int field_width = 0;
  // kLiteral, and every node whose arguments are all literals once it is folded
  Value literal;
  // kCompare
  Relation relation = Relation::kEqual;
  // Kind shared by both sides of a comparison. It selects the branch in EvalCompare, since the
  // node's own kind is logical.
  Kind operand_kind = Kind::kText;
  // Owned children; their number and kinds are fixed by the compiler for each op.
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = Expression::Node;

// Names a kind for error messages; the articles make "cannot combine a number with text" read
// right.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kText:
      return "text";
    case Kind::kNumber:
      return "a number";
    case Kind::kDate:
      return "a date";
    case Kind::kLogical:
      return "a logical";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------
// Helpers shared by evaluation and constant folding.

constexpr std::array<char, 256> MakeCaseTable(bool upper) {
  // Each byte maps to itself unless it falls in a cased range. For example, upper maps 'a' (0x61)
  // to 'A' (0x41) and 0xE9 to 0xC9, while 0xF7 and 0xFF map to themselves.
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    int mapped = c;
    // ASCII plus the Windows-1252 accented letters, whose cases lie 0x20 apart; the
    // multiplication and division signs sit among them but have no case.
    if (upper && ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))) {
      mapped = c - 0x20;
    } else if (!upper && ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))) {
      mapped = c + 0x20;
    }
    table[static_cast<size_t>(c)] = static_cast<char>(mapped);
  }
  return table;
}
// Built at compile time and indexed by the byte as unsigned char.
constexpr std::array<char, 256> kToUpper = MakeCaseTable(true);
constexpr std::array<char, 256> kToLower = MakeCaseTable(false);

// ASCII-only folding, used for field names, function names and dotted words, never for text
// values.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Numbers reach places that want a count or a position; NaN and out-of-range values must
// not reach an int conversion.
int ClampToInt(double value, int low, int high) {
  // Written as !(value >= low) so that NaN, for which every comparison is false, also lands on
  // low. For example, NaN gives low, 3.7 gives 3, and -0.5 with low 0 gives 0.
  if (!(value >= low)) return low;
  if (value >= high) return high;
  return static_cast<int>(value);
}

// The day number JulianDay gives for the first day of year 1, computed once on first use; MaxDate
// does the same for the last day of year 9999.
int32_t MinDate() {
  static const int32_t kMin = JulianDay(1, 1, 1);
  return kMin;
}
int32_t MaxDate() {
  static const int32_t kMax = JulianDay(9999, 12, 31);
  return kMax;
}

// Date arithmetic that leaves the calendar dBase can write gives a blank date, as does any
// arithmetic on a blank date.
int32_t AddDays(int32_t date, double days) {
  // Zero or less is a blank date. Days are cut toward zero, so 2.9 adds 2 and -2.9 subtracts 2.
  // The sum is checked as a double before the cast, so it cannot overflow int32_t.
  if (date <= 0 || !std::isfinite(days)) return 0;
  const double result = static_cast<double>(date) + std::trunc(days);
  if (result < MinDate() || result > MaxDate()) return 0;
  return static_cast<int32_t>(result);
}

// Writes exactly `digits` digits, zero-padded, and drops higher digits; buf limits it to 4. For
// example, 7 with 2 digits gives "07".
void AppendDigits(std::string& out, int value, int digits) {
  char buf[4];
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<size_t>(digits));
}

// Always appends 8 bytes, YYYYMMDD, or 8 blanks for a blank date, matching the width 8 that
// CallWidth gives DTOS.
void AppendDtos(std::string& out, int32_t date) {
  if (date <= 0) {
    out.append(8, ' ');
    return;
  }
  int year, month, day;
  CivilDate(date, &year, &month, &day);
  AppendDigits(out, year % 10000, 4);
  AppendDigits(out, month, 2);
  AppendDigits(out, day, 2);
}

// dBase's default date layout: SET DATE AMERICAN with SET CENTURY OFF.
void AppendDtoc(std::string& out, int32_t date) {
  // The blank form keeps the 8-byte width of MM/DD/YY.
  if (date <= 0) {
    out.append("  /  /  ");
    return;
  }
  int year, month, day;
  CivilDate(date, &year, &month, &day);
  AppendDigits(out, month, 2);
  out += '/';
  AppendDigits(out, day, 2);
  out += '/';
  AppendDigits(out, year % 100, 2);
}

// Reads MM/DD/YY or MM/DD/YYYY (any single non-digit between the numbers); two-digit years
// are of the 1900s. Anything else is a blank date, as CTOD gives for text it cannot read.
int32_t ParseAmericanDate(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int numbers[3] = {0, 0, 0};
  int year_digits = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      // Each separator must be exactly one byte that is neither a digit nor a blank. Text that
      // ends before the next group is not a date.
      if (i >= text.size() || (text[i] >= '0' && text[i] <= '9') || text[i] == ' ') return 0;
      ++i;
    }
    int digits = 0;
    // Reads at most 4 digits per group. A fifth digit then fails as a separator after the month or
    // day, or as trailing text after the year.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      numbers[p] = numbers[p] * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    // The month and day groups allow 1 or 2 digits. After the loop, year_digits holds the count of
    // the last group only.
    if (digits == 0 || (p < 2 && digits > 2)) return 0;
    year_digits = digits;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return 0;
  int year = numbers[2];
  // A two-digit year such as 87 becomes 1987; three or four digits are taken as written.
  if (year_digits <= 2) year += 1900;
  // Checks the month and day against the year, so a day past the month's end gives a blank date.
  if (!IsValidDate(year, numbers[0], numbers[1])) return 0;
  return JulianDay(year, numbers[0], numbers[1]);
}

// VAL: the number at the start of the text (after blanks), 0 when there is none.
double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign is read apart and applied at the end, so from_chars sees only unsigned digits from
  // start.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
  // from_chars fails on values too large for a double; VAL then gives 0.
  if (ec != std::errc()) return 0;
  return negative ? -value : value;
}

// A field that ParseNumber rejects counts as 0.
double FieldNumber(std::string_view raw) {
  double value = 0;
  return ParseNumber(raw, &value) ? value : 0;
}

// A field that DtosToDate rejects counts as a blank date, 0.
int32_t FieldDate(std::string_view raw) {
  int32_t date = 0;
  return DtosToDate(raw, &date) ? date : 0;
}

bool FieldLogical(std::string_view raw) {
  const char c = raw.empty() ? ' ' : raw[0];
  // Only T, t, Y or y is true; blank, empty or any other byte is false.
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

void AppendStr(std::string& out, double value, int width, int decimals) {
  // Decimals that cannot fit beside "0." are given up by FormatNumber anyway; capping them
  // here saves it the rounds.
  decimals = std::min(decimals, std::max(0, width - 2));
  std::optional<std::string> text;
  // Infinity from a division by zero and NaN skip FormatNumber. Those values, and any that
  // FormatNumber cannot fit, fill the whole width with asterisks.
  if (std::isfinite(value)) text = FormatNumber(value, width, decimals);
  if (text) {
    out += *text;
  } else {
    out.append(static_cast<size_t>(width), '*');
  }
}

// Rounds through RoundToText's decimal text and parses it back, so the result follows decimal
// rounding, not binary. With negative decimals the value is scaled down first: 1234 with -2 gives
// scale 100, 12.34 rounds to 12, and the result is 1200.
double RoundNumber(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  double result = 0;
  if (decimals >= 0) {
    ParseNumber(RoundToText(value, decimals), &result);
    return result;
  }
  const double scale = std::pow(10.0, -decimals);
  ParseNumber(RoundToText(value / scale, 0), &result);
  return result * scale;
}

// String relations with SET EXACT OFF: the right operand decides how many bytes count, so
// "Smith" = "Sm" holds while "Sm" = "Smith" does not.
int CompareText(std::string_view left, std::string_view right) {
  const size_t n = std::min(left.size(), right.size());
  if (n > 0) {
    const int c = std::memcmp(left.data(), right.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // With a common prefix equal, only a left side shorter than the right ranks lower. "Sm" against
  // "Smith" gives -1. An empty right side makes every left side equal to it.
  return left.size() >= right.size() ? 0 : -1;
}

// Turns the sign of a three-way order into the relation's truth; text exact equality is settled
// before this is reached.
bool ApplyRelation(Relation relation, int order) {
  switch (relation) {
    case Relation::kEqual:
    case Relation::kExactEqual:
      return order == 0;
    case Relation::kNotEqual:
      return order != 0;
    case Relation::kLess:
      return order < 0;
    case Relation::kLessEqual:
      return order <= 0;
    case Relation::kGreater:
      return order > 0;
    case Relation::kGreaterEqual:
      return order >= 0;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Evaluation. Each node kind has its own entry point, so the typed tree is walked without
// building a Value per node; text is appended into one growing string.

// Scratch strings for text operands that are neither a field nor a literal (comparison
// sides, VAL and LEN arguments). One per nesting level and thread, kept between records so
// bulk index builds do not allocate for them. A deque keeps outer leases' strings in place
// while inner ones are added.
class ScratchLease {
 public:
  // Takes the next slot in this thread's pool and grows the pool only when nesting goes deeper
  // than before. clear() keeps the string's capacity for reuse.
  ScratchLease() : index_(pool_used_++) {
    if (pool_.size() <= index_) pool_.emplace_back();
    string_ = &pool_[index_];
    string_->clear();
  }
  // Returns the top slot, so leases must end in the reverse order they began, which stack objects
  // inside the evaluators guarantee.
  ~ScratchLease() { --pool_used_; }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  std::string& get() { return *string_; }

 private:
  // Per thread, so expressions evaluated on different threads never share scratch strings.
  static thread_local std::deque<std::string> pool_;
  static thread_local size_t pool_used_;
  size_t index_;
  std::string* string_;
};
thread_local std::deque<std::string> ScratchLease::pool_;
thread_local size_t ScratchLease::pool_used_ = 0;

// The four evaluators call one another through ops that change kind, such as VAL (text inside a
// number) or a comparison inside IIF.
void AppendText(const Node& node, const char* record, std::string& out);
double EvalNumber(const Node& node, const char* record);
int32_t EvalDate(const Node& node, const char* record);
bool EvalLogical(const Node& node, const char* record);

// Reads the record with no bounds check, so the buffer must hold every field the expression names.
std::string_view FieldBytes(const Node& node, const char* record) {
  return {record + node.offset, static_cast<size_t>(node.field_width)};
}

// Fields and literals come back as views with no copy. Any other node is built into the lease, and
// the view lasts only while that lease lives untouched.
std::string_view TextOf(const Node& node, const char* record, ScratchLease& scratch) {
  if (node.op == Op::kField) return FieldBytes(node, record);
  if (node.op == Op::kLiteral) return node.literal.text;
  AppendText(node, record, scratch.get());
  return scratch.get();
}

// Appends this node's text after whatever out already holds. start marks where it begins, so
// trimming, cutting and case changes touch only this node's part and leave text from an enclosing
// concatenation alone.
void AppendText(const Node& node, const char* record, std::string& out) {
  const size_t start = out.size();
  const auto& a = node.args;
  switch (node.op) {
    case Op::kField:
      out.append(record + node.offset, static_cast<size_t>(node.field_width));
      return;
    case Op::kLiteral:
      out += node.literal.text;
      return;
    case Op::kConcat:
      AppendText(*a[0], record, out);
      AppendText(*a[1], record, out);
      return;
    case Op::kConcatMoveBlanks: {
      AppendText(*a[0], record, out);
      size_t end = out.size();
      while (end > start && out[end - 1] == ' ') --end;
      const size_t blanks = out.size() - end;
      out.resize(end);
      AppendText(*a[1], record, out);
      out.append(blanks, ' ');
      return;
    }
    case Op::kIif:
      // Only the chosen branch is evaluated.
      AppendText(EvalLogical(*a[0], record) ? *a[1] : *a[2], record, out);
      return;
    case Op::kUpper:
    case Op::kLower: {
      AppendText(*a[0], record, out);
      // The byte is cast to unsigned char because char may be signed, and bytes from 0x80 would
      // give negative indexes.
      const auto& table = node.op == Op::kUpper ? kToUpper : kToLower;
      for (size_t i = start; i < out.size(); ++i) {
        out[i] = table[static_cast<unsigned char>(out[i])];
      }
      return;
    }
    case Op::kLeft:
    case Op::kRight: {
      AppendText(*a[0], record, out);
      const int length = static_cast<int>(out.size() - start);
      // The count is clamped to 0..length. With "abcdef", LEFT(,2) keeps "ab" and RIGHT(,2) erases
      // 4 bytes to keep "ef"; a negative count gives "" and an oversized one the whole text.
      const int keep = ClampToInt(EvalNumber(*a[1], record), 0, length);
      if (node.op == Op::kLeft) {
        out.resize(start + static_cast<size_t>(keep));
      } else {
        out.erase(start, static_cast<size_t>(length - keep));
      }
      return;
    }
    case Op::kSubstr: {
      AppendText(*a[0], record, out);
      const int length = static_cast<int>(out.size() - start);
      // The start is clamped to 1..length+1, then made 0-based. For "abcdef" with 3 and 2: from 2,
      // available 4, keep 2, giving "cd". A start of 0 or less acts as 1; a start past the end
      // gives "".
      const int from = ClampToInt(EvalNumber(*a[1], record), 1, length + 1) - 1;
      const int available = length - from;
      const int keep =
          a.size() > 2 ? ClampToInt(EvalNumber(*a[2], record), 0, available) : available;
      out.erase(start, static_cast<size_t>(from));
      out.resize(start + static_cast<size_t>(keep));
      return;
    }
    case Op::kTrim:
    case Op::kLtrim:
    case Op::kAlltrim: {
      AppendText(*a[0], record, out);
      // TRIM and ALLTRIM cut trailing blanks; LTRIM and ALLTRIM cut leading ones. Only the space
      // byte counts as a blank.
      if (node.op != Op::kLtrim) {
        size_t end = out.size();
        while (end > start && out[end - 1] == ' ') --end;
        out.resize(end);
      }
      if (node.op != Op::kTrim) {
        size_t first = start;
        while (first < out.size() && out[first] == ' ') ++first;
        out.erase(start, first - start);
      }
      return;
    }
    case Op::kStr: {
      const double value = EvalNumber(*a[0], record);
      // Width defaults to 10 and is clamped to 1..254. Decimals default to 0.
      const int width = a.size() > 1 ? ClampToInt(EvalNumber(*a[1], record), 1, kMaxTextWidth) : 10;
      const int decimals =
          a.size() > 2 ? ClampToInt(EvalNumber(*a[2], record), 0, kMaxTextWidth) : 0;
      AppendStr(out, value, width, decimals);
      return;
    }
    case Op::kDtos:
      AppendDtos(out, EvalDate(*a[0], record));
      return;
    case Op::kDtoc:
      AppendDtoc(out, EvalDate(*a[0], record));
      return;
    default:
      return;  // not a text node; the compiler never builds one here
  }
}

double EvalNumber(const Node& node, const char* record) {
  const auto& a = node.args;
  switch (node.op) {
    case Op::kField:
      return FieldNumber(FieldBytes(node, record));
    case Op::kLiteral:
      return node.literal.number;
    case Op::kNegate:
      return -EvalNumber(*a[0], record);
    case Op::kAdd:
      return EvalNumber(*a[0], record) + EvalNumber(*a[1], record);
    case Op::kSubtract:
      return EvalNumber(*a[0], record) - EvalNumber(*a[1], record);
    case Op::kMultiply:
      return EvalNumber(*a[0], record) * EvalNumber(*a[1], record);
    case Op::kDivide: {
      const double dividend = EvalNumber(*a[0], record);
      const double divisor = EvalNumber(*a[1], record);
      // dBase shows a division by zero as an overflow; infinity makes STR print the
      // asterisks it uses for that.
      if (divisor == 0) {
        // 0/0 gives 0 rather than NaN, while any other dividend gives infinity with its sign; -5/0
        // is minus infinity.
        return dividend == 0 ? 0 : std::copysign(std::numeric_limits<double>::infinity(), dividend);
      }
      return dividend / divisor;
    }
    case Op::kPower:
      // std::pow can give NaN, as for (-8)^0.5; comparisons then treat it as unordered.
      return std::pow(EvalNumber(*a[0], record), EvalNumber(*a[1], record));
    case Op::kDateDifference:
      // The subtraction is done in double.
      return static_cast<double>(EvalDate(*a[0], record)) - EvalDate(*a[1], record);
    case Op::kIif:
      return EvalNumber(EvalLogical(*a[0], record) ? *a[1] : *a[2], record);
    case Op::kVal: {
      ScratchLease scratch;
      return LeadingNumber(TextOf(*a[0], record, scratch));
    }
    case Op::kLen: {
      ScratchLease scratch;
      // Counts bytes, including a field's trailing blanks.
      return static_cast<double>(TextOf(*a[0], record, scratch).size());
    }
    case Op::kAt: {
      ScratchLease needle_scratch;
      ScratchLease haystack_scratch;
      const std::string_view needle = TextOf(*a[0], record, needle_scratch);
      const std::string_view haystack = TextOf(*a[1], record, haystack_scratch);
      if (needle.empty()) return 0;
      const size_t found = haystack.find(needle);
      // 1-based position of the first match, or 0; AT("cd","abcdef") is 3. An empty needle gives
      // 0.
      return found == std::string_view::npos ? 0 : static_cast<double>(found + 1);
    }
    case Op::kYear:
    case Op::kMonth:
    case Op::kDay: {
      const int32_t date = EvalDate(*a[0], record);
      // A blank date gives 0 for YEAR, MONTH and DAY alike.
      if (date <= 0) return 0;
      int year, month, day;
      CivilDate(date, &year, &month, &day);
      return node.op == Op::kYear ? year : node.op == Op::kMonth ? month : day;
    }
    case Op::kInt:
      // Cuts toward zero: -2.7 gives -2.
      return std::trunc(EvalNumber(*a[0], record));
    case Op::kAbs:
      return std::fabs(EvalNumber(*a[0], record));
    case Op::kRound:
      // The decimals argument is clamped to -15..15 before rounding.
      return RoundNumber(EvalNumber(*a[0], record), ClampToInt(EvalNumber(*a[1], record), -15, 15));
    default:
      return 0;
  }
}

int32_t EvalDate(const Node& node, const char* record) {
  const auto& a = node.args;
  switch (node.op) {
    case Op::kField:
      return FieldDate(FieldBytes(node, record));
    case Op::kLiteral:
      return node.literal.date;
    case Op::kDatePlus:
      return AddDays(EvalDate(*a[0], record), EvalNumber(*a[1], record));
    case Op::kDateMinus:
      return AddDays(EvalDate(*a[0], record), -EvalNumber(*a[1], record));
    case Op::kIif:
      return EvalDate(EvalLogical(*a[0], record) ? *a[1] : *a[2], record);
    case Op::kCtod: {
      ScratchLease scratch;
      return ParseAmericanDate(TextOf(*a[0], record, scratch));
    }
    default:
      return 0;
  }
}

bool EvalCompare(const Node& node, const char* record) {
  const Node& left = *node.args[0];
  const Node& right = *node.args[1];
  int order = 0;
  switch (node.operand_kind) {
    case Kind::kText: {
      ScratchLease left_scratch;
      ScratchLease right_scratch;
      const std::string_view l = TextOf(left, record, left_scratch);
      const std::string_view r = TextOf(right, record, right_scratch);
      // == compares every byte, trailing blanks included, with no prefix rule.
      if (node.relation == Relation::kExactEqual) return l == r;
      order = CompareText(l, r);
      break;
    }
    case Kind::kNumber: {
      const double l = EvalNumber(left, record);
      const double r = EvalNumber(right, record);
      // NaN (from an overflowed calculation) equals nothing and orders with nothing.
      if (std::isnan(l) || std::isnan(r)) return node.relation == Relation::kNotEqual;
      // Builds -1, 0 or 1 from two comparisons, with no subtraction that could overflow or lose
      // precision.
      order = (l > r) - (l < r);
      break;
    }
    case Kind::kDate: {
      const int32_t l = EvalDate(left, record);
      const int32_t r = EvalDate(right, record);
      order = (l > r) - (l < r);
      break;
    }
    case Kind::kLogical: {
      const bool l = EvalLogical(left, record);
      const bool r = EvalLogical(right, record);
      // .F. orders below .T.
      order = static_cast<int>(l) - static_cast<int>(r);
      break;
    }
  }
  return ApplyRelation(node.relation, order);
}

bool EvalLogical(const Node& node, const char* record) {
  const auto& a = node.args;
  switch (node.op) {
    case Op::kField:
      return FieldLogical(FieldBytes(node, record));
    case Op::kLiteral:
      return node.literal.logical;
    case Op::kAnd:
      // && and || stop early, so the right operand is not evaluated once the left decides.
      return EvalLogical(*a[0], record) && EvalLogical(*a[1], record);
    case Op::kOr:
      return EvalLogical(*a[0], record) || EvalLogical(*a[1], record);
    case Op::kNot:
      return !EvalLogical(*a[0], record);
    case Op::kCompare:
      return EvalCompare(node, record);
    case Op::kContains: {
      ScratchLease needle_scratch;
      ScratchLease haystack_scratch;
      const std::string_view needle = TextOf(*a[0], record, needle_scratch);
      const std::string_view haystack = TextOf(*a[1], record, haystack_scratch);
      // The left operand is searched for in the right: "ab" $ "cabd" is true, and an empty left
      // side is never contained.
      return !needle.empty() && haystack.find(needle) != std::string_view::npos;
    }
    case Op::kIif:
      return EvalLogical(EvalLogical(*a[0], record) ? *a[1] : *a[2], record);
    default:
      return false;
  }
}

// Boxes the result in a Value by kind. Fold calls this with a null record, which works because a
// node whose arguments are all literals never reaches FieldBytes.
Value EvaluateNode(const Node& node, const char* record) {
  switch (node.kind) {
    case Kind::kText: {
      Value value;
      // width is the compile-time size estimate, reserved to spare regrowth; the real text may be
      // shorter.
      value.text.reserve(static_cast<size_t>(node.width));
      AppendText(node, record, value.text);
      return value;
    }
    case Kind::kNumber:
      return Value::Number(EvalNumber(node, record));
    case Kind::kDate:
      return Value::Date(EvalDate(node, record));
    case Kind::kLogical:
      return Value::Logical(EvalLogical(node, record));
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Lexer.

enum class Tok : uint8_t {
  kEnd,
  kNumber,
  kString,
  kName,
  kTrue,
  kFalse,
  kOpen,
  kClose,
  kComma,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPower,
  kRelation,
  kDollar,
  kAnd,
  kOr,
  kNot,
};

// number is set only for kNumber, and relation only for kRelation.
struct Token {
  Tok type = Tok::kEnd;
  int position = 0;
  std::string_view text;  // as written, for names and messages; contents for strings
  double number = 0;
  Relation relation = Relation::kEqual;
};

// A row of the function table. arg_kinds is indexed by argument position up to max_args, which
// never exceeds 3.
struct FunctionInfo {
  const char* name;
  Op op;
  int min_args;
  int max_args;
  Kind result;
  Kind arg_kinds[3];
};

// IIF is missing: its branches may be of any kind and get their own check.
constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Op::kUpper, 1, 1, Kind::kText, {Kind::kText}},
    {"LOWER", Op::kLower, 1, 1, Kind::kText, {Kind::kText}},
    {"LEFT", Op::kLeft, 2, 2, Kind::kText, {Kind::kText, Kind::kNumber}},
    {"RIGHT", Op::kRight, 2, 2, Kind::kText, {Kind::kText, Kind::kNumber}},
    {"SUBSTR", Op::kSubstr, 2, 3, Kind::kText, {Kind::kText, Kind::kNumber, Kind::kNumber}},
    {"TRIM", Op::kTrim, 1, 1, Kind::kText, {Kind::kText}},
    {"RTRIM", Op::kTrim, 1, 1, Kind::kText, {Kind::kText}},
    {"LTRIM", Op::kLtrim, 1, 1, Kind::kText, {Kind::kText}},
    {"ALLTRIM", Op::kAlltrim, 1, 1, Kind::kText, {Kind::kText}},
    {"STR", Op::kStr, 1, 3, Kind::kText, {Kind::kNumber, Kind::kNumber, Kind::kNumber}},
    {"DTOS", Op::kDtos, 1, 1, Kind::kText, {Kind::kDate}},
    {"DTOC", Op::kDtoc, 1, 1, Kind::kText, {Kind::kDate}},
    {"CTOD", Op::kCtod, 1, 1, Kind::kDate, {Kind::kText}},
    {"VAL", Op::kVal, 1, 1, Kind::kNumber, {Kind::kText}},
    {"LEN", Op::kLen, 1, 1, Kind::kNumber, {Kind::kText}},
    {"AT", Op::kAt, 2, 2, Kind::kNumber, {Kind::kText, Kind::kText}},
    {"YEAR", Op::kYear, 1, 1, Kind::kNumber, {Kind::kDate}},
    {"MONTH", Op::kMonth, 1, 1, Kind::kNumber, {Kind::kDate}},
    {"DAY", Op::kDay, 1, 1, Kind::kNumber, {Kind::kDate}},
    {"INT", Op::kInt, 1, 1, Kind::kNumber, {Kind::kNumber}},
    {"ABS", Op::kAbs, 1, 1, Kind::kNumber, {Kind::kNumber}},
    {"ROUND", Op::kRound, 2, 2, Kind::kNumber, {Kind::kNumber, Kind::kNumber}},
};

// Names start with an ASCII letter or underscore; digits may follow.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Turns text into a typed tree in one pass. Run tokenizes the whole text, then a recursive-descent
// parser reads it with one token of lookahead. Each node is type-checked as it is built and folded
// by Finish, so errors surface at compile time with the position of the offending token.
class Compiler {
 public:
  Compiler(std::string_view text, const std::vector<FieldDef>& fields)
      : text_(text), fields_(fields) {}

  std::unique_ptr<Node> Run() {
    Tokenize();
    // tokens_ always ends with kEnd, so front() exists even for blank text.
    if (tokens_.front().type == Tok::kEnd) Fail(0, "the expression is empty");
    auto root = ParseOr();
    // Text left after a complete expression is rejected; for example, "a b" reports 'b'.
    if (Peek().type != Tok::kEnd) Fail(Peek().position, "unexpected " + Describe(Peek()));
    return root;
  }

 private:
  // Positions are 0-based inside and reported 1-based. Every call throws DatabaseError of kind
  // kBadArgument.
  [[noreturn]] void Fail(int position, const std::string& fault) const {
    // The message ends up in a dialog and in what(), where a NUL would cut it short; control
    // bytes are shown one for one so that the position still counts right.
    std::string quoted(text_);
    for (char& c : quoted) {
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    throw DatabaseError("Invalid expression \"" + quoted + "\" at position " +
                            std::to_string(position + 1) + ": " + fault,
                        ErrorKind::kBadArgument);
  }

  std::string Describe(const Token& token) const {
    if (token.type == Tok::kEnd) return "end of expression";
    // Quote what was written, from the token's first character to the next blank at most.
    std::string_view written = text_.substr(static_cast<size_t>(token.position));
    if (token.type == Tok::kString) {
      // A string token's text omits its delimiters, so 2 is added to quote both.
      written = written.substr(0, token.text.size() + 2);
    } else if (!token.text.empty()) {
      written = written.substr(0, token.text.size());
    } else {
      written = written.substr(0, 1);
    }
    return "'" + std::string(written) + "'";
  }

  // -------------------------------------------------------------------------------------
  void Tokenize() {
    size_t i = 0;
    const size_t n = text_.size();
    while (true) {
      while (i < n &&
             (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r' || text_[i] == '\n')) {
        ++i;
      }
      Token token;
      token.position = static_cast<int>(i);
      if (i >= n) {
        tokens_.push_back(token);
        return;
      }
      const char c = text_[i];
      const char next = i + 1 < n ? text_[i + 1] : '\0';
      if (IsDigit(c) || (c == '.' && IsDigit(next))) {
        size_t end = i;
        while (end < n && IsDigit(text_[end])) ++end;
        // "5." is a number, but in "5.AND.x" the dot opens the operator.
        if (end < n && text_[end] == '.' && !(end + 1 < n && IsNameStart(text_[end + 1]))) {
          ++end;
          while (end < n && IsDigit(text_[end])) ++end;
        }
        token.type = Tok::kNumber;
        token.text = text_.substr(i, end - i);
        const auto [ptr, ec] = std::from_chars(text_.data() + i, text_.data() + end, token.number,
                                               std::chars_format::fixed);
        // Rejects a digit run too large for a double, and any parse that stops short of end.
        if (ec != std::errc() || ptr != text_.data() + end || !std::isfinite(token.number)) {
          Fail(token.position, "the number " + std::string(token.text) + " is out of range");
        }
        i = end;
      } else if (c == '\'' || c == '"' || c == '[') {
        const char close = c == '[' ? ']' : c;
        // There is no escape: the text closes at the first matching delimiter, which for '[' is
        // ']'.
        const size_t end = text_.find(close, i + 1);
        if (end == std::string_view::npos) Fail(token.position, "the text is not closed");
        token.type = Tok::kString;
        token.text = text_.substr(i + 1, end - i - 1);
        i = end + 1;
      } else if (IsNameStart(c)) {
        size_t end = i;
        while (end < n && IsNameChar(text_[end])) ++end;
        token.type = Tok::kName;
        token.text = text_.substr(i, end - i);
        i = end;
      } else if (c == '.') {
        size_t end = i + 1;
        while (end < n && IsNameStart(text_[end])) ++end;
        // Only letters may sit between the dots, and a closing dot is required; ".." and ".x" both
        // fail.
        if (end >= n || text_[end] != '.' || end == i + 1) {
          Fail(token.position, "unexpected '.'");
        }
        const std::string_view word = text_.substr(i + 1, end - i - 1);
        token.text = text_.substr(i, end - i + 1);
        // The word is matched without case: .T. and .Y. are true, .F. and .N. false.
        if (EqualsNoCase(word, "T") || EqualsNoCase(word, "Y")) {
          token.type = Tok::kTrue;
        } else if (EqualsNoCase(word, "F") || EqualsNoCase(word, "N")) {
          token.type = Tok::kFalse;
        } else if (EqualsNoCase(word, "AND")) {
          token.type = Tok::kAnd;
        } else if (EqualsNoCase(word, "OR")) {
          token.type = Tok::kOr;
        } else if (EqualsNoCase(word, "NOT")) {
          token.type = Tok::kNot;
        } else {
          Fail(token.position, "unknown operator " + std::string(token.text));
        }
        i = end + 1;
      } else {
        size_t length = 1;
        // Sets a relation token and how many characters it takes.
        auto relation = [&](Relation r, size_t len) {
          token.type = Tok::kRelation;
          token.relation = r;
          length = len;
        };
        switch (c) {
          case '(':
            token.type = Tok::kOpen;
            break;
          case ')':
            token.type = Tok::kClose;
            break;
          case ',':
            token.type = Tok::kComma;
            break;
          case '+':
            token.type = Tok::kPlus;
            break;
          case '-':
            token.type = Tok::kMinus;
            break;
          case '/':
            token.type = Tok::kSlash;
            break;
          case '^':
            token.type = Tok::kPower;
            break;
          case '$':
            token.type = Tok::kDollar;
            break;
          case '#':
            relation(Relation::kNotEqual, 1);
            break;
          case '*':
            // "**" is the same power operator as '^'.
            token.type = next == '*' ? Tok::kPower : Tok::kStar;
            length = next == '*' ? 2 : 1;
            break;
          case '=':
            next == '=' ? relation(Relation::kExactEqual, 2) : relation(Relation::kEqual, 1);
            break;
          case '<':
            if (next == '>') {
              relation(Relation::kNotEqual, 2);
            } else if (next == '=') {
              relation(Relation::kLessEqual, 2);
            } else {
              relation(Relation::kLess, 1);
            }
            break;
          case '>':
            next == '=' ? relation(Relation::kGreaterEqual, 2) : relation(Relation::kGreater, 1);
            break;
          case '!':
            if (next != '=') Fail(token.position, "unexpected '!'");
            relation(Relation::kNotEqual, 2);
            break;
          // Printable ASCII is quoted as is; any other byte is shown by its code, so the message
          // never carries a raw control or high byte.
          default: {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7F)
              Fail(token.position, "unexpected '" + std::string(1, c) + "'");
            Fail(token.position, "unexpected character code " + std::to_string(u));
          }
        }
        // The text spans the whole operator, as FailOperands quotes it.
        token.text = text_.substr(i, length);
        i += length;
      }
      tokens_.push_back(token);
    }
  }

  // -------------------------------------------------------------------------------------
  const Token& Peek() const { return tokens_[next_]; }
  // Never moves past kEnd, so Peek stays valid. tokens_ no longer grows once parsing starts, so
  // the returned references stay valid.
  const Token& Take() {
    const Token& token = tokens_[next_];
    if (token.type != Tok::kEnd) ++next_;
    return token;
  }

  void Expect(Tok type, const char* what) {
    if (Peek().type != type)
      Fail(Peek().position, std::string("expected ") + what + ", found " + Describe(Peek()));
    Take();
  }

  // Guards the places where the parser recurses (brackets, signs, .NOT., arguments).
  class Nest {
   public:
    // Counts recursion through brackets, signs, .NOT. and calls. The destructor undoes the count
    // when the parse returns or throws past it.
    Nest(Compiler& compiler, int position) : compiler_(compiler) {
      if (++compiler_.nesting_ > kMaxNesting) {
        compiler_.Fail(position, "the expression is nested too deeply");
      }
    }
    ~Nest() { --compiler_.nesting_; }

   private:
    Compiler& compiler_;
  };

  // depth is one more than the deepest argument and is checked before the arguments are moved in.
  std::unique_ptr<Node> MakeNode(Op op, Kind kind, int position,
                                 std::vector<std::unique_ptr<Node>> args) {
    auto node = std::make_unique<Node>();
    node->op = op;
    node->kind = kind;
    node->position = position;
    for (const auto& arg : args) node->depth = std::max(node->depth, arg->depth + 1);
    if (node->depth > kMaxTreeDepth) Fail(position, "the expression is too long");
    node->args = std::move(args);
    return node;
  }

  // Computes once what would otherwise be worked out for every record.
  static void Fold(Node& node) {
    if (node.op == Op::kLiteral || node.args.empty()) return;
    for (const auto& arg : node.args) {
      if (arg->op != Op::kLiteral) return;
    }
    node.literal = EvaluateNode(node, nullptr);
    node.op = Op::kLiteral;
    node.args.clear();
    node.depth = 1;
  }

  // The token gives the node's position for later messages.
  std::unique_ptr<Node> Binary(Op op, Kind kind, const Token& token, std::unique_ptr<Node> left,
                               std::unique_ptr<Node> right) {
    std::vector<std::unique_ptr<Node>> args;
    args.push_back(std::move(left));
    args.push_back(std::move(right));
    return MakeNode(op, kind, token.position, std::move(args));
  }

  [[noreturn]] void FailOperands(const Token& token, const Node& left, const Node& right) const {
    Fail(token.position, "'" + std::string(token.text) + "' cannot combine " + KindName(left.kind) +
                             " with " + KindName(right.kind));
  }

  std::unique_ptr<Node> ParseOr() {
    auto left = ParseAnd();
    // The loop makes operators of one level associate left: a .OR. b .OR. c is (a .OR. b) .OR. c.
    while (Peek().type == Tok::kOr) {
      const Token& token = Take();
      auto right = ParseAnd();
      CheckLogical(token, *left, *right);
      left = Finish(Binary(Op::kOr, Kind::kLogical, token, std::move(left), std::move(right)));
    }
    return left;
  }

  std::unique_ptr<Node> ParseAnd() {
    auto left = ParseNot();
    while (Peek().type == Tok::kAnd) {
      const Token& token = Take();
      auto right = ParseNot();
      CheckLogical(token, *left, *right);
      left = Finish(Binary(Op::kAnd, Kind::kLogical, token, std::move(left), std::move(right)));
    }
    return left;
  }

  // Both sides of .AND. and .OR. must be logical.
  void CheckLogical(const Token& token, const Node& left, const Node& right) const {
    if (left.kind != Kind::kLogical || right.kind != Kind::kLogical) {
      FailOperands(token, left, right);
    }
  }

  std::unique_ptr<Node> ParseNot() {
    if (Peek().type != Tok::kNot) return ParseRelation();
    const Token& token = Take();
    Nest nest(*this, token.position);
    // Recursion takes repeated .NOT.s; Nest bounds them.
    auto operand = ParseNot();
    if (operand->kind != Kind::kLogical) {
      Fail(token.position, ".NOT. needs a logical, not " + std::string(KindName(operand->kind)));
    }
    std::vector<std::unique_ptr<Node>> args;
    args.push_back(std::move(operand));
    return Finish(MakeNode(Op::kNot, Kind::kLogical, token.position, std::move(args)));
  }

  std::unique_ptr<Node> ParseRelation() {
    auto left = ParseSum();
    while (Peek().type == Tok::kRelation || Peek().type == Tok::kDollar) {
      const Token& token = Take();
      auto right = ParseSum();
      // Both sides must be the same kind; $ also requires text.
      if (left->kind != right->kind) FailOperands(token, *left, *right);
      if (token.type == Tok::kDollar) {
        if (left->kind != Kind::kText) FailOperands(token, *left, *right);
        left = Binary(Op::kContains, Kind::kLogical, token, std::move(left), std::move(right));
      } else {
        const Kind operand_kind = left->kind;
        left = Binary(Op::kCompare, Kind::kLogical, token, std::move(left), std::move(right));
        // relation and operand_kind are set before Finish, because folding evaluates the node and
        // would otherwise compare with the defaults.
        left->relation = token.relation;
        left->operand_kind = operand_kind;
      }
      // Relations chain left to right, so a = b = c compares the logical result of a = b with c.
      left = Finish(std::move(left));
    }
    return left;
  }

  std::unique_ptr<Node> ParseSum() {
    auto left = ParseProduct();
    while (Peek().type == Tok::kPlus || Peek().type == Tok::kMinus) {
      const Token& token = Take();
      const bool plus = token.type == Tok::kPlus;
      auto right = ParseProduct();
      const Kind l = left->kind;
      const Kind r = right->kind;
      if (l == Kind::kText && r == Kind::kText) {
        // A concatenation's width is the sum of its sides; a field of width 10 plus 'ab' gives 12.
        const int width = left->width + right->width;
        left = Binary(plus ? Op::kConcat : Op::kConcatMoveBlanks, Kind::kText, token,
                      std::move(left), std::move(right));
        left->width = width;
      } else if (l == Kind::kNumber && r == Kind::kNumber) {
        left = Binary(plus ? Op::kAdd : Op::kSubtract, Kind::kNumber, token, std::move(left),
                      std::move(right));
      } else if (l == Kind::kDate && r == Kind::kNumber) {
        left = Binary(plus ? Op::kDatePlus : Op::kDateMinus, Kind::kDate, token, std::move(left),
                      std::move(right));
      } else if (plus && l == Kind::kNumber && r == Kind::kDate) {
        // The operands are swapped so the date stays in args[0], where kDatePlus reads it.
        left = Binary(Op::kDatePlus, Kind::kDate, token, std::move(right), std::move(left));
      } else if (!plus && l == Kind::kDate && r == Kind::kDate) {
        // The difference of two dates is a number of days.
        left = Binary(Op::kDateDifference, Kind::kNumber, token, std::move(left), std::move(right));
      } else {
        FailOperands(token, *left, *right);
      }
      left = Finish(std::move(left));
    }
    return left;
  }

  std::unique_ptr<Node> ParseProduct() {
    auto left = ParsePower();
    while (Peek().type == Tok::kStar || Peek().type == Tok::kSlash) {
      const Token& token = Take();
      auto right = ParsePower();
      if (left->kind != Kind::kNumber || right->kind != Kind::kNumber) {
        FailOperands(token, *left, *right);
      }
      left = Finish(Binary(token.type == Tok::kStar ? Op::kMultiply : Op::kDivide, Kind::kNumber,
                           token, std::move(left), std::move(right)));
    }
    return left;
  }

  std::unique_ptr<Node> ParsePower() {
    auto left = ParseUnary();
    // Also left-associative: 2^3^2 is (2^3)^2, 64.
    while (Peek().type == Tok::kPower) {
      const Token& token = Take();
      auto right = ParseUnary();
      if (left->kind != Kind::kNumber || right->kind != Kind::kNumber) {
        FailOperands(token, *left, *right);
      }
      left = Finish(Binary(Op::kPower, Kind::kNumber, token, std::move(left), std::move(right)));
    }
    return left;
  }

  std::unique_ptr<Node> ParseUnary() {
    if (Peek().type != Tok::kPlus && Peek().type != Tok::kMinus) return ParsePrimary();
    const Token& token = Take();
    Nest nest(*this, token.position);
    auto operand = ParseUnary();
    if (operand->kind != Kind::kNumber) {
      Fail(token.position, "a sign needs a number, not " + std::string(KindName(operand->kind)));
    }
    // A plus sign adds no node; a minus adds kNegate. For example, --3 folds back to 3.
    if (token.type == Tok::kPlus) return operand;
    std::vector<std::unique_ptr<Node>> args;
    args.push_back(std::move(operand));
    return Finish(MakeNode(Op::kNegate, Kind::kNumber, token.position, std::move(args)));
  }

  std::unique_ptr<Node> ParsePrimary() {
    // Take keeps returning kEnd at the end, so a missing operand reaches the default case as
    // "unexpected end of expression".
    const Token& token = Take();
    switch (token.type) {
      case Tok::kNumber: {
        auto node = MakeNode(Op::kLiteral, Kind::kNumber, token.position, {});
        node->literal = Value::Number(token.number);
        return node;
      }
      case Tok::kString: {
        auto node = MakeNode(Op::kLiteral, Kind::kText, token.position, {});
        node->literal = Value::Text(std::string(token.text));
        node->width = static_cast<int>(token.text.size());
        return node;
      }
      case Tok::kTrue:
      case Tok::kFalse: {
        auto node = MakeNode(Op::kLiteral, Kind::kLogical, token.position, {});
        node->literal = Value::Logical(token.type == Tok::kTrue);
        return node;
      }
      case Tok::kOpen: {
        // A bracketed expression returns its inner node as is, so brackets add no depth.
        Nest nest(*this, token.position);
        auto inner = ParseOr();
        Expect(Tok::kClose, "')'");
        return inner;
      }
      case Tok::kName:
        // A name followed directly by '(' is a call; otherwise it must name a field.
        if (Peek().type == Tok::kOpen) return ParseCall(token);
        return ParseField(token);
      default:
        Fail(token.position, "unexpected " + Describe(token));
    }
  }

  std::unique_ptr<Node> ParseField(const Token& token) {
    for (const FieldDef& field : fields_) {
      // The first field whose name matches without case is used.
      if (!EqualsNoCase(field.name, token.text)) continue;
      Kind kind;
      switch (field.type) {
        case 'C':
          kind = Kind::kText;
          break;
        case 'N':
        case 'F':
          kind = Kind::kNumber;
          break;
        case 'D':
          kind = Kind::kDate;
          break;
        case 'L':
          kind = Kind::kLogical;
          break;
        default:
          Fail(token.position, "field " + field.name + " of type " + std::string(1, field.type) +
                                   " cannot be used in an expression");
      }
      auto node = MakeNode(Op::kField, kind, token.position, {});
      node->offset = field.offset;
      // A negative field width is taken as 0. A text field's width becomes the key width of its
      // node.
      node->field_width = std::max(field.width, 0);
      if (kind == Kind::kText) node->width = node->field_width;
      return node;
    }
    Fail(token.position, "unknown field " + std::string(token.text));
  }

  std::unique_ptr<Node> ParseCall(const Token& name) {
    const Token& open = Take();
    Nest nest(*this, open.position);
    std::vector<std::unique_ptr<Node>> args;
    std::vector<int> arg_positions;
    if (Peek().type != Tok::kClose) {
      while (true) {
        // Each argument's start is kept, so type errors can point at the argument itself.
        arg_positions.push_back(Peek().position);
        args.push_back(ParseOr());
        if (Peek().type != Tok::kComma) break;
        Take();
      }
    }
    Expect(Tok::kClose, "',' or ')'");

    const int count = static_cast<int>(args.size());
    // The function name is folded to ASCII upper case for lookup.
    const std::string upper_name = [&] {
      std::string s(name.text);
      for (char& c : s) c = AsciiUpper(c);
      return s;
    }();

    if (upper_name == "IIF") {
      if (count != 3) Fail(name.position, "IIF takes 3 arguments");
      if (args[0]->kind != Kind::kLogical) {
        Fail(arg_positions[0],
             "argument 1 of IIF must be a logical, not " + std::string(KindName(args[0]->kind)));
      }
      if (args[1]->kind != args[2]->kind) {
        Fail(arg_positions[2],
             "the branches of IIF differ: " + std::string(KindName(args[1]->kind)) + " and " +
                 KindName(args[2]->kind));
      }
      const Kind kind = args[1]->kind;
      // IIF's width is the larger of its two branches.
      const int width = std::max(args[1]->width, args[2]->width);
      auto node = MakeNode(Op::kIif, kind, name.position, std::move(args));
      node->width = width;
      return Finish(std::move(node));
    }

    const FunctionInfo* info = nullptr;
    for (const FunctionInfo& f : kFunctions) {
      if (upper_name == f.name) info = &f;
    }
    if (!info) Fail(name.position, "unknown function " + std::string(name.text));
    // The message gives a range when the count may vary, e.g. "SUBSTR takes 2 to 3 arguments".
    if (count < info->min_args || count > info->max_args) {
      std::string takes = std::to_string(info->min_args);
      if (info->max_args != info->min_args) takes += " to " + std::to_string(info->max_args);
      Fail(name.position, std::string(info->name) + " takes " + takes +
                              (info->max_args == 1 ? " argument" : " arguments"));
    }
    // count is at most max_args here, so arg_kinds is indexed within its 3 entries.
    for (int i = 0; i < count; ++i) {
      if (args[i]->kind != info->arg_kinds[i]) {
        Fail(arg_positions[i], "argument " + std::to_string(i + 1) + " of " + info->name +
                                   " must be " + KindName(info->arg_kinds[i]) + ", not " +
                                   KindName(args[i]->kind));
      }
    }
    // The width is computed while args is still owned here; MakeNode moves it away.
    const int width = CallWidth(info->op, args);
    auto node = MakeNode(info->op, info->result, name.position, std::move(args));
    node->width = width;
    return Finish(std::move(node));
  }

  // The key width dBase gives a text function's result. Counts that are only known per
  // record leave the width of what they cut from.
  static int CallWidth(Op op, const std::vector<std::unique_ptr<Node>>& args) {
    // Uses argument i only when it is a numeric literal, possibly folded, and clamps it to
    // low..high; otherwise it returns the fallback.
    auto constant = [&](size_t i, int low, int high, int otherwise) {
      if (i >= args.size()) return otherwise;
      if (args[i]->op != Op::kLiteral) return otherwise;
      return ClampToInt(args[i]->literal.number, low, high);
    };
    const int source = args.empty() ? 0 : args[0]->width;
    switch (op) {
      case Op::kUpper:
      case Op::kLower:
      case Op::kTrim:
      case Op::kLtrim:
      case Op::kAlltrim:
        return source;
      case Op::kLeft:
      case Op::kRight:
        // With a field of width 20: LEFT(f,3) gives 3, and LEFT(f,n) with n not constant gives 20.
        return constant(1, 0, source, source);
      case Op::kSubstr: {
        // With source width 10, SUBSTR(f,4) gives 7 and SUBSTR(f,4,2) gives 2.
        const int from = constant(1, 1, source + 1, 1);
        const int rest = source - from + 1;
        return constant(2, 0, rest, rest);
      }
      case Op::kStr:
        // STR(v) gives 10 and STR(v,6) gives 6. A width known only per record gives 254, the most
        // STR can produce.
        return constant(1, 1, kMaxTextWidth, args.size() > 1 ? kMaxTextWidth : 10);
      case Op::kDtos:
      case Op::kDtoc:
        return 8;
      default:
        return 0;
    }
  }

  // Every built operator node passes through here, so folding happens bottom-up as the tree grows.
  static std::unique_ptr<Node> Finish(std::unique_ptr<Node> node) {
    Fold(*node);
    return node;
  }

  // A view of the caller's text; tokens point into it, so it must outlive the Compiler.
  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  std::vector<Token> tokens_;
  // Index in tokens_ of the next token to read.
  size_t next_ = 0;
  // Current count of active Nest guards, checked against kMaxNesting.
  int nesting_ = 0;
};

}  // namespace

Expression Expression::Compile(std::string_view text, const std::vector<FieldDef>& fields) {
  // Literal text is copied into nodes, so the tree keeps no view into the argument once the
  // Compiler is gone.
  return Expression(std::string(text), Compiler(text, fields).Run());
}

Expression::Expression(std::string text, std::unique_ptr<Node> root)
    : text_(std::move(text)), root_(std::move(root)) {}
std::string Expression::Canonical(std::string_view text) {
  // Upper-cases ASCII letters outside quoted or bracketed text and leaves literal contents
  // unchanged: upper(name)='ab' becomes UPPER(NAME)='ab'. Text after an unclosed delimiter is
  // copied as written.
  std::string out(text);
  char close = 0;  // the end of the text literal being copied, 0 outside one
  for (char& c : out) {
    if (close != 0) {
      if (c == close) close = 0;
    } else if (c == '\'' || c == '"') {
      close = c;
    } else if (c == '[') {
      close = ']';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// record must hold every field the expression names, at the offsets given at compile time.
Value Expression::Evaluate(const char* record) const { return EvaluateNode(*root_, record); }

Value::Kind Expression::result_kind() const { return root_->kind; }

// Non-text results report width 0.
int Expression::result_width() const { return root_->kind == Kind::kText ? root_->width : 0; }

}  // namespace dbase
