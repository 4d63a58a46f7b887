// Values as the engine hands them around: field contents, expression results and key
// sources. Dates are Julian day numbers (the count dBase itself keys dates by), 0 = blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbase {

struct Value {
  enum class Kind { kText, kNumber, kDate, kLogical };

  Kind kind = Kind::kText;
  std::string text;    // kText: bytes as stored (Windows-1252), trailing blanks kept
  double number = 0;   // kNumber
  int32_t date = 0;    // kDate: Julian day number, 0 = blank
  bool logical = false;

  static Value Text(std::string s) { Value v; v.text = std::move(s); return v; }
  static Value Number(double n) { Value v; v.kind = Kind::kNumber; v.number = n; return v; }
  static Value Date(int32_t jdn) { Value v; v.kind = Kind::kDate; v.date = jdn; return v; }
  static Value Logical(bool b) { Value v; v.kind = Kind::kLogical; v.logical = b; return v; }
};

// Julian day number of a Gregorian date; the date must be valid (see IsValidDate).
int32_t JulianDay(int year, int month, int day);
// Splits a Julian day number (> 0) into a Gregorian date.
void CivilDate(int32_t jdn, int* year, int* month, int* day);
bool IsValidDate(int year, int month, int day);

// "YYYYMMDD", or eight blanks for a blank date.
std::string DateToDtos(int32_t jdn);
// Reads "YYYYMMDD"; blanks give 0. Returns false when the text is no valid date.
bool DtosToDate(std::string_view text, int32_t* jdn);

}  // namespace dbase
