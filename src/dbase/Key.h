// Index keys in their stored .MDX forms, and their order.
//
//   C  character: the text blank-padded (or cut) to the key length; byte-by-byte order.
//   N  numeric: 12 bytes of dBase BCD (see MakeKey); ordered by sign, exponent, digits.
//   D  date: the Julian day number as an 8-byte little-endian IEEE double.
#pragma once

#include <string>
#include <string_view>

#include "dbase/Value.h"

namespace dbase {

enum class KeyType : char { kChar = 'C', kNumeric = 'N', kDate = 'D' };

inline constexpr int kNumericKeyLength = 12;
inline constexpr int kDateKeyLength = 8;
inline constexpr int kMaxKeyLength = 100;

// The stored key for a value. For kChar, `key_length` is the padded length; the other
// types have fixed lengths. A text value on a kChar tag is the usual case; numbers and
// dates are taken from Value::number and Value::date.
std::string MakeKey(const Value& value, KeyType type, int key_length);

// <0, 0, >0 as a orders before, equal to, after b.
int CompareKeys(KeyType type, std::string_view a, std::string_view b);

// A readable form of a stored key, for listings ("12.5", "19990101", the text itself).
std::string KeyToText(KeyType type, std::string_view key);

}  // namespace dbase
