/*
 * Checks DateDisplay's twelve numbered date formats in both directions, the window for two-digit
 * years, padded output and refusal of bad text, and the shared CurrentDateDisplay. It also checks
 * NumberDisplay's grouping, rounding and padding for plain numbers and money under the separators
 * given by IntlValues.
 */
#include <gtest/gtest.h>

#include "store/DisplayFormats.h"
#include "support/ScriptedDialogs.h"  // prints QStrings

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;

// A fixed reference day makes the two-digit-year window independent of the clock.
const QDate kToday(2026, 6, 1);

// As the table shows, values 1-3 put the month first with a two-digit year and "/", "-" or "." as
// separator. Values 4-6 put the day first, and 7-12 repeat both orders with four-digit years.
TEST(DisplayFormatsTest, TwelveDateFormatsShowAndParseBack) {
  struct Case {
    int value;
    QString with_zeros, without_zeros;
  };
  // 5 March 1997: day and month differ, so the order shows.
  const Case cases[] = {
      {1, u"03/05/97"_s, u"3/5/97"_s},      {2, u"03-05-97"_s, u"3-5-97"_s},
      {3, u"03.05.97"_s, u"3.5.97"_s},      {4, u"05/03/97"_s, u"5/3/97"_s},
      {5, u"05-03-97"_s, u"5-3-97"_s},      {6, u"05.03.97"_s, u"5.3.97"_s},
      {7, u"03/05/1997"_s, u"3/5/1997"_s},  {8, u"03-05-1997"_s, u"3-5-1997"_s},
      {9, u"03.05.1997"_s, u"3.5.1997"_s},  {10, u"05/03/1997"_s, u"5/3/1997"_s},
      {11, u"05-03-1997"_s, u"5-3-1997"_s}, {12, u"05.03.1997"_s, u"5.3.1997"_s},
  };
  const QDate date(1997, 3, 5);
  for (const Case& c : cases) {
    const DateFormat* format = DateFormatByValue(c.value);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->value, c.value);
    DateDisplay display;
    for (bool zeros : {true, false}) {
      display.Set(c.value, zeros);
      const QString text = zeros ? c.with_zeros : c.without_zeros;
      EXPECT_EQ(display.Format(date), text) << "format " << c.value << " zeros " << zeros;
      // Formatting from a Julian day number must give the same text as formatting the date.
      EXPECT_EQ(display.FormatJulianDay(date.toJulianDay()), text) << "format " << c.value;
      // Either spelling parses, whichever the setting.
      EXPECT_EQ(display.Parse(c.with_zeros, kToday), date) << "format " << c.value;
      EXPECT_EQ(display.Parse(c.without_zeros, kToday), date) << "format " << c.value;
    }
  }
  // Only values 1 to 12 name a format; anything else gives nullptr.
  EXPECT_EQ(DateFormatByValue(0), nullptr);
  EXPECT_EQ(DateFormatByValue(13), nullptr);
  EXPECT_EQ(QStringView(DateFormatByValue(11)->caption), u"dd-mm-yyyy");
}

// Relative to kToday's year, 46 reads as this century and 47 as the last, so the window reaches
// twenty years ahead.
TEST(DisplayFormatsTest, TwoDigitYearsFallInTheWindowAroundToday) {
  struct Case {
    const char* sentence;
    QString text;
    int year;
  };
  const Case cases[] = {
      {"a year of the last century stays there", u"03/05/97"_s, 1997},
      {"a recent year is this century", u"03/05/05"_s, 2005},
      {"up to twenty years ahead is this century", u"03/05/46"_s, 2046},
      {"beyond twenty years ahead is the last century", u"03/05/47"_s, 1947},
      {"00 is this century", u"03/05/00"_s, 2000},
  };
  DateDisplay display;
  display.Set(1, true);
  for (const Case& c : cases) {
    const auto date = display.Parse(c.text, kToday);
    ASSERT_TRUE(date.has_value()) << c.sentence;
    EXPECT_EQ(date->year(), c.year) << c.sentence;
  }
}

// Parsing takes either year width whatever the format shows: four digits under yy, two digits
// under yyyy.
TEST(DisplayFormatsTest, AYearIsReadInFourDigitsOrTwoWhateverTheFormatShows) {
  DateDisplay two_digits;
  two_digits.Set(1, true);  // mm/dd/yy
  EXPECT_EQ(two_digits.Parse(u"03/05/1897"_s, kToday), QDate(1897, 3, 5));
  DateDisplay four_digits;
  four_digits.Set(10, false);  // dd/mm/yyyy
  EXPECT_EQ(four_digits.Parse(u"5/3/97"_s, kToday), QDate(1997, 3, 5));
}

// Padded output always has leading zeros and a four-digit year, keeping only the format's order
// and separator, and it parses back. An invalid date gives an empty string.
TEST(DisplayFormatsTest, PaddedDatesKeepTheOrderAndSeparatorOfTheFormat) {
  const QDate date(1997, 3, 5);
  const std::pair<int, QString> cases[] = {
      {1, u"03/05/1997"_s}, {5, u"05-03-1997"_s}, {9, u"03.05.1997"_s}, {12, u"05.03.1997"_s}};
  for (const auto& [value, text] : cases) {
    DateDisplay display;
    display.Set(value, false);
    EXPECT_EQ(display.FormatPadded(date), text) << value;
    EXPECT_EQ(display.Parse(text, kToday), date) << value;
  }
  EXPECT_EQ(DateDisplay().FormatPadded(QDate()), QString());
}

TEST(DisplayFormatsTest, TextThatIsNoDateIsRefused) {
  struct Case {
    const char* sentence;
    int value;
    QString text;
  };
  const Case cases[] = {
      {"month 13 and day 45 are refused", 7, u"13/45/1997"_s},
      {"30 February is refused", 7, u"02/30/1997"_s},
      {"29 February of a common year is refused", 10, u"29/02/1997"_s},
      {"another separator is refused", 7, u"03-05-1997"_s},
      {"a three-digit year is refused", 7, u"03/05/997"_s},
      {"a missing part is refused", 1, u"03/05"_s},
      {"letters are refused", 1, u"ab/05/97"_s},
      {"an empty text is refused", 1, u""_s},
      {"a three-digit day is refused", 4, u"005/03/97"_s},
  };
  for (const Case& c : cases) {
    DateDisplay display;
    display.Set(c.value, true);
    EXPECT_EQ(display.Parse(c.text, kToday), std::nullopt) << c.sentence;
  }
  DateDisplay leap;
  leap.Set(10, false);
  // Surrounding blanks are trimmed before parsing.
  EXPECT_EQ(leap.Parse(u" 29/2/2000 ", kToday), QDate(2000, 2, 29))
      << "blanks around are allowed and a leap day is a date";
  EXPECT_EQ(leap.Format(QDate()), QString()) << "a blank date shows empty";
}

TEST(DisplayFormatsTest, CurrentDateDisplayIsShared) {
  // CurrentDateDisplay returns one shared object by reference. It is saved and restored so later
  // tests see the previous setting.
  const DateDisplay saved = CurrentDateDisplay();
  CurrentDateDisplay().Set(11, false);
  EXPECT_EQ(CurrentDateDisplay().Format(QDate(1997, 3, 5)), u"5-3-1997"_s);
  // Pattern uses Qt's date letters, where a single d or M means no leading zero.
  EXPECT_EQ(CurrentDateDisplay().Pattern(), u"d-M-yyyy"_s);
  CurrentDateDisplay() = saved;
}

TEST(DisplayFormatsTest, NumbersAreGroupedAndPadded) {
  struct Case {
    const char* sentence;
    int format;
    int width, decimals;
    double value;
    QString expected;
  };
  // FromTexts takes the decimal character first and the thousands separator second, so this gives
  // a comma decimal point and dots between thousands.
  const IntlValues european = IntlValues::FromTexts(u",", u".");
  const Case cases[] = {
      {"a number filling the width gets no blanks", 1, 12, 2, 1234567.891, u"1,234,567.89"_s},
      {"a negative whole number has no separator after the minus", 1, 0, 0, -123456, u"-123,456"_s},
      {"the system setting takes its decimal point and separator", 2, 0, 2, 1234.5, u"1.234,50"_s},
      {"a short number is padded on the left", 1, 10, 2, 12.5, u"     12.50"_s},
      {"a number wider than the width is not cut", 1, 3, 0, 1234567, u"1,234,567"_s},
      {"three digits get no separator", 1, 0, 0, 999, u"999"_s},
      {"four whole digits with no decimals get one", 1, 0, 0, 1000, u"1,000"_s},
      {"a negative number with decimals is grouped", 1, 0, 2, -1234.5, u"-1,234.50"_s},
      {"a negative number of three digits keeps its minus", 1, 0, 1, -123.4, u"-123.4"_s},
      {"halves round away from zero", 1, 0, 2, 2.675, u"2.68"_s},
      {"a value rounding to zero shows no minus", 1, 0, 2, -0.001, u"0.00"_s},
      {"the U.S. setting ignores the system's values", 1, 0, 2, 1234.5, u"1,234.50"_s},
      {"seven whole digits in the system setting", 2, 0, 3, -1234567.125, u"-1.234.567,125"_s},
  };
  for (const Case& c : cases) {
    // The second argument is the currency format, which Number does not use.
    const NumberDisplay display(c.format, 1, european);
    EXPECT_EQ(display.Number(c.width, c.decimals, c.value), c.expected) << c.sentence;
  }
}

TEST(DisplayFormatsTest, MoneyFollowsTheCurrencySetting) {
  struct Case {
    const char* sentence;
    int currency_format;
    IntlValues intl;
    int width;
    double value;
    QString expected;
  };
  // In the system setting 1234.5 becomes "1.235", rounded to no decimals, then padded to width 8.
  // An empty thousands text becomes a blank, as in "98 765,40". The U.S. setting keeps two
  // decimals whatever the system values.
  const Case cases[] = {
      {"U.S. money has two decimals and commas", 1, IntlValues::FromTexts(u",", u".", 2, 0), 12,
       1234567.891, u"1,234,567.89"_s},
      {"system money takes the system's money decimals", 2, IntlValues::FromTexts(u",", u".", 2, 0),
       8, 1234.5, u"   1.235"_s},
      {"an empty separator is a blank", 2, IntlValues::FromTexts(u",", u"", 2, 2), 0, 98765.4,
       u"98 765,40"_s},
      {"the numeric setting does not matter for money", 1, IntlValues::FromTexts(u",", u".", 2, 3),
       0, 10, u"10.00"_s},
  };
  for (const Case& c : cases) {
    const NumberDisplay display(2, c.currency_format, c.intl);
    EXPECT_EQ(display.Money(c.width, c.value), c.expected) << c.sentence;
  }
}

TEST(DisplayFormatsTest, IntlValuesTakeTheFirstCharacterOrABlank) {
  // Only the first character of each text is used; an empty text gives a blank.
  const IntlValues v = IntlValues::FromTexts(u",x", u"");
  EXPECT_EQ(v.decimal, u',');
  EXPECT_EQ(v.thousand, u' ');
  // FromLocale reads the separators from a QLocale; for German they are a comma decimal point and
  // a dot between thousands.
  const IntlValues german = IntlValues::FromLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(german.decimal, u',');
  EXPECT_EQ(german.thousand, u'.');
}

}  // namespace
}  // namespace store
