// How dates, numbers and money read on screen and in reports. The date format chosen in the
// Options menu is program-wide: grid, edit window, search, import and reports all show and
// parse dates through CurrentDateDisplay().
#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace store {

// One of the twelve date formats of the Options menu (values 1..12).
struct DateFormat {
  int value;
  const char16_t* caption;  // menu caption, "mm/dd/yy" ...
  bool day_first;
  QChar separator;
  bool four_digit_year;
};

inline constexpr int kDateFormatCount = 12;
// nullptr for a value outside 1..12.
const DateFormat* DateFormatByValue(int value);

class DateDisplay {
 public:
  // Starts with the platform's short date format, as a value outside 1..12 leaves it.
  DateDisplay() = default;

  // A value outside 1..12 means the platform's short date format.
  void Set(int value, bool leading_zeros) {
    value_ = value;
    leading_zeros_ = leading_zeros;
  }
  int value() const { return value_; }
  bool leading_zeros() const { return leading_zeros_; }
  // The QDate pattern in force, e.g. "M/d/yy" or "dd.MM.yyyy".
  QString Pattern() const;
  // The character between day, month and year in Pattern(); "/" when it has none.
  QChar Separator() const;

  // Empty for an invalid date (a blank date field).
  QString Format(const QDate& date) const;
  QString FormatJulianDay(qint64 julian_day) const;
  // In this format's order and separator, but always with two-digit day and month and a
  // four-digit year: the text a date mask of "99/99/9999" holds. Empty for an invalid date.
  QString FormatPadded(const QDate& date) const;

  // Day and month are taken with or without a leading zero whatever the setting, so text
  // typed either way is understood; so is a year of four digits or two in any format. A
  // two-digit year falls in the hundred years that end 20 years after `today`'s year (1997
  // and 2005 from "97" and "05" in 2026). Nothing for
  // text that is no valid date in this format, 13/45/1997 included.
  std::optional<QDate> Parse(QStringView text, const QDate& today = QDate::currentDate()) const;

 private:
  int value_ = 0;
  bool leading_zeros_ = false;
};

// The program-wide date display.
DateDisplay& CurrentDateDisplay();

// The international values of the system: decimal point, thousands separator and the
// decimals of numbers and of money.
struct IntlValues {
  QChar decimal = u'.';
  QChar thousand = u',';
  int digits = 2;
  int currency_digits = 2;

  // Only the first character counts; an empty text gives a blank.
  static IntlValues FromTexts(QStringView decimal, QStringView thousand, int digits = 2,
                              int currency_digits = 2);
  static IntlValues FromLocale(const QLocale& locale);
};

// Number and money text by the Numeric Format and Currency Format settings (1 U.S., 2 the
// system setting); the international values are injected so the result does not depend on
// the machine it runs on.
class NumberDisplay {
 public:
  NumberDisplay(int numeric_format, int currency_format, IntlValues intl)
      : numeric_format_(numeric_format), currency_format_(currency_format), intl_(intl) {}

  // `decimals` places, groups of three separated, padded with blanks on the left to `width`
  // (never cut). Rounds to nearest, halves away from zero as far as the double holds them;
  // a value that rounds to zero shows no minus sign.
  QString Number(int width, int decimals, double value) const;
  // Two places in the U.S. setting, the system's money decimals otherwise; no symbol.
  QString Money(int width, double value) const;

  // What the texts above are read back by (edit::ReadNumber and its kin).
  int numeric_format() const { return numeric_format_; }
  int currency_format() const { return currency_format_; }
  const IntlValues& intl() const { return intl_; }

 private:
  static QString Grouped(int width, int decimals, double value, QChar decimal, QChar group);

  int numeric_format_;
  int currency_format_;
  IntlValues intl_;
};

}  // namespace store
