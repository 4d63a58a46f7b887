/*
 * Writes and reads records of quoted, comma-separated values. FormatDelimited quotes every value
 * and doubles any quote inside it. DelimitedReader::Next takes bytes straight from the stream
 * buffer and uses LineEnd to fold CR, LF and CRLF into one counted line end. It keeps line_
 * current so each DelimitedTextError names the line of the fault.
 */
#include "DelimitedText.h"

namespace quillbury_dbf {
namespace {

constexpr int kEof = std::char_traits<char>::eof();

// How a byte that broke the format is shown in a message.
std::string Shown(int c) {
  // Printable ASCII other than space is shown in quotes; anything else, such as a tab, becomes two
  // hex digits, so 0x09 is shown as byte 0x09.
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
}

}  // namespace

std::string FormatDelimited(const std::vector<std::string>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    // Example: {a"b, empty} becomes "a""b","" and an empty vector gives an empty line.
    if (i > 0) line += ',';
    line += '"';
    for (char c : values[i]) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

bool DelimitedReader::LineEnd(int c) {
  if (c != '\r' && c != '\n') return false;
  // Peeking with sgetc leaves a byte that is not LF in the buffer for the caller.
  if (c == '\r' && in_.rdbuf()->sgetc() == '\n') in_.rdbuf()->sbumpc();
  ++line_;
  return true;
}

bool DelimitedReader::Next(std::vector<std::string>* values) {
  values->clear();
  std::streambuf& in = *in_.rdbuf();
  int c = in.sbumpc();
  while (LineEnd(c)) c = in.sbumpc();
  if (c == kEof) return false;
  record_line_ = line_;
  for (;;) {
    const int column = static_cast<int>(values->size()) + 1;
    if (c != '"') {
      throw DelimitedTextError(
          line_, "value " + std::to_string(column) + " does not start with a double quote (found " +
                     (c == kEof || c == '\r' || c == '\n' ? std::string("the end of the line")
                                                          : Shown(c)) +
                     ")");
    }
    const int value_line = line_;
    std::string value;
    for (;;) {
      c = in.sbumpc();
      if (c == kEof) {
        throw DelimitedTextError(
            value_line, "value " + std::to_string(column) + " has no closing double quote");
      }
      if (c == '"') {
        // A quote followed by another quote is one literal quote; any other byte ends the value
        // and stays unread.
        if (in.sgetc() != '"') break;
        in.sbumpc();
      } else if (c == '\r' && in.sgetc() == '\n') {
        // A line end inside quotes belongs to the value; the line count still moves on.
        value += '\r';
        c = in.sbumpc();
        ++line_;
      } else if (c == '\r' || c == '\n') {
        ++line_;
      }
      value += static_cast<char>(c);
    }
    values->push_back(std::move(value));
    c = in.sbumpc();
    // After a comma the next value must open with a quote, so a trailing comma before the line end
    // fails as the next value, found the end of the line.
    if (c == ',') {
      c = in.sbumpc();
      continue;
    }
    if (c == kEof) return true;
    if (LineEnd(c)) return true;
    std::string fault = Shown(c) + " after the closing quote of value " + std::to_string(column) +
                        " (expected a comma or the end of the line)";
    // A quote left open earlier swallows line ends; point back to where it opened.
    if (value_line != line_) fault += "; the value opened on line " + std::to_string(value_line);
    throw DelimitedTextError(line_, fault);
  }
}

}  // namespace quillbury_dbf
