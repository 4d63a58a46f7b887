/*
 * Converts between the fixed-width text of .DBF record fields and Values. Decoding reads a field's
 * bytes by its type letter: N and F are numbers, D is dates, L is logicals, and anything else is
 * text with trailing blanks trimmed. Encoding lays text, numbers or dates into the field's slot
 * through Store, which pads with spaces on the right, or right-aligns numbers first. Numbers are
 * written by RoundToText, which rounds decimally from 15 significant digits, and FormatNumber,
 * which drops decimals until the text fits. Encoders throw a kBadArgument DatabaseError naming the
 * field, while decoders turn unreadable numbers and dates into zero.
 */
#include "dbase/FieldCodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

// Most numeric fields hold a plain decimal of a few digits ("-12.50"): read as a whole number
// of its last place, then divided by that place's power of ten. With at most 15 digits both are
// exact in a double, and a division rounds correctly, so this is the double nearest the text,
// as from_chars gives it, without its general work. Nothing for any other text.
std::optional<double> ReadPlainDecimal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;
  size_t i = 0;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) ++i;
  uint64_t whole = 0;
  int digits = 0;
  int decimals = -1;  // -1 until the point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros count as digits here, so a long zero-padded number also falls through to
      // from_chars rather than risk a whole part beyond exact double range.
      if (++digits > kMaxDigits) return std::nullopt;
      whole = whole * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  // "", "-" and "." have no digits. "5." keeps decimals at 0, so there is no division, and ".5"
  // gives whole 5 with decimals 1, which is 0.5.
  if (digits == 0) return std::nullopt;
  double v = static_cast<double>(whole);
  // "-12.50" gives whole 1250 and decimals 2, so 1250 / 100 = 12.5, negated below.
  if (decimals > 0) v /= kPowersOfTen[decimals];
  return negative ? -v : v;
}

DatabaseError FieldFault(const FieldDef& field, const std::string& fault) {
  return DatabaseError("field " + field.name + ": " + fault, ErrorKind::kBadArgument);
}

// At most field.width bytes are copied, so longer text is cut. The rest of the slot is filled with
// spaces, so every byte of the field is written.
void Store(const FieldDef& field, std::string_view bytes, char* record) {
  char* out = record + field.offset;
  const size_t n = std::min(bytes.size(), static_cast<size_t>(field.width));
  if (n > 0) std::memcpy(out, bytes.data(), n);
  std::memset(out + n, ' ', static_cast<size_t>(field.width) - n);
}

// Text that is already a plain decimal number with no more decimals than the field keeps is
// laid out directly, without a detour through binary floating point. "007.5" with 2
// decimals gives "7.50"; anything else (exponents, too many decimals) gives nullopt.
std::optional<std::string> PlainDecimal(std::string_view t, int decimals) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  const auto digits = [&] {
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return t.substr(start, i - start);
  };
  std::string_view whole = digits();
  std::string_view frac;
  if (i < t.size() && t[i] == '.') {
    ++i;
    frac = digits();
  }
  // This rejects trailing junk, a bare sign or point, and more fraction digits than the field
  // keeps. "5." passes even with 0 decimals because its fraction is empty.
  if (i != t.size() || (whole.empty() && frac.empty()) ||
      frac.size() > static_cast<size_t>(decimals)) {
    return std::nullopt;
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  std::string out = whole.empty() ? std::string("0") : std::string(whole);
  if (decimals > 0) {
    out += '.';
    out += frac;
    out.append(static_cast<size_t>(decimals) - frac.size(), '0');
  }
  // A sign goes in only if some digit is nonzero, so "-0.00" is stored as "0.00".
  if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

// Only character fields use `width`. Integer fields are always 11 wide, and float fields are 20
// wide with 4 decimals.
FieldDef MakeFieldDef(std::string name, FieldKind kind, int width) {
  FieldDef f;
  f.name = std::move(name);
  switch (kind) {
    case FieldKind::kCharacter: f.type = 'C'; f.width = width; break;
    case FieldKind::kInteger: f.type = 'N'; f.width = 11; break;
    case FieldKind::kFloat: f.type = 'N'; f.width = 20; f.decimals = 4; break;
    case FieldKind::kDate: f.type = 'D'; f.width = 8; break;
  }
  return f;
}

bool IsBlankField(const FieldDef& field, const char* record) {
  return RawField(field, record).find_first_not_of(' ') == std::string_view::npos;
}

// Blanks are trimmed and one leading '+' is dropped. On failure `*value` is left untouched.
bool ParseNumber(std::string_view text, double* value) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  if (const std::optional<double> plain = ReadPlainDecimal(text)) {
    *value = *plain;
    return true;
  }
  // from_chars takes no leading '+'; it does take ".5" and "5.".
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v,
                                   std::chars_format::fixed | std::chars_format::scientific);
  // A partial parse, an out-of-range value or text such as "inf" or "nan" all count as failure.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

Value DecodeField(const FieldDef& field, const char* record) {
  const std::string_view raw = RawField(field, record);
  switch (field.type) {
    case 'N':
    case 'F': {
      double v = 0;
      // A blank or malformed number decodes as 0, the same as a stored zero. IsBlankField tells
      // the two apart.
      if (!ParseNumber(raw, &v)) v = 0;
      return Value::Number(v);
    }
    case 'D': {
      int32_t jdn = 0;
      if (!DtosToDate(raw, &jdn)) jdn = 0;
      return Value::Date(jdn);
    }
    case 'L': {
      const char c = raw.empty() ? ' ' : raw[0];
      // Any other first byte, including '?' and a blank, reads as false.
      return Value::Logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default: {
      const size_t end = raw.find_last_not_of(' ');
      return Value::Text(std::string(end == std::string_view::npos ? std::string_view()
                                                                    : raw.substr(0, end + 1)));
    }
  }
}

std::string RoundToText(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  const bool negative = value < 0;
  // Fifteen significant digits are what a double holds faithfully: reading them first
  // removes the representation error before the decimal rounding.
  char buf[64];
  // Scientific form with 14 digits after the point gives 15 significant digits, e.g. 0.125 becomes
  // "1.25000000000000e-01" with exponent -1.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e_pos = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  std::string digits;  // the 15 significant digits, value = 0.d1d2... * 10^(exponent+1)
  for (size_t i = 0; i < e_pos; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // Digits before the point: exponent + 1. Place them on a fixed grid of
  // `int_digits` . `decimals`, then round at the last kept place.
  const int point = exponent + 1;  // position of the decimal point within `digits`
  std::string whole, frac;
  for (int i = 0; i < point; ++i) whole += i < static_cast<int>(digits.size()) ? digits[i] : '0';
  if (whole.empty()) whole = "0";
  for (int i = point; i < static_cast<int>(digits.size()); ++i) {
    // When the point falls before the first digit, e.g. 0.00123 with point -2, zeros are emitted
    // for the negative positions, so frac becomes "00123...".
    frac += i < 0 ? '0' : digits[i];
  }
  // Rounding looks only at the first dropped digit and rounds the magnitude half up. With 0.125 at
  // 2 decimals, number is "012", frac[2] is '5', and the result is "013", which is "0.13".
  bool round_up = static_cast<int>(frac.size()) > decimals && frac[decimals] >= '5';
  frac.resize(static_cast<size_t>(std::max(decimals, 0)), '0');
  std::string number = whole + frac;  // all digits, the point implied before the last `decimals`
  if (round_up) {
    int i = static_cast<int>(number.size()) - 1;
    while (i >= 0 && number[i] == '9') number[i--] = '0';
    if (i >= 0) {
      ++number[i];
    } else {
      number.insert(number.begin(), '1');
    }
  }
  const size_t whole_len = number.size() - static_cast<size_t>(decimals);
  std::string out = number.substr(0, whole_len);
  const size_t lead = out.find_first_not_of('0');
  out = lead == std::string::npos ? "0" : out.substr(lead);
  if (decimals > 0) out += '.' + number.substr(whole_len);
  // This looks at the rounded digits, so -0.001 at 2 decimals gives "0.00" with no minus sign.
  const bool all_zero = number.find_first_not_of('0') == std::string::npos;
  if (negative && !all_zero) out.insert(out.begin(), '-');
  return out;
}

std::optional<std::string> FormatNumber(double value, int width, int decimals) {
  // The declared decimals are tried first, then one fewer at a time. For 123.456 with width 6 and
  // 3 decimals, "123.456" is too long, so d=2 gives "123.46". The result is nullopt only when even
  // the whole-number form is too wide.
  for (int d = decimals; d >= 0; --d) {
    std::string s = RoundToText(value, d);
    if (static_cast<int>(s.size()) <= width) {
      return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
    }
  }
  return std::nullopt;
}

void EncodeText(const FieldDef& field, std::string_view text, char* record) {
  switch (field.type) {
    case 'N':
    case 'F': {
      const std::string_view t = TrimBlanks(text);
      if (t.empty()) return Store(field, {}, record);
      // The plain path keeps the text's own digits exactly. If it is too wide, the text goes
      // through ParseNumber, where FormatNumber may still fit it by dropping decimals.
      if (auto plain = PlainDecimal(t, field.decimals); plain && plain->size() <= static_cast<size_t>(field.width)) {
        return Store(field, std::string(static_cast<size_t>(field.width) - plain->size(), ' ') + *plain, record);
      }
      double v = 0;
      if (!ParseNumber(text, &v)) {
        throw FieldFault(field, "\"" + std::string(text) + "\" is not a number");
      }
      return EncodeNumber(field, v, record);
    }
    case 'D': {
      std::string_view t = TrimBlanks(text);
      std::string compact;
      // Only the dash positions are checked here. DtosToDate then judges the compacted YYYYMMDD
      // text.
      if (t.size() == 10 && t[4] == '-' && t[7] == '-') {  // YYYY-MM-DD
        compact = std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
        t = compact;
      }
      int32_t jdn = 0;
      if (!DtosToDate(t, &jdn)) throw FieldFault(field, "\"" + std::string(text) + "\" is not a date");
      return EncodeDate(field, jdn, record);
    }
    case 'L': {
      const std::string_view t = TrimBlanks(text);
      const char c = t.empty() ? '?' : t[0];
      const bool yes = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      const bool no = c == 'F' || c == 'f' || c == 'N' || c == 'n';
      // Text that is neither yes nor no, blank included, is stored as "?".
      return Store(field, yes ? "T" : no ? "F" : "?", record);
    }
    default:
      return Store(field, text, record);
  }
}

void EncodeNumber(const FieldDef& field, double value, char* record) {
  if (!std::isfinite(value)) throw FieldFault(field, "the value is not a finite number");
  switch (field.type) {
    case 'N':
    case 'F': {
      auto s = FormatNumber(value, field.width, field.decimals);
      // The message shows the value rounded to the field's own decimals, even though narrower
      // forms were tried.
      if (!s) throw FieldFault(field, RoundToText(value, field.decimals) + " does not fit the field");
      return Store(field, *s, record);
    }
    case 'D':
      // The number is taken as a day number, with any fraction dropped by the conversion.
      return EncodeDate(field, static_cast<int32_t>(value), record);
    default: {
      char buf[32];
      // This is to_chars' shortest form that reads back to the same double, e.g. 2.5 gives "2.5".
      auto res = std::to_chars(buf, buf + sizeof buf, value);
      return Store(field, std::string_view(buf, static_cast<size_t>(res.ptr - buf)), record);
    }
  }
}

void EncodeDate(const FieldDef& field, int32_t jdn, char* record) {
  // Dates are stored as their DTOS text in D or C fields, and every other type throws.
  if (field.type == 'D' || field.type == 'C') return Store(field, DateToDtos(jdn), record);
  throw FieldFault(field, "a date cannot be stored in a field of type " + std::string(1, field.type));
}

}  // namespace dbase
