// The character sets import meets: text files in UTF-8 (or, from older programs, in
// Windows-1252), and foreign dBase tables in the code page their language driver byte names.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

namespace transfer {

enum class TextEncoding { kUtf8, kWindows1252 };

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF). Validates a stream piece by piece: `state` carries an unfinished character from
// one piece to the next (start with 0); a stream is valid when every piece is and the final
// state is 0.
bool ValidUtf8(std::string_view bytes, uint32_t& state);

enum class CodePage { kWindows1252, kDos437, kDos850 };

// The code page of a dBase table's language driver byte (header offset 29). Drivers this
// program does not know, and 0 (none given), read as Windows-1252.
CodePage CodePageOfDriver(uint8_t driver);

// Every byte as the character it stands for in `page`.
QString DecodeCodePage(std::string_view bytes, CodePage page);

}  // namespace transfer
