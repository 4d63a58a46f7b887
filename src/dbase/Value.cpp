/*
 * Converts between Gregorian dates, Julian day numbers and the eight-character "YYYYMMDD" text,
 * using integer arithmetic only.
 */
#include "dbase/Value.h"


namespace dbase {

int32_t JulianDay(int year, int month, int day) {
  // Fliegel and Van Flandern's integer form for the Gregorian calendar.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void CivilDate(int32_t jdn, int* year, int* month, int* day) {
  // The inverse of JulianDay. b counts whole centuries, c is the day within that century, and d is
  // the year within it. e is the day within a year starting in March, and m is the month from
  // March (0..11), so m/10 moves January and February into the next year.
  const int a = jdn + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  *day = e - (153 * m + 2) / 5 + 1;
  *month = m + 3 - 12 * (m / 10);
  *year = 100 * b + d - 4800 + m / 10;
}

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string DateToDtos(int32_t jdn) {
  // Zero and negative numbers are blank dates.
  if (jdn <= 0) return std::string(8, ' ');
  int y, m, d;
  CivilDate(jdn, &y, &m, &d);
  std::string out(8, '0');
  // Digits are filled from the right: day, month, then four digits of the year modulo 10000. For
  // example, 2024-03-05 becomes "20240305".
  const int parts[] = {y % 10000, m, d};
  int pos = 7;
  for (int p = 2; p >= 0; --p) {
    int v = parts[p];
    for (int i = p == 0 ? 4 : 2; i > 0; --i, --pos, v /= 10) out[pos] = static_cast<char>('0' + v % 10);
  }
  return out;
}

bool DtosToDate(std::string_view text, int32_t* jdn) {
  // Text made of blanks only, an empty text included, reads as a blank date.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    *jdn = 0;
    return true;
  }
  if (text.size() != 8) return false;
  int parts[3] = {0, 0, 0};
  static constexpr int kLen[] = {4, 2, 2};
  size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < kLen[p]; ++i, ++pos) {
      const char c = text[pos];
      // A sign or blank among the eight characters makes the text invalid.
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  // Checked before converting, since JulianDay takes any numbers; "20230229" fails because 2023 is
  // no leap year.
  if (!IsValidDate(parts[0], parts[1], parts[2])) return false;
  *jdn = JulianDay(parts[0], parts[1], parts[2]);
  return true;
}

}  // namespace dbase
