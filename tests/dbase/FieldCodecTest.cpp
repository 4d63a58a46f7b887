/*
 * Checks the field codec: rounding doubles to decimal text, reading numbers compared with
 * std::from_chars, right-justified number formatting, encoding and decoding fields inside a record
 * buffer, and Julian day calendar conversions. Each test builds its own FieldDef values, assigns
 * offsets where a record is used, and works on a plain std::string as the record.
 */
#include "dbase/FieldCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

struct RoundCase {
  const char* name;
  double value;
  int decimals;
  const char* expected;
};

// The decimal value as written is what rounds. 8.995, held as a double just below the tie, still
// gives 9.00, and 999.995 carries into a new leading digit. A negative that rounds to zero prints
// with no sign.
TEST(FieldCodecTest, RoundsHalfAwayFromZeroWithoutRepresentationError) {
  const std::vector<RoundCase> cases = {
      {"a tie that binary makes slightly low rounds up", 8.995, 2, "9.00"},
      {"a tie rounds away from zero when negative", -2.5, 0, "-3"},
      {"a positive tie rounds up", 2.5, 0, "3"},
      {"a value below the tie rounds down", 2.4999, 0, "2"},
      {"a carry runs through every digit", 999.995, 2, "1000.00"},
      {"zero keeps its decimals", 0, 2, "0.00"},
      {"a negative that rounds to zero loses its sign", -0.001, 2, "0.00"},
      {"small fractions keep their leading zeros", 0.0625, 3, "0.063"},
      {"large whole numbers keep every digit", 123456789012.0, 0, "123456789012"},
      {"decimals are padded with zeros", 1.5, 4, "1.5000"},
      {"1.005 is a tie in decimal", 1.005, 2, "1.01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToText(c.value, c.decimals), c.expected) << c.name;
  }
}

// What the standard library reads from the text, blanks and a leading '+' taken off.
std::optional<double> StandardReading(std::string_view text) {
  // Blank-only text reads as nothing. Otherwise, blanks are trimmed from both ends, and the rest
  // must be consumed entirely, so '1 2' and '1.2.3' read as nothing.
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::nullopt;
  text = text.substr(b, text.find_last_not_of(' ') - b + 1);
  // text is non-empty here because a non-blank was found. Only one '+' is removed, so '+-3' is
  // read by from_chars as -3.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v,
                                         std::chars_format::fixed | std::chars_format::scientific);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// ParseNumber must accept exactly the texts the standard reading accepts and produce the same
// bits, so '-0.00' must come out as negative zero.
TEST(FieldCodecTest, NumbersReadAsTheNearestDoubleToTheirText) {
  std::vector<std::string> texts = {"   12.50",
                                    "-0.00",
                                    "0",
                                    "5.",
                                    ".5",
                                    "-.5",
                                    "+3",
                                    "+-3",
                                    "1.2.3",
                                    "1 2",
                                    "-",
                                    ".",
                                    "1e3",
                                    "2.5E-2",
                                    "999999999999999",
                                    "9999999999999999",
                                    "0.1",
                                    "123456789.123456",
                                    "-99999999.99",
                                    "00000.001",
                                    "12345678901234567890",
                                    "0.000000000000001"};
  // Money and counts as fields hold them, over the whole range of digits and decimals.
  std::mt19937_64 random(97);
  // The whole part is below 10^15, shifted right by 0 to 49 bits, so short and long numbers both
  // occur. With d decimals, d zeros are prefixed and a point is placed before the last d digits: 5
  // with 2 decimals becomes '005', then '0.05'. One text in three is negative, and each has 0 to 3
  // leading blanks.
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(random() % 8);
    const uint64_t whole = random() % 1000000000000000ull >> (random() % 50);
    std::string text = std::to_string(whole);
    if (decimals > 0) {
      text.insert(0, std::string(static_cast<size_t>(decimals), '0'));
      text.insert(text.size() - static_cast<size_t>(decimals), ".");
    }
    if (random() % 3 == 0) text.insert(0, "-");
    texts.push_back(std::string(random() % 4, ' ') + text);
  }
  for (const std::string& text : texts) {
    double ours = 0;
    const bool read = ParseNumber(text, &ours);
    const std::optional<double> standard = StandardReading(text);
    ASSERT_EQ(read, standard.has_value()) << '"' << text << '"';
    if (!read) continue;
    // The same double, bit for bit (the sign of a zero too).
    ASSERT_EQ(std::bit_cast<uint64_t>(ours), std::bit_cast<uint64_t>(*standard))
        << '"' << text << '"';
  }
}

// 12345.678 in 5 columns drops both decimals and rounds to 12346, while 123456 cannot fit in 5
// columns at all and gives no value.
TEST(FieldCodecTest, FormatNumberRightJustifiesAndGivesUpDecimalsBeforeFailing) {
  EXPECT_EQ(FormatNumber(12.5, 10, 2).value(), "     12.50");
  EXPECT_EQ(FormatNumber(-12.5, 6, 2).value(), "-12.50");
  EXPECT_EQ(FormatNumber(-12.5, 5, 2).value(), "-12.5");  // one decimal less
  EXPECT_EQ(FormatNumber(12345.678, 5, 2).value(), "12346");
  EXPECT_FALSE(FormatNumber(123456.0, 5, 0).has_value());
}

TEST(FieldCodecTest, FieldsRoundTripThroughTheirStoredForm) {
  std::vector<FieldDef> fields = {
      MakeFieldDef("NAME", FieldKind::kCharacter, 6), MakeFieldDef("COUNT", FieldKind::kInteger),
      MakeFieldDef("PRICE", FieldKind::kFloat), MakeFieldDef("BOUGHT", FieldKind::kDate)};
  // Offsets start at 1, leaving byte 0 for the deletion flag, and each field follows the previous
  // one by the width MakeFieldDef gave it.
  int offset = 1;
  for (auto& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  std::string record(static_cast<size_t>(offset), ' ');
  char* r = record.data();

  EncodeText(fields[0], "Sixpence", r);  // cut to the width
  EXPECT_EQ(DecodeField(fields[0], r).text, "Sixpen");
  EncodeText(fields[0], "Ab", r);  // padded, read back trimmed
  EXPECT_EQ(RawField(fields[0], r), "Ab    ");
  EXPECT_EQ(DecodeField(fields[0], r).text, "Ab");

  EncodeNumber(fields[1], -2147483648.0, r);
  EXPECT_EQ(RawField(fields[1], r), "-2147483648");
  EncodeText(fields[2], " 1234.56789 ", r);
  // The stored text implies a 20-wide float field with 4 decimals: 1234.56789 rounds to 1234.5679
  // and is right-justified after 11 blanks.
  EXPECT_EQ(RawField(fields[2], r), "           1234.5679");
  EXPECT_DOUBLE_EQ(DecodeField(fields[2], r).number, 1234.5679);
  EncodeText(fields[2], "", r);
  EXPECT_TRUE(IsBlankField(fields[2], r));
  EXPECT_EQ(DecodeField(fields[2], r).number, 0);

  // Dashed text is accepted and stored as 19990101, and its Julian day 2451180 matches
  // JulianDay(1999, 1, 1) in the calendar test.
  EncodeText(fields[3], "1999-01-01", r);
  EXPECT_EQ(RawField(fields[3], r), "19990101");
  EXPECT_EQ(DecodeField(fields[3], r).date, 2451180);
  EncodeText(fields[3], "", r);
  EXPECT_EQ(DecodeField(fields[3], r).date, 0);  // a blank date reads as 0

  // Text that is not a number, 31 February, and a value too wide for the integer field each throw
  // instead of writing the record.
  EXPECT_THROW(EncodeText(fields[1], "12abc", r), DatabaseError);
  EXPECT_THROW(EncodeText(fields[3], "19990231", r), DatabaseError);
  EXPECT_THROW(EncodeNumber(fields[1], 1e12, r), DatabaseError);
}

TEST(FieldCodecTest, NumericTextIsStoredAsTheFieldLaysItOut) {
  FieldDef money{"PRICE", 'N', 12, 2, 1};
  struct Case {
    const char* name;
    const char* text;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"plain decimals are padded", "12.5", "       12.50"},
      {"leading zeros go", "007.5", "        7.50"},
      {"a sign is kept", "-3", "       -3.00"},
      {"a negative zero loses its sign", "-0.00", "        0.00"},
      {"a bare fraction gets its zero", ".25", "        0.25"},
      {"a plus sign is taken", "+4", "        4.00"},
      {"more decimals than kept are rounded half away from zero", "12.345", "       12.35"},
      {"an exponent is read", "1e3", "     1000.00"},
      {"a number too wide for its decimals keeps its whole digits", "1234567890.5", "1234567890.5"},
  };
  // The stored strings are 12 bytes wide with 2 decimals at offset 1, so a 13-byte record holds
  // the field.
  std::string record(13, ' ');
  for (const auto& c : cases) {
    EncodeText(money, c.text, record.data());
    EXPECT_EQ(RawField(money, record.data()), c.stored) << c.name;
  }
  for (const char* bad : {"12,5", "1.2.3", "-", ".", "abc", "12 5"}) {
    EXPECT_THROW(EncodeText(money, bad, record.data()), DatabaseError) << bad;
  }
  // Fourteen whole digits cannot fit in 12 columns even with no decimals, unlike 1234567890.5
  // above, which only gives up one decimal.
  EXPECT_THROW(EncodeText(money, "12345678901234", record.data()), DatabaseError);
}

TEST(FieldCodecTest, JulianDaysRoundTripAcrossTheCalendar) {
  EXPECT_EQ(JulianDay(1999, 1, 1), 2451180);
  EXPECT_EQ(JulianDay(2000, 3, 1) - JulianDay(2000, 2, 28), 2);  // 2000 is a leap year
  EXPECT_EQ(JulianDay(1900, 3, 1) - JulianDay(1900, 2, 28), 1);  // 1900 is not
  // Every 97th day from 1 January of year 1 to 31 December 9999 must convert to a valid civil date
  // and back to the same day number.
  for (int32_t jdn = JulianDay(1, 1, 1); jdn < JulianDay(9999, 12, 31); jdn += 97) {
    int y, m, d;
    CivilDate(jdn, &y, &m, &d);
    ASSERT_TRUE(IsValidDate(y, m, d));
    ASSERT_EQ(JulianDay(y, m, d), jdn);
  }
  // jdn starts at -1, not 0, so the blank reading must actually set it to 0 for the check to pass.
  int32_t jdn = -1;
  EXPECT_TRUE(DtosToDate("        ", &jdn));
  EXPECT_EQ(jdn, 0);
  EXPECT_EQ(DateToDtos(0), "        ");
  EXPECT_FALSE(DtosToDate("1999-1-1", &jdn));
}

}  // namespace
}  // namespace dbase
