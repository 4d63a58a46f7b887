// Field descriptions and the conversion of field contents between their stored bytes in a
// .DBF record and engine values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbase/Value.h"

namespace dbase {

struct FieldDef {
  std::string name;  // as stored, at most 10 characters
  char type = 'C';   // C, N, F, D or L
  int width = 0;
  int decimals = 0;
  int offset = 0;  // of the field's first byte in a record (byte 0 is the deletion flag)
};

// Kinds of field a new table can be made with, and the stored form each one gets.
enum class FieldKind { kCharacter, kInteger, kFloat, kDate };
// Character of a width; integer as N(11,0), which holds every 32-bit value with its sign;
// floating point as N(20,4), the widest numeric column dBase IV allows with the decimals
// money needs; date as D(8), YYYYMMDD.
FieldDef MakeFieldDef(std::string name, FieldKind kind, int width = 0);

// Reads a field from a record. Character fields come back with trailing blanks removed;
// blank numbers read 0, blank or invalid dates read 0.
Value DecodeField(const FieldDef& field, const char* record);
// The stored bytes of a field, untouched.
inline std::string_view RawField(const FieldDef& field, const char* record) {
  return {record + field.offset, static_cast<size_t>(field.width)};
}
// `text` without the blanks before and after it.
inline std::string_view TrimBlanks(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}
// True when the field holds only blanks.
bool IsBlankField(const FieldDef& field, const char* record);

// Writers: throw DatabaseError (naming the field) when the value cannot be stored.
// Text is cut to a character field's width; on a numeric or date field it is converted.
void EncodeText(const FieldDef& field, std::string_view text, char* record);
void EncodeNumber(const FieldDef& field, double value, char* record);
void EncodeDate(const FieldDef& field, int32_t jdn, char* record);

// Parses a number written with '.' as decimal point (blanks around it allowed); false when
// the text is not a number. Independent of the C locale.
bool ParseNumber(std::string_view text, double* value);

// `value` rounded to `decimals` places, half away from zero, with the binary representation
// error removed first (8.995 gives "9.00", not "8.99"). No leading blanks; never "-0".
std::string RoundToText(double value, int decimals);

// dBase's STR layout: right-justified in `width`, with fewer decimals when the width is too
// small for them; nullopt when even the whole digits do not fit.
std::optional<std::string> FormatNumber(double value, int width, int decimals);

}  // namespace dbase
