// Text of the .DBF tables (and of other files kept in the old single-byte form) is
// Windows-1252. The engine deals in bytes; the store converts at its edge with these.
// Qt 6.4's QStringConverter has no Windows-1252, hence the table of our own.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// Every byte reads as a character. The five bytes Windows-1252 leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) read as the control characters of the same number, so text read and
// written back gives the bytes it came from.
QString FromWindows1252(std::string_view bytes);

// The bytes of `text`, or nothing when some character has no Windows-1252 byte: such text is
// refused, never written with a substitute.
std::optional<std::string> ToWindows1252(QStringView text);

// Index of the first character of `text` that Windows-1252 cannot hold, -1 when there is none
// (for telling the user which one).
qsizetype FirstNonWindows1252(QStringView text);

// What to tell the user when `text` cannot be stored in the field titled `field_title`
// (naming the first character the tables cannot hold); nothing when it can.
std::optional<QString> UnstorableTextMessage(QStringView text, const QString& field_title);

}  // namespace store
