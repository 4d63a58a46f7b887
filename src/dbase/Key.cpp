#include "dbase/Key.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

// Numeric keys: byte 0 holds 52 + the number of digits before the decimal point, byte 1
// the sign (bit 7), the count of stored digits (bits 2-6) and the constant 01 (bits 0-1),
// and bytes 2-11 up to 20 digits, two to a byte, high nibble first.
constexpr int kExponentBias = 52;
constexpr int kMaxBcdDigits = 20;
constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kLowBits = 0x01;

std::string NumericKey(double number) {
  if (!std::isfinite(number))
    throw DatabaseError("cannot index a number that is not finite", ErrorKind::kBadArgument);
  std::string key(kNumericKeyLength, '\0');
  // Zero (either sign) keeps no digits; its exponent byte is the bias itself, which is what
  // other xBase libraries write for it. CompareKeys sets it apart from the exponent order.
  if (number == 0) {
    key[0] = static_cast<char>(kExponentBias);
    key[1] = static_cast<char>(kLowBits);
    return key;
  }
  // The shortest text that reads back as the same double: 0.1 gives the single digit 1
  // rather than the 17 digits of its binary value.
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, std::fabs(number), std::chars_format::scientific);
  const std::string_view sci(text, static_cast<size_t>(result.ptr - text));
  const size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  // A double never needs more than 17 digits to round-trip; the cut only guards the key's
  // 20-digit room should that ever change.
  if (digits.size() > static_cast<size_t>(kMaxBcdDigits)) digits.resize(kMaxBcdDigits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int before_point = exponent + 1;
  const int stored_exponent = kExponentBias + before_point;
  if (stored_exponent > 255)
    throw DatabaseError("number too large for an index key", ErrorKind::kBadArgument);
  if (stored_exponent < 0) {
    // Below 1e-53 the exponent byte has no room; such values index as zero.
    key[0] = static_cast<char>(kExponentBias);
    key[1] = static_cast<char>(kLowBits);
    return key;
  }
  key[0] = static_cast<char>(stored_exponent);
  key[1] = static_cast<char>((number < 0 ? kSignBit : 0) | (digits.size() << 2) | kLowBits);
  uint8_t packed[kMaxBcdDigits / 2] = {};
  for (size_t i = 0; i < digits.size(); ++i) {
    const int nibble = digits[i] - '0';
    packed[i / 2] = static_cast<uint8_t>(packed[i / 2] | (i % 2 == 0 ? nibble << 4 : nibble));
  }
  for (size_t i = 0; i < sizeof packed; ++i) key[2 + i] = static_cast<char>(packed[i]);
  return key;
}

std::string DateKey(int32_t jdn) {
  const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(jdn));
  std::string key(kDateKeyLength, '\0');
  for (int i = 0; i < kDateKeyLength; ++i) key[i] = static_cast<char>(bits >> (8 * i));
  return key;
}

double DateKeyValue(std::string_view key) {
  uint64_t bits = 0;
  for (int i = 0; i < kDateKeyLength; ++i) {
    bits |= static_cast<uint64_t>(static_cast<uint8_t>(key[i])) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

// Maps a stored date key to an unsigned number in the same order as the doubles, so that
// every pair of keys compares, NaNs from a damaged file included (std::sort needs that).
uint64_t DateOrder(std::string_view key) {
  double d = DateKeyValue(key);
  if (d == 0) d = 0;  // -0 and +0 are one date
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

// -1 for a negative number, 0 for zero, +1 for a positive one.
int NumericClass(std::string_view key) {
  bool has_digits = false;
  for (size_t i = 2; i < static_cast<size_t>(kNumericKeyLength); ++i) {
    if (key[i] != 0) has_digits = true;
  }
  if (!has_digits) return 0;
  return (static_cast<uint8_t>(key[1]) & kSignBit) ? -1 : 1;
}

int CompareNumeric(std::string_view a, std::string_view b) {
  const int class_a = NumericClass(a);
  const int class_b = NumericClass(b);
  if (class_a != class_b) return class_a < class_b ? -1 : 1;
  if (class_a == 0) return 0;
  int c =
      static_cast<int>(static_cast<uint8_t>(a[0])) - static_cast<int>(static_cast<uint8_t>(b[0]));
  if (c == 0) c = std::memcmp(a.data() + 2, b.data() + 2, kNumericKeyLength - 2);
  if (c == 0) return 0;
  const int sign = (c < 0) ? -1 : 1;
  return class_a < 0 ? -sign : sign;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string HexText(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : key) {
    const auto b = static_cast<uint8_t>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string NumericText(std::string_view key) {
  const auto count = std::min<int>((static_cast<uint8_t>(key[1]) >> 2) & 0x1F, kMaxBcdDigits);
  if (NumericClass(key) == 0) return "0";
  std::string digits;
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(key[2 + i / 2]);
    const int d = i % 2 == 0 ? byte >> 4 : byte & 15;
    digits.push_back(d <= 9 ? static_cast<char>('0' + d) : '?');
  }
  const int before_point = static_cast<int>(static_cast<uint8_t>(key[0])) - kExponentBias;
  std::string out = (static_cast<uint8_t>(key[1]) & kSignBit) ? "-" : "";
  if (before_point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-before_point), '0') + digits;
  } else if (before_point >= count) {
    out += digits + std::string(static_cast<size_t>(before_point - count), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(before_point)) + "." +
           digits.substr(static_cast<size_t>(before_point));
  }
  return out;
}

std::string DateText(std::string_view key) {
  const double d = DateKeyValue(key);
  if (d == 0) return DateToDtos(0);
  // JDN 1721426 is 0001-01-01 and 5373484 is 9999-12-31: anything else is no calendar date.
  if (!(d >= 1721426 && d <= 5373484)) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
  }
  return DateToDtos(static_cast<int32_t>(d));
}

}  // namespace

std::string MakeKey(const Value& value, KeyType type, int key_length) {
  switch (type) {
    case KeyType::kChar: {
      std::string text;
      switch (value.kind) {
        case Value::Kind::kText:
          text = value.text;
          break;
        case Value::Kind::kDate:
          text = DateToDtos(value.date);
          break;
        case Value::Kind::kLogical:
          text = value.logical ? "T" : "F";
          break;
        case Value::Kind::kNumber: {
          char buf[64];
          const auto r = std::to_chars(buf, buf + sizeof buf, value.number);
          text.assign(buf, r.ptr);
          break;
        }
      }
      text.resize(static_cast<size_t>(std::max(key_length, 0)), ' ');
      return text;
    }
    case KeyType::kNumeric:
      return NumericKey(value.number);
    case KeyType::kDate:
      return DateKey(value.date);
  }
  throw DatabaseError("unknown key type", ErrorKind::kBadArgument);
}

int CompareKeys(KeyType type, std::string_view a, std::string_view b) {
  switch (type) {
    case KeyType::kNumeric:
      if (a.size() == kNumericKeyLength && b.size() == kNumericKeyLength) {
        return CompareNumeric(a, b);
      }
      break;
    case KeyType::kDate:
      if (a.size() == kDateKeyLength && b.size() == kDateKeyLength) {
        const uint64_t x = DateOrder(a);
        const uint64_t y = DateOrder(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      break;
    case KeyType::kChar:
      break;
  }
  return CompareBytes(a, b);
}

std::string KeyToText(KeyType type, std::string_view key) {
  switch (type) {
    case KeyType::kNumeric:
      return key.size() == kNumericKeyLength ? NumericText(key) : HexText(key);
    case KeyType::kDate:
      return key.size() == kDateKeyLength ? DateText(key) : HexText(key);
    case KeyType::kChar:
      break;
  }
  return std::string(key);
}

}  // namespace dbase
