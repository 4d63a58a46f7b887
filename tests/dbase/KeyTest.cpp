/*
 * Checks the byte form and the order of index keys made by MakeKey. Numeric keys are twelve-byte
 * decimal records that CompareKeys orders as their numbers. Date keys are Julian day numbers
 * stored as eight-byte little-endian doubles. Character keys are padded or cut to the key length
 * and compare as bytes. KeyToText turns each form back into text, and numbers the numeric form
 * cannot hold throw DatabaseError.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/Key.h"
#include "dbase/Value.h"

namespace dbase {
namespace {

// Renders bytes as upper-case hex pairs separated by single blanks, the form the expected strings
// below use. Each char is cast to uint8_t first, so a byte above 0x7F indexes kDigits with 0 to 15
// rather than a negative value.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// Numeric and date keys are made with a length of 0 throughout; their size comes from the key
// type, as the twelve and eight bytes checked below show.
std::string NumKey(double n) { return MakeKey(Value::Number(n), KeyType::kNumeric, 0); }

// Folds a comparison to -1, 0 or 1, so CompareKeys may return any magnitude. For example, Sign(-7)
// is (0) - (1) = -1.
int Sign(int c) { return (c > 0) - (c < 0); }

// One numeric case: the name reported on failure, the input, the expected bytes as Hex prints
// them, and the text KeyToText must give back.
struct BcdCase {
  const char* name;
  double value;
  const char* bytes;  // all 12
  std::string text;
};

TEST(KeyTest, NumbersTakeTheTwelveByteBcdForm) {
  const std::vector<BcdCase> cases = {
      {"a negative number sets the sign bit", -12.5, "36 8D 12 50 00 00 00 00 00 00 00 00",
       "-12.5"},
      {"the exponent byte counts the digits before the point", 123.45,
       "37 15 12 34 50 00 00 00 00 00 00 00", "123.45"},
      {"zero keeps no digits", 0, "34 01 00 00 00 00 00 00 00 00 00 00", "0"},
      {"negative zero is zero", -0.0, "34 01 00 00 00 00 00 00 00 00 00 00", "0"},
      {"one is a single digit", 1, "35 05 10 00 00 00 00 00 00 00 00 00", "1"},
      {"minus one differs from one only in the sign", -1, "35 85 10 00 00 00 00 00 00 00 00 00",
       "-1"},
      {"zeros after the point lower the exponent byte", 0.001,
       "32 05 10 00 00 00 00 00 00 00 00 00", "0.001"},
      {"0.1 stores its shortest decimal form", 0.1, "34 05 10 00 00 00 00 00 00 00 00 00", "0.1"},
      {"trailing zeros of a whole number are not stored", 1e15,
       "44 05 10 00 00 00 00 00 00 00 00 00", "1000000000000000"},
      {"a money amount", 1234.5678, "38 21 12 34 56 78 00 00 00 00 00 00", "1234.5678"},
      {"a number needing 17 digits keeps all of them", 1234567890123456789.0,
       "47 45 12 34 56 78 90 12 34 56 80 00", "1234567890123456800"},
      {"the largest exponent byte", 1e202, "FF 05 10 00 00 00 00 00 00 00 00 00",
       "1" + std::string(202, '0')},
      {"a number below the exponent's range indexes as zero", 1e-60,
       "34 01 00 00 00 00 00 00 00 00 00 00", "0"},
  };
  // Both directions are checked: the bytes MakeKey writes and the text KeyToText reads back from
  // them. This is how -0.0 and 1e-60 are both seen to come back as "0".
  for (const auto& c : cases) {
    const std::string key = NumKey(c.value);
    EXPECT_EQ(Hex(key), c.bytes) << c.name;
    EXPECT_EQ(KeyToText(KeyType::kNumeric, key), c.text) << c.name;
  }
}

// 1e202 is accepted above and 1e203 is not, for either sign. Infinity and NaN are refused in the
// same way, with DatabaseError rather than a clamped key.
TEST(KeyTest, NumbersTheKeyCannotHoldAreRefused) {
  EXPECT_THROW(NumKey(1e203), DatabaseError);
  EXPECT_THROW(NumKey(-1e250), DatabaseError);
  EXPECT_THROW(NumKey(std::numeric_limits<double>::infinity()), DatabaseError);
  EXPECT_THROW(NumKey(std::numeric_limits<double>::quiet_NaN()), DatabaseError);
}

TEST(KeyTest, NumericKeysSortAsTheirNumbers) {
  std::vector<double> values = {-1e200, -1e15,  -123.45, -12.5, -10,   -9.99,  -1,   -0.5, -0.1,
                                -0.001, -1e-50, 0,       1e-50, 0.001, 0.0011, 0.1,  0.5,  1,
                                1.5,    9.99,   10,      12.5,  100,   123.45, 1e15, 1e200};
  // The fixed seed gives the same 300 extra values on every run: mantissas from -10 up to 10,
  // times powers of ten from 1e-12 to 1e12.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 300; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  // Every ordered pair is compared, including each value with itself, against the sign of the
  // plain double comparison. ASSERT stops at the first mismatch instead of reporting the rest of
  // the roughly 100000 pairs.
  for (double a : values) {
    for (double b : values) {
      const int expected = (a > b) - (a < b);
      ASSERT_EQ(Sign(CompareKeys(KeyType::kNumeric, NumKey(a), NumKey(b))), expected)
          << a << " against " << b;
    }
  }
}

TEST(KeyTest, ZeroWrittenByOtherProgramsWithAnExponentStillSortsAsZero) {
  std::string zero_with_exponent = NumKey(0);
  zero_with_exponent[0] = 0x30;  // no digits, whatever the exponent byte says
  EXPECT_EQ(CompareKeys(KeyType::kNumeric, zero_with_exponent, NumKey(0)), 0);
  EXPECT_LT(CompareKeys(KeyType::kNumeric, zero_with_exponent, NumKey(0.001)), 0);
  EXPECT_GT(CompareKeys(KeyType::kNumeric, zero_with_exponent, NumKey(-0.001)), 0);
}

TEST(KeyTest, DatesAreJulianDaysAsLittleEndianDoubles) {
  // 1 January 1999 anchors the day conversion. The key's bytes are then assembled least
  // significant first and reinterpreted with bit_cast, which gives 2451180.0 only if the key is
  // that day as a little-endian double.
  const int32_t jdn = JulianDay(1999, 1, 1);
  ASSERT_EQ(jdn, 2451180);
  const std::string key = MakeKey(Value::Date(jdn), KeyType::kDate, 0);
  ASSERT_EQ(key.size(), 8u);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t{static_cast<uint8_t>(key[i])} << (8 * i);
  EXPECT_EQ(std::bit_cast<double>(bits), 2451180.0);
  EXPECT_EQ(KeyToText(KeyType::kDate, key), "19990101");

  // Day 0 is the blank date. Its key is eight zero bytes, and KeyToText shows it as eight blanks.
  const std::string blank = MakeKey(Value::Date(0), KeyType::kDate, 0);
  EXPECT_EQ(blank, std::string(8, '\0'));
  EXPECT_EQ(KeyToText(KeyType::kDate, blank), "        ");

  // Day 0 is compared like any other day number here, so its place among dates back to year 1
  // follows from its value alone.
  const std::vector<int32_t> days = {0,
                                     JulianDay(1, 1, 1),
                                     JulianDay(1899, 12, 31),
                                     JulianDay(1999, 1, 1),
                                     JulianDay(1999, 1, 2),
                                     JulianDay(2024, 2, 29),
                                     JulianDay(9999, 12, 31)};
  for (int32_t a : days) {
    for (int32_t b : days) {
      const int c = CompareKeys(KeyType::kDate, MakeKey(Value::Date(a), KeyType::kDate, 0),
                                MakeKey(Value::Date(b), KeyType::kDate, 0));
      EXPECT_EQ(Sign(c), (a > b) - (a < b)) << a << " against " << b;
    }
  }
}

// MakeKey pads a character key with blanks up to the length or cuts it down to it. KeyToText
// returns the stored bytes unchanged, padding included.
TEST(KeyTest, CharacterKeysArePaddedOrCutAndCompareAsBytes) {
  EXPECT_EQ(MakeKey(Value::Text("Penny"), KeyType::kChar, 8), "Penny   ");
  EXPECT_EQ(MakeKey(Value::Text("Sovereign"), KeyType::kChar, 4), "Sove");
  EXPECT_EQ(KeyToText(KeyType::kChar, "Penny   "), "Penny   ");

  // Byte order, not alphabetical: upper case before lower case, accented letters last.
  const std::vector<std::string> ascending = {"   ", "AAA", "AAB",      "ZZZ",
                                              "aaa", "zzz", "\xE9t\xE9"};
  // The expected sign comes from the positions in the list, so the list must stay in ascending
  // byte order.
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(Sign(CompareKeys(KeyType::kChar, ascending[i], ascending[j])), (i > j) - (i < j))
          << ascending[i] << " against " << ascending[j];
    }
  }
  EXPECT_LT(CompareKeys(KeyType::kChar, "AB", "ABC"), 0);  // a prefix comes first
}

}  // namespace
}  // namespace dbase
