/*
 * Converts between Windows-1252 bytes and Qt text. Bytes 0x80–0x9F go through the 32-entry table,
 * and every other byte equals its code point. Encoding runs the same mapping backwards through
 * ByteOf, and the message helper uses it to name the first character that has no byte.
 */
#include "store/Windows1252.h"

#include <array>

namespace store {
namespace {

// Characters of bytes 0x80..0x9F; the rest of the code page is Latin-1. The unassigned bytes
// map to the C1 control of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The byte of `c`, or -1.
int ByteOf(char16_t c) {
  // Plain ASCII and the Latin-1 range map to themselves; anything else needs the table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  // A linear search over the 32 table entries. A character from 0x80 to 0x9F gets a byte only if
  // it appears in the table.
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace

QString FromWindows1252(std::string_view bytes) {
  // One character per byte, so every slot of the uninitialised string is written by the loop.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t{b});
  }
  return text;
}

// Stops at the first character with no byte, so a partial result is never returned.
std::optional<std::string> ToWindows1252(QStringView text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  // The text is walked one UTF-16 unit at a time. Each half of a surrogate pair fails ByteOf, so
  // any character outside the BMP refuses the whole text.
  for (const QChar c : text) {
    const int byte = ByteOf(c.unicode());
    if (byte < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

qsizetype FirstNonWindows1252(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The index counts UTF-16 units; for a character outside the BMP it points at the high
    // surrogate.
    if (ByteOf(text[i].unicode()) < 0) return i;
  }
  return -1;
}

std::optional<QString> UnstorableTextMessage(QStringView text, const QString& field_title) {
  const qsizetype at = FirstNonWindows1252(text);
  if (at < 0) return std::nullopt;
  // A high surrogate takes two units, so the message shows the whole character rather than half of
  // a pair.
  const QStringView character = text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1);
  return QStringLiteral("The character \"%1\" cannot be stored in the field %2.")
      .arg(character.toString(), field_title);
}

}  // namespace store
