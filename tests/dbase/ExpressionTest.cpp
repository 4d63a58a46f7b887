/*
 * Checks the dbase expression compiler and evaluator against one coin record built in memory. Each
 * case table is compiled with Expression::Compile against the fixture's field list and evaluated
 * on the record bytes, then the result's kind and value are compared. Further tests cover the
 * compile-time result kind and width, the upper-cased canonical form, the position and wording of
 * compile errors, and moving a compiled expression. A fuzz run feeds generated, mutated and random
 * expressions through Compile and Evaluate. Fields must be laid out with Add before Set or Eval
 * can find them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/Expression.h"

namespace dbase {
namespace {

// Cuts longer text and fills shorter text with blanks, so Pad("Ag", 4) is "Ag  ". Every
// fixed-width field value and every expected padded result goes through it.
std::string Pad(std::string_view text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// One coin record: a few fields of every type, laid out as in a .DBF record.
class ExpressionTest : public ::testing::Test {
 protected:
  // Byte 0 is the deletion flag and each field follows the previous one. That puts COUNTRY at
  // 1..20, YEAR at 21..27, NOTE at 28..35, PURCHASEPR at 36..45, PURCHDATE at 46..53, SOLDDATE at
  // 54..61, PROOF at 62 and REMARKS at 63..72, for a 73-byte record.
  ExpressionTest() {
    record_ = " ";  // not deleted
    Add("COUNTRY", 'C', 20, 0, "Germany");
    Add("YEAR", 'C', 7, 0, "1923");
    Add("NOTE", 'C', 8, 0, "  Ag");
    Add("PURCHASEPR", 'N', 10, 2, "   1234.56");
    Add("PURCHDATE", 'D', 8, 0, "19970314");
    // An empty value pads to eight blanks, the blank date that later cases expect to read as 0 and
    // to format as blanks.
    Add("SOLDDATE", 'D', 8, 0, "");
    Add("PROOF", 'L', 1, 0, "T");
    // The memo field is laid out but cannot be used; compiling REMARKS fails with a type M error
    // in the bad-expression cases.
    Add("REMARKS", 'M', 10, 0, "");
  }

  // The offset is the record's length before the append, so calls must come in record order and
  // each call extends the record by exactly the field's width, cutting or padding the bytes.
  void Add(const char* name, char type, int width, int decimals, std::string_view bytes) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    f.offset = static_cast<int>(record_.size());
    fields_.push_back(f);
    record_ += Pad(bytes, static_cast<size_t>(width));
  }

  // Overwrites a field's bytes in place, padded or cut to its width, so the record length never
  // changes. Names are compared exactly, so they must be given in the upper case used by Add; a
  // name that matches no field changes nothing.
  void Set(const char* name, std::string_view bytes) {
    for (const FieldDef& f : fields_) {
      if (f.name == name) record_.replace(f.offset, f.width, Pad(bytes, f.width));
    }
  }

  // Compiles and evaluates in one step on the current record bytes. A compile error is thrown out
  // of the helper and fails the calling test.
  Value Eval(std::string_view text) const {
    return Expression::Compile(text, fields_).Evaluate(record_.data());
  }

  // Field layout shared by Add, Set, Eval and every direct Compile call in the tests.
  std::vector<FieldDef> fields_;
  // Record bytes, deletion flag first; Evaluate receives a pointer to their start, and every field
  // offset indexes into it.
  std::string record_;
};

// One row of a table test: a label for SCOPED_TRACE, the expression text and the exact bytes
// expected.
struct TextCase {
  const char* name;
  std::string expression;
  std::string expected;
};

// Trailing blanks count, so a field result is expected padded to the field's width. For example,
// RIGHT(Country, 3) gives three blanks, because COUNTRY holds 'Germany' followed by 13 blanks.
TEST_F(ExpressionTest, TextResults) {
  // Worked rows: STR(PurchasePr) rounds 1234.56 to 1235 and right-justifies it in 10 columns. 'ab
  // ' - 'cd' gives 'abcd  ', and - 'e' then gives 'abcde  ', as long as the joined inputs.
  // PurchDate + 20 is 14 + 20 = 34 March, which is 3 April. PurchDate - 14 lands on 28 February,
  // since 1997 has no 29th.
  const std::vector<TextCase> cases = {
      {"a character field keeps its trailing blanks", "Country", Pad("Germany", 20)},
      {"field names ignore letter case", "cOuNtRy", Pad("Germany", 20)},
      {"function names ignore letter case", "uPpEr(country)", Pad("GERMANY", 20)},
      {"LOWER lowers ASCII letters", "LOWER('CoIN 1')", "coin 1"},
      {"UPPER maps Windows-1252 accents but not the division sign",
       "UPPER('\xE0\xE9\xFE\xF7\xDF z')", "\xC0\xC9\xDE\xF7\xDF Z"},
      {"LOWER maps Windows-1252 accents but not the multiplication sign",
       "LOWER('\xC0\xC9\xDE\xD7')", "\xE0\xE9\xFE\xD7"},
      {"LEFT takes the first characters", "LEFT(Country, 3)", "Ger"},
      {"LEFT longer than the text takes it all", "LEFT(Country, 40)", Pad("Germany", 20)},
      {"LEFT of a negative count is empty", "LEFT(Country, -2)", ""},
      {"RIGHT of a field ends in its blanks", "RIGHT(Country, 3)", "   "},
      {"RIGHT of the trimmed field", "RIGHT(TRIM(Country), 3)", "any"},
      {"SUBSTR counts from 1", "SUBSTR(Country, 2, 3)", "erm"},
      {"SUBSTR without a length runs to the end", "SUBSTR(Year, 3)", "23   "},
      {"SUBSTR starting past the end is empty", "SUBSTR('abc', 5)", ""},
      {"SUBSTR starting before 1 starts at 1", "SUBSTR('abc', 0, 2)", "ab"},
      {"SUBSTR with a length past the end stops at the end", "SUBSTR('abc', 2, 99)", "bc"},
      {"TRIM drops trailing blanks", "TRIM(Country)", "Germany"},
      {"RTRIM is TRIM", "RTRIM(Note)", "  Ag"},
      {"LTRIM drops leading blanks only", "LTRIM(Note)", "Ag    "},
      {"ALLTRIM drops both", "ALLTRIM(Note)", "Ag"},
      {"+ joins text as it is", "TRIM(Country) + ', ' + Year", "Germany, 1923   "},
      {"- moves the left blanks to the end", "'ab  ' - 'cd' - 'e'", "abcde  "},
      {"all three quote forms are literals", "'a' + \"b\" + [c]", "abc"},
      {"STR defaults to width 10 and no decimals", "STR(PurchasePr)", "      1235"},
      {"STR keeps the decimals asked for", "STR(PurchasePr, 12, 2)", "     1234.56"},
      {"STR rounds a tie away from zero", "STR(2.5)", "         3"},
      {"STR rounds a negative tie away from zero", "STR(-2.5)", "        -3"},
      {"STR rounds 8.995 as written, not as stored", "STR(8.995, 10, 2)", "      9.00"},
      {"STR shows a negative with its decimals", "STR(-12.5, 6, 2)", "-12.50"},
      {"STR gives up decimals when narrow", "STR(12345.678, 7, 2)", "12345.7"},
      {"STR fills with asterisks when the whole part does not fit", "STR(123456, 5)", "*****"},
      {"STR of a division by zero overflows", "STR(1/0, 4)", "****"},
      {"DTOS of a date", "DTOS(PurchDate)", "19970314"},
      {"DTOS of a blank date is blank", "DTOS(SoldDate)", "        "},
      {"DTOC uses the American layout", "DTOC(PurchDate)", "03/14/97"},
      {"DTOC of a blank date keeps the slashes", "DTOC(SoldDate)", "  /  /  "},
      {"a date plus days crosses the month", "DTOS(PurchDate + 20)", "19970403"},
      {"days plus a date is a date", "DTOS(20 + PurchDate)", "19970403"},
      {"a date minus days", "DTOS(PurchDate - 14)", "19970228"},
      {"a blank date stays blank under arithmetic", "DTOS(SoldDate + 1)", "        "},
      {"arithmetic beyond year 9999 gives a blank date", "DTOS(PurchDate + 10^9)", "        "},
      {"CTOD reads a four-digit year", "DTOS(CTOD('02/29/2000'))", "20000229"},
      {"CTOD puts two-digit years in the 1900s", "DTOS(CTOD('1/2/96'))", "19960102"},
      {"CTOD of an impossible date is blank", "DTOS(CTOD('02/30/99'))", "        "},
      {"CTOD of text that is no date is blank", "DTOS(CTOD('soon'))", "        "},
      {"IIF picks the first branch when true", "IIF(Proof, 'P', 'B')", "P"},
      {"IIF picks the second branch when false", "IIF(PurchasePr > 2000, 'dear', 'cheap')",
       "cheap"},
      {"a comparison inside a branch inside a comparison",
       "IIF(Country + Year = IIF(UPPER(Country) = 'GERMANY', Country, Year), 'y', 'n')", "y"},
  };
  // ASSERT_EQ on the kind returns from the test at the first wrong kind, because reading the text
  // member of a value of another kind would compare nothing meaningful.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value v = Eval(c.expression);
    ASSERT_EQ(v.kind, Value::Kind::kText);
    EXPECT_EQ(v.text, c.expected);
  }
}

struct NumberCase {
  const char* name;
  const char* expression;
  double expected;
};

// EXPECT_DOUBLE_EQ allows a few units in the last place, so 7 / 2 or 1234.56 need not match bit
// for bit. -2^2 is 4 because the sign applies before the power. 2**3^2 is (2^3)^2 = 64. PurchDate
// - CTOD('03/01/97') is 14 - 1 = 13 days.
TEST_F(ExpressionTest, NumberResults) {
  const std::vector<NumberCase> cases = {
      {"a numeric field", "PurchasePr", 1234.56},
      {"* binds tighter than +", "2 + 3 * 4", 14},
      {"brackets group", "(2 + 3) * 4", 20},
      {"the sign binds tighter than the power", "-2^2", 4},
      {"powers go left to right", "2**3^2", 64},
      {"division keeps fractions", "7 / 2", 3.5},
      {"a leading dot starts a number", ".5 + 5.", 5.5},
      {"dates subtract to days", "PurchDate - CTOD('03/01/97')", 13},
      {"VAL reads the leading number", "VAL('  -12.5abc')", -12.5},
      {"VAL of a field keeps its digits", "VAL(Year)", 1923},
      {"VAL of text without a number is 0", "VAL('abc')", 0},
      {"LEN counts trailing blanks", "LEN(Country)", 20},
      {"AT finds a substring from 1", "AT('man', Country)", 4},
      {"AT of a missing substring is 0", "AT('x', Country)", 0},
      {"YEAR, MONTH and DAY split a date",
       "YEAR(PurchDate)*10000 + MONTH(PurchDate)*100 + "
       "DAY(PurchDate)",
       19970314},
      {"YEAR of a blank date is 0", "YEAR(SoldDate)", 0},
      {"INT cuts toward zero", "INT(-2.7)", -2},
      {"ABS", "ABS(-3)", 3},
      {"ROUND rounds half away from zero", "ROUND(2.345, 2)", 2.35},
      {"ROUND to tens and hundreds", "ROUND(1250, -2)", 1300},
      {"IIF on numbers", "IIF(.F., 1, 2)", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value v = Eval(c.expression);
    ASSERT_EQ(v.kind, Value::Kind::kNumber);
    EXPECT_DOUBLE_EQ(v.number, c.expected);
  }
}

struct LogicalCase {
  const char* name;
  const char* expression;
  bool expected;
};

// '=' compares only as far as the right operand reaches, so Country = 'Germ' holds but 'Germ' =
// Country does not. '==' compares every byte, so the 20-byte padded Country differs from the
// 7-byte 'Germany'. In the last row, 10^400 overflows, and the difference then compares equal to
// nothing, not even 0.
TEST_F(ExpressionTest, LogicalResults) {
  const std::vector<LogicalCase> cases = {
      {"= matches the right operand as a prefix", "Country = 'Germ'", true},
      {"= fails when the right operand is longer", "'Germ' = Country", false},
      {"= with an empty right operand holds", "Country = ''", true},
      {"== counts trailing blanks", "Country == 'Germany'", false},
      {"== holds for the same bytes", "TRIM(Country) == 'Germany'", true},
      {"<> is the negation of =", "Country <> 'Ge'", false},
      {"# is <>", "Country # 'Fr'", true},
      {"!= is <>", "Year != '1923'", false},
      {"< compares bytes", "'abc' < 'abd'", true},
      {"a shorter left operand is less", "'ab' < 'abc'", true},
      {">= holds for a prefix on the right", "'abc' >= 'ab'", true},
      {"> does not hold for a prefix on the right", "'abc' > 'ab'", false},
      {"bytes compare without sign", "'\xE9' > 'z'", true},
      {"$ finds contained text", "'man' $ Country", true},
      {"$ is case-sensitive", "'MAN' $ Country", false},
      {"$ with empty text is false", "'' $ Country", false},
      {"numbers compare by value", "PurchasePr >= 1234.56 .AND. PurchasePr < 1234.57", true},
      {"arithmetic binds tighter than comparison", "1 + 1 = 2", true},
      {"dates compare in time order", "PurchDate > CTOD('12/31/96')", true},
      {"a blank date is before any other", "SoldDate < PurchDate", true},
      {"a logical field", "Proof", true},
      {"dotted words ignore case", ".t. .and. .not. .f.", true},
      {".Y. and .N. are logical literals", ".Y. .AND. .NOT. .N.", true},
      {".NOT. binds tighter than .AND.", ".NOT. .F. .AND. .F.", false},
      {".AND. binds tighter than .OR.", ".T. .OR. .T. .AND. .F.", true},
      {"logicals compare", "Proof = .T.", true},
      {"an overflowed calculation equals nothing", "10^400 - 10^400 = 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value v = Eval(c.expression);
    ASSERT_EQ(v.kind, Value::Kind::kLogical);
    EXPECT_EQ(v.logical, c.expected);
  }
}

// Unreadable field bytes read as zero, a blank date or false rather than failing: '12x,5' is no
// number, 19971345 has month 13, and '?' is no true letter. STR(0, 3) then gives '  0', and DTOS
// of the blank date gives eight blanks.
TEST_F(ExpressionTest, GarbageInFieldsReadsAsZeroOrBlank) {
  Set("PURCHASEPR", "12x,5");
  Set("PURCHDATE", "19971345");
  Set("PROOF", "?");
  EXPECT_EQ(Eval("PurchasePr").number, 0);
  EXPECT_EQ(Eval("PurchDate").date, 0);
  EXPECT_FALSE(Eval("Proof").logical);
  Set("PROOF", "y");  // dBase also takes Y, y and t for true
  EXPECT_TRUE(Eval("Proof").logical);
  EXPECT_EQ(Eval("STR(PurchasePr, 3) + DTOS(PurchDate)").text, "  0" + std::string(8, ' '));
}

struct ShapeCase {
  const char* name;
  const char* expression;
  Value::Kind kind;
  int width;
};

// Widths are fixed at compile time. LEFT(Country,40) keeps COUNTRY's 20 because 40 is larger,
// LEFT(Year,40) keeps 7, and + adds them to 27. A count known only per record, such as VAL(Year),
// leaves the full width. SUBSTR(Country, 18, 10) can reach only bytes 18 to 20, so 3. TRIM('ab  ')
// is folded to a constant yet keeps the literal's width of 4.
TEST_F(ExpressionTest, ResultKindAndWidthFollowDBaseKeySizes) {
  using K = Value::Kind;
  const std::vector<ShapeCase> cases = {
      {"LEFT cuts to the smaller of count and width; + adds",
       "Upper(Left(Country,40))+Upper(Left(Year,40))", K::kText, 27},
      {"STR is as wide as asked", "STR(PurchasePr,12,2)", K::kText, 12},
      {"STR is 10 wide by default", "STR(PurchasePr)", K::kText, 10},
      {"DTOS is 8 wide", "DTOS(PurchDate)", K::kText, 8},
      {"DTOC is 8 wide", "DTOC(PurchDate)", K::kText, 8},
      {"a character field is its width", "Country", K::kText, 20},
      {"a literal is its length", "'abc'", K::kText, 3},
      {"TRIM keeps the width of its argument", "TRIM(Country) + Year", K::kText, 27},
      {"- on text adds widths", "Country - Year", K::kText, 27},
      {"LEFT by a smaller count", "LEFT(Country, 3)", K::kText, 3},
      {"LEFT by a count known only per record keeps the width", "LEFT(Country, VAL(Year))",
       K::kText, 20},
      {"SUBSTR with a length", "SUBSTR(Country, 5, 3)", K::kText, 3},
      {"SUBSTR without a length runs to the end", "SUBSTR(Country, 5)", K::kText, 16},
      {"SUBSTR with a length past the end", "SUBSTR(Country, 18, 10)", K::kText, 3},
      {"IIF is as wide as its wider branch", "IIF(Proof, Year, 'x')", K::kText, 7},
      {"a width survives folding of constants", "TRIM('ab  ')", K::kText, 4},
      {"numbers have no width", "PurchasePr * 2", K::kNumber, 0},
      {"dates have no width", "PurchDate + 1", K::kDate, 0},
      {"logicals have no width", "Proof .OR. Country = 'x'", K::kLogical, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Expression e = Expression::Compile(c.expression, fields_);
    // text() gives back the expression exactly as typed, with case and spacing kept, not the
    // canonical form.
    EXPECT_EQ(e.text(), c.expression);
    EXPECT_EQ(e.result_kind(), c.kind);
    EXPECT_EQ(e.result_width(), c.width);
  }
}

// position is the 1-based character where the fault is reported, as it appears in the message
// prefix.
struct BadCase {
  const char* name;
  std::string expression;
  int position;
  const char* fault;  // part of the message after the position
};

// The stored form must mean the same, with every name in upper case and texts untouched.
TEST_F(ExpressionTest, TheCanonicalFormUpperCasesNamesAndKeepsTexts) {
  struct Case {
    const char* name;
    const char* typed;
    const char* canonical;
  };
  const std::vector<Case> cases = {
      {"functions and fields", "Upper(Left(Country,40))+Upper(Left(Year,40))",
       "UPPER(LEFT(COUNTRY,40))+UPPER(LEFT(YEAR,40))"},
      {"texts in each kind of quote", "iif(country = 'usa', \"Us\" + [a'b], note)",
       "IIF(COUNTRY = 'usa', \"Us\" + [a'b], NOTE)"},
      {"a quote inside brackets does not open a text", "[it's] + country + 'x]y'",
       "[it's] + COUNTRY + 'x]y'"},
      {"logical constants and operators", "proof .and. .not. .t.", "PROOF .AND. .NOT. .T."},
      {"non-ASCII letters in a text", "country = 'r\xE9union'", "COUNTRY = 'r\xE9union'"},
  };
  // Canonical upper-cases field names, function names and dotted words, but leaves quoted text
  // byte for byte. This includes a quote character of another kind inside brackets, which does not
  // open a text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string canonical = Expression::Canonical(c.typed);
    EXPECT_EQ(canonical, c.canonical);
    EXPECT_TRUE(Expression::Same(c.typed, c.canonical));
    // Both forms give the same value.
    const Value typed = Expression::Compile(c.typed, fields_).Evaluate(record_.data());
    const Value stored = Expression::Compile(canonical, fields_).Evaluate(record_.data());
    // Kind, text and logical are enough here, because every case yields text or a logical.
    EXPECT_EQ(typed.kind, stored.kind);
    EXPECT_EQ(typed.text, stored.text);
    EXPECT_EQ(typed.logical, stored.logical);
  }
  // Quoted text is compared as written, so two expressions differing only in a literal's case are
  // not the same.
  EXPECT_FALSE(Expression::Same("country + 'a'", "country + 'A'"));
}

// Each bad expression must throw a DatabaseError whose message begins with the quoted expression
// and the 1-based position, with the fault text somewhere after it. An empty or blank expression
// is reported at 1. An expression cut short is reported one past its last character, as 'Country
// +' at 10. The 100 nested brackets are rejected at the 49th '('.
TEST_F(ExpressionTest, BadExpressionsNameThePositionOfTheFault) {
  std::string long_sum = "PurchasePr";
  // 251 terms, each '+PurchasePr' 11 characters long. The expected position 10 + 200*11 - 11 + 1 =
  // 2200 is the 1-based place of the 200th '+', where the chain is rejected.
  for (int i = 0; i < 250; ++i) long_sum += "+PurchasePr";
  const std::vector<BadCase> cases = {
      {"an unknown field", "UPPER(Contry)", 7, "unknown field Contry"},
      {"an unknown function", "UPPR(Country)", 1, "unknown function UPPR"},
      {"an empty expression", "", 1, "empty"},
      {"an expression of blanks", "   ", 1, "empty"},
      {"a number where text belongs", "UPPER(1)", 7, "argument 1 of UPPER must be text"},
      {"text plus a number", "'a'+1", 4, "cannot combine text with a number"},
      {"a comparison of different kinds", "Country = 1", 9, "cannot combine"},
      {"too few arguments", "LEFT(Country)", 1, "LEFT takes 2 arguments"},
      {"too many arguments", "STR(1, 2, 3, 4)", 1, "STR takes 1 to 3 arguments"},
      {"an unterminated string", "UPPER('abc)", 7, "not closed"},
      {"an unterminated bracket string", "[abc", 1, "not closed"},
      {"trailing text", "Country Year", 9, "unexpected 'Year'"},
      {"a missing closing bracket", "(Country", 9, "expected ')'"},
      {"an expression cut short", "UPPER(", 7, "unexpected end"},
      {"an operator without a right side", "Country +", 10, "unexpected end"},
      {"a stray character", "2 ? 3", 3, "unexpected '?'"},
      {"an unknown dotted word", "Proof .XOR. Proof", 7, "unknown operator .XOR."},
      {"a lone exclamation mark", "!Proof", 1, "unexpected '!'"},
      {"IIF with a condition that is not logical", "IIF(Country, 1, 2)", 5,
       "argument 1 of IIF must be a logical"},
      {"IIF with branches of different kinds", "IIF(Proof, 1, 'a')", 15, "branches of IIF"},
      {".NOT. of text", ".NOT. Country", 1, ".NOT. needs a logical"},
      {"a sign on text", "-Country", 1, "a sign needs a number"},
      {".AND. on numbers", "1 .AND. Proof", 3, "cannot combine"},
      {"a memo field", "Remarks", 1, "field REMARKS of type M"},
      {"a number too large for a double", std::string(400, '9'), 1, "out of range"},
      {"brackets nested too deeply", std::string(100, '(') + "1" + std::string(100, ')'), 49,
       "nested too deeply"},
      {"a chain too long to evaluate safely", long_sum,
       static_cast<int>(long_sum.find("+") + 200 * 11 - 11 + 1), "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Expression::Compile(c.expression, fields_);
      // Reaching this line means Compile accepted an expression it should have rejected.
      ADD_FAILURE() << "compiled";
    } catch (const DatabaseError& e) {
      const std::string expected_start = "Invalid expression \"" + c.expression +
                                         "\" at position " + std::to_string(c.position) + ": ";
      const std::string message = e.what();
      // The prefix is compared exactly, and the fault is searched for only past it, so the
      // expression quoted in the prefix cannot satisfy the search by itself.
      EXPECT_EQ(message.substr(0, expected_start.size()), expected_start) << message;
      EXPECT_NE(message.find(c.fault, expected_start.size()), std::string::npos) << message;
    }
  }
}

// The whole message is compared. The quoted expression keeps its length, but each control byte,
// here NUL and newline, is shown as '?', and the fault names the character code of the first one,
// at position 5.
TEST_F(ExpressionTest, ErrorMessageQuotesTheExpressionWithControlBytesShownAsQuestionMarks) {
  // The explicit length 7 keeps the NUL byte inside the string instead of ending it there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UPPER(Contry)", "Invalid expression \"UPPER(Contry)\" at position 7: unknown field Contry"},
      {std::string("Year\0+\n", 7),
       "Invalid expression \"Year?+?\" at position 5: unexpected character code 0"},
  };
  for (const auto& [expression, message] : cases) {
    try {
      Expression::Compile(expression, fields_);
      ADD_FAILURE() << "compiled " << message;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Move construction and move assignment must both carry the compiled form and the source text
// along. c's earlier compile of Year is replaced, and a is not used after it is moved from.
TEST_F(ExpressionTest, MovedExpressionKeepsWorking) {
  Expression a = Expression::Compile("UPPER(TRIM(Country))", fields_);
  Expression b = std::move(a);
  Expression c = Expression::Compile("Year", fields_);
  c = std::move(b);
  EXPECT_EQ(c.Evaluate(record_.data()).text, "GERMANY");
  EXPECT_EQ(c.text(), "UPPER(TRIM(Country))");
}

// Builds random well-typed expressions over the fixture's fields, so that the evaluator is
// reached through every operator and function and not only through the parser's errors.
class ExpressionGenerator {
 public:
  // Holds a reference to the caller's engine, so the engine must outlive the generator, and draws
  // made here interleave with the caller's own draws.
  explicit ExpressionGenerator(std::mt19937& rng) : rng_(rng) {}

  // Depth bounds recursion: at depth 0 or below, each builder chooses only among its leaf cases,
  // so every call ends.
  std::string Of(Value::Kind kind, int depth) {
    switch (kind) {
      case Value::Kind::kText:
        return Text(depth);
      case Value::Kind::kNumber:
        return Number(depth);
      case Value::Kind::kDate:
        return Date(depth);
      case Value::Kind::kLogical:
        return Logical(depth);
    }
    // Reached only for a value outside the four handled kinds; it returns empty text.
    return {};
  }

  // Casts a uniform draw from 0 to 3 to a Value::Kind, giving the kind of the next top-level
  // expression.
  Value::Kind AnyKind() { return static_cast<Value::Kind>(Pick(4)); }

 private:
  // Uniform integer from 0 to n - 1 drawn from the shared engine; n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Lower-cases each character with even chance, so 'COUNTRY' may become 'CoUntrY', which
  // exercises case-insensitive names. The name is taken by value so the copy can be changed.
  std::string Name(std::string name) {
    for (char& ch : name) {
      if (Pick(2)) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return name;
  }

  // Every binary operation is bracketed, so generated text never depends on operator precedence
  // and each operand keeps the kind that was asked for.
  static std::string Bin(const std::string& a, const std::string& op, const std::string& b) {
    return "(" + a + op + b + ")";
  }

  // Writes the function name, with its case mixed by Name, then the arguments separated by ', '.
  std::string Call(const char* f, const std::vector<std::string>& args) {
    std::string s = Name(f) + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
    return s + ")";
  }

  // At depth 0 or below, only cases 0 to 2 (a field or a literal) can be drawn. Above it there are
  // 20 choices, with the default covering only 19.
  std::string Text(int d) {
    const int leaves = 3;
    switch (d <= 0 ? Pick(leaves) : Pick(20)) {
      case 0:
        return Name(std::vector<const char*>{"COUNTRY", "YEAR", "NOTE"}[Pick(3)]);
      case 1: {
        // The literals cover empty text, blanks, each quote form, non-ASCII bytes, a date-like
        // text for CTOD and a number-like text for VAL.
        static const char* kLiterals[] = {"''",    "' '",         "'ab  '",     "\"Ge\"",
                                          "[x y]", "'\xE9t\xE9'", "'02/29/96'", "' -3.5e'"};
        return kLiterals[Pick(8)];
      }
      case 2:
        return "'12/31/99'";
      case 3:
        return Call("UPPER", {Text(d - 1)});
      case 4:
        return Call("LOWER", {Text(d - 1)});
      case 5:
        return Call("LEFT", {Text(d - 1), Number(d - 1)});
      case 6:
        return Call("RIGHT", {Text(d - 1), Number(d - 1)});
      case 7:
        return Call("SUBSTR", {Text(d - 1), Number(d - 1)});
      case 8:
        return Call("SUBSTR", {Text(d - 1), Number(d - 1), Number(d - 1)});
      case 9:
        return Call(std::vector<const char*>{"TRIM", "RTRIM", "LTRIM", "ALLTRIM"}[Pick(4)],
                    {Text(d - 1)});
      case 10:
        return Call("STR", {Number(d - 1)});
      case 11:
        return Call("STR", {Number(d - 1), Number(d - 1), Number(d - 1)});
      case 12:
        return Call("DTOS", {Date(d - 1)});
      case 13:
        return Call("DTOC", {Date(d - 1)});
      case 14:
        return Bin(Text(d - 1), " + ", Text(d - 1));
      case 15:
        return Bin(Text(d - 1), " - ", Text(d - 1));
      case 16:
        return Call("IIF", {Logical(d - 1), Text(d - 1), Text(d - 1)});
      case 17:
        return "(" + Text(d - 1) + ")";
      case 18:
        // A literal width from -3 to 26, so negative, zero and too-narrow STR widths occur.
        return Call("STR", {Number(d - 1), std::to_string(Pick(30) - 3)});
      default:
        // A literal count from -3 to 26, so negative counts and counts past the text's width both
        // occur.
        return Call("LEFT", {Text(d - 1), std::to_string(Pick(30) - 3)});
    }
  }

  // The leaves are the numeric field and literals chosen for rounding ties, a value longer than
  // STR's default width of 10, and 0 as a possible divisor. Above depth 0 there are 20 choices,
  // and the default takes 16 to 19 as plain brackets.
  std::string Number(int d) {
    switch (d <= 0 ? Pick(2) : Pick(20)) {
      case 0:
        return Name("PURCHASEPR");
      case 1: {
        static const char* kLiterals[] = {"0", "1", "2.5", "8.995", "99999999999", ".5", "40", "3"};
        return kLiterals[Pick(8)];
      }
      case 2:
        return Bin(Number(d - 1), " + ", Number(d - 1));
      case 3:
        return Bin(Number(d - 1), " - ", Number(d - 1));
      case 4:
        return Bin(Number(d - 1), " * ", Number(d - 1));
      case 5:
        return Bin(Number(d - 1), " / ", Number(d - 1));
      case 6:
        return Bin(Number(d - 1), " ^ ", Number(d - 1));
      case 7:
        return "-(" + Number(d - 1) + ")";
      case 8:
        return Call("VAL", {Text(d - 1)});
      case 9:
        return Call("LEN", {Text(d - 1)});
      case 10:
        return Call("AT", {Text(d - 1), Text(d - 1)});
      case 11:
        return Call(std::vector<const char*>{"YEAR", "MONTH", "DAY"}[Pick(3)], {Date(d - 1)});
      case 12:
        return Call(std::vector<const char*>{"INT", "ABS"}[Pick(2)], {Number(d - 1)});
      case 13:
        return Call("ROUND", {Number(d - 1), Number(d - 1)});
      case 14:
        // Two dates subtract to a number of days.
        return Bin(Date(d - 1), " - ", Date(d - 1));
      case 15:
        return Call("IIF", {Logical(d - 1), Number(d - 1), Number(d - 1)});
      default:
        return "(" + Number(d - 1) + ")";
    }
  }

  // Above depth 0 there are 7 choices. CTOD of arbitrary text often yields a blank date, and date
  // arithmetic with large numbers can leave the calendar range, which the text tests expect to
  // read as blank.
  std::string Date(int d) {
    switch (d <= 0 ? Pick(2) : Pick(7)) {
      case 0:
        return Name("PURCHDATE");
      case 1:
        return Name("SOLDDATE");
      case 2:
        return Call("CTOD", {Text(d - 1)});
      case 3:
        return Bin(Date(d - 1), " + ", Number(d - 1));
      case 4:
        return Bin(Number(d - 1), " + ", Date(d - 1));
      case 5:
        return Bin(Date(d - 1), " - ", Number(d - 1));
      default:
        return Call("IIF", {Logical(d - 1), Date(d - 1), Date(d - 1)});
    }
  }

  // kRelations holds all nine comparison spellings and is applied to each of the four kinds.
  // Dotted words appear in upper and lower case. Above depth 0 there are 12 choices, and the
  // default is IIF.
  std::string Logical(int d) {
    static const char* kRelations[] = {
        " = ", " == ", " <> ", " # ", " != ", " < ", " <= ", " > ", " >= "};
    switch (d <= 0 ? Pick(3) : Pick(12)) {
      case 0:
        return Name("PROOF");
      case 1:
        return ".T.";
      case 2:
        return ".f.";
      case 3:
        return Bin(Text(d - 1), kRelations[Pick(9)], Text(d - 1));
      case 4:
        return Bin(Number(d - 1), kRelations[Pick(9)], Number(d - 1));
      case 5:
        return Bin(Date(d - 1), kRelations[Pick(9)], Date(d - 1));
      case 6:
        return Bin(Logical(d - 1), kRelations[Pick(9)], Logical(d - 1));
      case 7:
        return Bin(Text(d - 1), " $ ", Text(d - 1));
      case 8:
        return Bin(Logical(d - 1), " .AND. ", Logical(d - 1));
      case 9:
        return Bin(Logical(d - 1), " .or. ", Logical(d - 1));
      case 10:
        return "(.NOT. " + Logical(d - 1) + ")";
      default:
        return Call("IIF", {Logical(d - 1), Logical(d - 1), Logical(d - 1)});
    }
  }

  std::mt19937& rng_;
};

// Random, then mutated, expressions on random record bytes: compiling may only fail with a
// DatabaseError that points inside the expression, and evaluating may not fail at all (the
// sanitizer build watches for undefined behaviour). A text result must also fit the width
// an index on the expression would reserve for it.
TEST_F(ExpressionTest, FuzzedExpressionsOnlyFailWithDatabaseError) {
  // A fixed seed makes every run build the same expressions and records, so a failure repeats.
  std::mt19937 rng(19970314);
  ExpressionGenerator generator(rng);
  // Draws from the same engine as the generator, so adding or removing any draw shifts every
  // expression and record after it.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  // Starts from the fixture record so the deletion byte stays in place. Each field byte is then a
  // random value from 0 to 255 one time in four, and otherwise a digit, blank, sign, point, 'e',
  // 'T' or '?', so readable numbers, logicals and broken values all occur.
  auto random_record = [&] {
    std::string record = record_;
    for (const FieldDef& f : fields_) {
      for (int i = 0; i < f.width; ++i) {
        static const std::string kBytes = "0123456789 .-+eT?";
        char& byte = record[static_cast<size_t>(f.offset + i)];
        byte = pick(4) == 0 ? static_cast<char>(pick(256))
                            : kBytes[pick(static_cast<int>(kBytes.size()))];
      }
      if (f.type == 'D' && pick(2)) {  // often a real date, so date paths run
        char date[40];
        // Days stay within 1..28 so every month gives a valid date, and a year from 1 to 9999
        // printed with %04d makes the text exactly 8 characters.
        std::snprintf(date, sizeof date, "%04d%02d%02d", 1 + pick(9999), 1 + pick(12),
                      1 + pick(28));
        record.replace(f.offset, f.width, Pad(date, f.width));
      }
    }
    return record;
  };

  // must_compile is true only for generator output, which is well typed. Mutated and random text
  // may fail, but only with a DatabaseError whose quote has the input's length and whose position
  // lies from 1 to one past the end.
  auto check = [&](const std::string& text, bool must_compile) {
    SCOPED_TRACE(text);
    std::optional<Expression> e;
    try {
      e.emplace(Expression::Compile(text, fields_));
    } catch (const DatabaseError& error) {
      EXPECT_FALSE(must_compile) << error.what();
      // Control bytes in the quote are replaced, one for one, so only the length is known.
      const std::string message = error.what();
      const std::string head = "Invalid expression \"";
      const std::string tail = "\" at position ";
      ASSERT_EQ(message.substr(0, head.size()), head);
      ASSERT_EQ(message.substr(head.size() + text.size(), tail.size()), tail) << message;
      // stoi reads the position's digits and stops at the ': ' that follows them.
      const int position = std::stoi(message.substr(head.size() + text.size() + tail.size()));
      EXPECT_GE(position, 1);
      // text.size() + 1 is allowed because a fault at the end, such as an expression cut short, is
      // reported one past the last character.
      EXPECT_LE(position, static_cast<int>(text.size()) + 1);
      return;
    }
    // Each compiled expression runs on three fresh random records. The value's kind must match the
    // compile-time kind, and a text value may be no longer than the compile-time width.
    for (int r = 0; r < 3; ++r) {
      const std::string record = random_record();
      const Value v = e->Evaluate(record.data());
      EXPECT_EQ(v.kind, e->result_kind());
      if (v.kind == Value::Kind::kText) {
        EXPECT_LE(static_cast<int>(v.text.size()), e->result_width());
      }
    }
  };

  // The noise holds operator and bracket characters, letters of the dotted words and of T and F,
  // digits, 'e' for exponents, a blank and one non-ASCII byte, so edits tend to make nearly valid
  // tokens.
  static const std::string kNoise = "()'\"[],.+-*/^$#=<>! TFANDOR0123456789xyzEe\xE9";
  std::vector<std::string> valid;
  for (int i = 0; i < 1500; ++i) {
    // 1500 well-typed expressions of a random kind, with depth 1 to 4; each must compile.
    valid.push_back(generator.Of(generator.AnyKind(), 1 + pick(4)));
    check(valid.back(), true);
  }
  // 2500 mutants of valid expressions, each with one to three edits: deleting a byte, inserting a
  // noise byte, or replacing a byte with noise or, one time in eight, with any byte value.
  for (int i = 0; i < 2500; ++i) {
    std::string text = valid[static_cast<size_t>(pick(static_cast<int>(valid.size())))];
    for (int m = 1 + pick(3); m > 0; --m) {
      // On empty text position 0 is used, where only an insertion has any effect.
      const size_t at = text.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(text.size())));
      switch (pick(3)) {
        case 0:
          if (!text.empty()) text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, kNoise[pick(static_cast<int>(kNoise.size()))]);
          break;
        default:
          if (!text.empty())
            text[at] = pick(8) == 0 ? static_cast<char>(pick(256))
                                    : kNoise[pick(static_cast<int>(kNoise.size()))];
      }
    }
    check(text, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::string text;
    // Zero to eleven noise bytes, so the empty string is among the inputs as well.
    for (int n = pick(12); n > 0; --n) text += kNoise[pick(static_cast<int>(kNoise.size()))];
    check(text, false);
  }
}

}  // namespace
}  // namespace dbase
