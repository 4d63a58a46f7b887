/*
 * Tests ReadNumber and ReadWholeNumber, which read typed text under a format. Format 1 takes U.S.
 * marks and drops commas whatever the system marks are. Format 2 takes the decimal and thousands
 * marks held in an IntlValues.
 */
#include <gtest/gtest.h>

#include "edit/NumberText.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;

const store::IntlValues kUs;
// A default IntlValues reads like U.S. marks here. kGerman makes the comma the decimal mark and
// the point the thousands mark.
const store::IntlValues kGerman = store::IntlValues::FromTexts(u",", u".");

TEST(NumberTextTest, ReadsTheMarksOfTheChosenFormat) {
  struct Case {
    const char* name;
    QString text;
    int format;
    store::IntlValues intl;
    std::optional<double> value;
  };
  // In the last case, format 2 with kGerman drops the point in "1,234.50" as a thousands mark and
  // turns the comma into the decimal point, which gives 1.2345.
  const Case cases[] = {
      {"U.S. drops every comma", u" 1,234.50 "_s, 1, kGerman, 1234.5},
      {"system marks swap", u"1.234,50"_s, 2, kGerman, 1234.5},
      {"system marks like the U.S. ones", u"1,234.50"_s, 2, kUs, 1234.5},
      {"only the first decimal mark becomes a point", u"1,2,3"_s, 2, kGerman, std::nullopt},
      {"empty text is nought", u"   "_s, 1, kUs, 0.0},
      {"a sign is kept", u"-12.5"_s, 1, kUs, -12.5},
      {"letters do not convert", u"12abc"_s, 1, kUs, std::nullopt},
      {"U.S. text under the system setting reads as the system marks say", u"1,234.50"_s, 2,
       kGerman, 1.2345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadNumber(c.text, c.format, c.intl), c.value);
  }
}

TEST(NumberTextTest, WholeNumbersRefuseFractions) {
  EXPECT_EQ(ReadWholeNumber(u"1,000"_s, 1, kUs), 1000);
  EXPECT_EQ(ReadWholeNumber(u"1.000"_s, 2, kGerman), 1000);
  EXPECT_EQ(ReadWholeNumber(u""_s, 1, kUs), 0);
  EXPECT_EQ(ReadWholeNumber(u"2.5"_s, 1, kUs), std::nullopt);
  EXPECT_EQ(ReadWholeNumber(u"x"_s, 1, kUs), std::nullopt);
}

}  // namespace
}  // namespace edit
