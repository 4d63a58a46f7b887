/*
 * Turns the Options menu's date format value into QDate patterns for showing and reading dates,
 * and formats numbers and money with groups of three. A value of 1..12 picks a row of
 * kDateFormats, from which Pattern builds the pattern; any other value, including the starting 0,
 * falls back to the system locale's short format. Separator, Format and FormatPadded all derive
 * their result from Pattern, and Parse reads the same row, so a change to the table reaches every
 * one of them. NumberDisplay picks U.S. or system separators by its settings and hands every text
 * to Grouped.
 */
#include "store/DisplayFormats.h"

#include <array>
#include <cmath>

namespace store {

using namespace Qt::Literals::StringLiterals;

namespace {

// Row i holds value i + 1 because DateFormatByValue indexes by value - 1, so the rows must stay in
// value order.
constexpr std::array<DateFormat, kDateFormatCount> kDateFormats{{
    {1, u"mm/dd/yy", false, u'/', false},
    {2, u"mm-dd-yy", false, u'-', false},
    {3, u"mm.dd.yy", false, u'.', false},
    {4, u"dd/mm/yy", true, u'/', false},
    {5, u"dd-mm-yy", true, u'-', false},
    {6, u"dd.mm.yy", true, u'.', false},
    {7, u"mm/dd/yyyy", false, u'/', true},
    {8, u"mm-dd-yyyy", false, u'-', true},
    {9, u"mm.dd.yyyy", false, u'.', true},
    {10, u"dd/mm/yyyy", true, u'/', true},
    {11, u"dd-mm-yyyy", true, u'-', true},
    {12, u"dd.mm.yyyy", true, u'.', true},
}};

// Digits only, 1..max_digits of them; -1 otherwise.
int SmallNumber(QStringView text, int max_digits) {
  // Parse treats -1 as failure: "123" with max_digits 2 gives -1, and so does "" or "1a".
  if (text.isEmpty() || text.size() > max_digits) return -1;
  int value = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

}  // namespace

const DateFormat* DateFormatByValue(int value) {
  if (value < 1 || value > kDateFormatCount) return nullptr;
  return &kDateFormats[value - 1];
}

QString DateDisplay::Pattern() const {
  const DateFormat* format = DateFormatByValue(value_);
  if (format == nullptr) return QLocale::system().dateFormat(QLocale::ShortFormat);
  // Leading zeros affect only day and month; the year's digits come from the row, so value 10
  // without leading zeros gives "d/M/yyyy".
  const QString day = leading_zeros_ ? u"dd"_s : u"d"_s;
  const QString month = leading_zeros_ ? u"MM"_s : u"M"_s;
  const QString year = format->four_digit_year ? u"yyyy"_s : u"yy"_s;
  const QString sep(format->separator);
  return format->day_first ? day + sep + month + sep + year : month + sep + day + sep + year;
}

QChar DateDisplay::Separator() const {
  // A locale pattern such as "dd.MM.yyyy" yields "."; a pattern made only of letters yields "/".
  for (const QChar c : Pattern()) {
    if (!c.isLetter()) return c;
  }
  return u'/';
}

QString DateDisplay::Format(const QDate& date) const {
  if (!date.isValid()) return {};
  // QDate::toString with a pattern is locale-free for numbers, unlike QLocale's.
  return date.toString(Pattern());
}

QString DateDisplay::FormatPadded(const QDate& date) const {
  if (!date.isValid()) return {};
  QString padded;
  QChar last;
  // Each run of one letter becomes one full-width field, so "d/M/yy" becomes "dd/MM/yyyy"; letters
  // other than d, M and y, which a locale pattern may hold, are dropped.
  for (const QChar c : Pattern()) {
    if (c == last) continue;
    last = c;
    if (c == u'd') {
      padded += u"dd"_s;
    } else if (c == u'M') {
      padded += u"MM"_s;
    } else if (c == u'y') {
      padded += u"yyyy"_s;
    } else if (!c.isLetter()) {
      padded += c;
    }
  }
  return date.toString(padded);
}

QString DateDisplay::FormatJulianDay(qint64 julian_day) const {
  return Format(QDate::fromJulianDay(julian_day));
}

std::optional<QDate> DateDisplay::Parse(QStringView text, const QDate& today) const {
  const DateFormat* format = DateFormatByValue(value_);
  const QStringView trimmed = text.trimmed();
  if (format == nullptr) {
    const QDate date = QLocale::system().toDate(trimmed.toString(), QLocale::ShortFormat);
    if (!date.isValid()) return std::nullopt;
    return date;
  }
  // The typed separator must match the format's: "12-3-97" under format 1 splits into one part and
  // gives nothing.
  const auto parts = trimmed.split(format->separator);
  if (parts.size() != 3) return std::nullopt;
  const int first = SmallNumber(parts[0], 2);
  const int second = SmallNumber(parts[1], 2);
  const int day = format->day_first ? first : second;
  const int month = format->day_first ? second : first;
  // The year is read in full or in two digits whichever the format shows: the edit window's
  // date mask has room for four digits, and a collector types the year either way.
  int year = -1;
  if (parts[2].size() == 4) {
    year = SmallNumber(parts[2], 4);
  } else if (parts[2].size() == 2) {
    const int yy = SmallNumber(parts[2], 2);
    if (yy >= 0) {
      // With today in 2026, last is 2046: "97" gives 2046 - (1949 % 100) = 1997, "05" gives 2046 -
      // 41 = 2005 and "46" gives 2046; the added 100 keeps the remainder non-negative.
      const int last = today.year() + 20;  // the window's last year
      year = last - ((last - yy) % 100 + 100) % 100;
    }
  }
  // A year of one or three digits, or a day or month that is not one or two digits, leaves -1
  // here.
  if (day < 0 || month < 0 || year < 0) return std::nullopt;
  const QDate date(year, month, day);
  // Impossible dates such as 31/02/2024 are rejected by QDate itself.
  if (!date.isValid()) return std::nullopt;
  return date;
}

DateDisplay& CurrentDateDisplay() {
  // A single instance is made on the first call; a Set on it changes the format for every caller.
  static DateDisplay display;
  return display;
}

IntlValues IntlValues::FromTexts(QStringView decimal, QStringView thousand, int digits,
                                 int currency_digits) {
  IntlValues v;
  v.decimal = decimal.isEmpty() ? QChar(u' ') : decimal.front();
  v.thousand = thousand.isEmpty() ? QChar(u' ') : thousand.front();
  v.digits = digits;
  v.currency_digits = currency_digits;
  return v;
}

IntlValues IntlValues::FromLocale(const QLocale& locale) {
  return FromTexts(locale.decimalPoint(), locale.groupSeparator());
}

QString NumberDisplay::Grouped(int width, int decimals, double value, QChar decimal, QChar group) {
  if (decimals < 0) decimals = 0;
  // Halves away from zero: the fixed-point text of a double is otherwise rounded at its exact
  // binary value, which would show 2.675 as 2.67.
  const double scale = std::pow(10.0, decimals);
  // Example: 1234567.891 with two decimals scales to 123456789.1, rounds to 123456789 and divides
  // back to 1234567.89.
  double rounded = std::round(value * scale) / scale;
  // A scale so large that the product overflows leaves the value unrounded.
  if (!std::isfinite(rounded)) rounded = value;
  // -0.004 rounds to -0.0, which compares equal to zero, and this assignment turns it into +0.
  if (rounded == 0) rounded = 0;  // no "-0.00"
  QString text = QString::number(rounded, 'f', decimals);
  if (decimal != u'.') {
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) text[point] = decimal;
  }
  // The offset counts from the end of the text: "1234567.89" takes a group mark 6 from the end,
  // giving "1234,567.89", then 10 from the end, giving "1,234,567.89"; each step adds 4 for three
  // digits and the inserted mark.
  int offset = decimals == 0 ? 3 : decimals + 4;
  while (offset < text.size()) {
    text.insert(text.size() - offset, group);
    offset += 4;
  }
  // "-123456" would become "-,123,456" because the minus sign counts as a digit position; the mark
  // after it is removed.
  if (text.size() > 1 && text[0] == u'-' && text[1] == group) text.remove(1, 1);
  // A text longer than width is left whole.
  if (text.size() < width) text = QString(width - text.size(), u' ') + text;
  return text;
}

QString NumberDisplay::Number(int width, int decimals, double value) const {
  // Only a setting of 2 uses the system's separators; any other value gives U.S. ones.
  if (numeric_format_ == 2) return Grouped(width, decimals, value, intl_.decimal, intl_.thousand);
  return Grouped(width, decimals, value, u'.', u',');
}

QString NumberDisplay::Money(int width, double value) const {
  if (currency_format_ == 2) {
    return Grouped(width, intl_.currency_digits, value, intl_.decimal, intl_.thousand);
  }
  return Grouped(width, 2, value, u'.', u',');
}

}  // namespace store
