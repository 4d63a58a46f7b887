// ASCII delimited text, the exchange form of `dump` and `append`: one record per line, every
// value in double quotes, values separated by commas. A double quote inside a value is
// written twice. Lines end at CR, LF or CRLF; a line end inside quotes belongs to the value, so
// whatever `dump` writes, `append` reads back unchanged. Empty lines between records are
// skipped. Bytes pass through untouched (tables hold Windows-1252 text).
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillbury_dbf {

// One record as a line, without the line end.
std::string FormatDelimited(const std::vector<std::string>& values);

// A fault in the input; the message starts with "line N: ", N being the line of the fault (for
// a quote never closed, the line where it opened).
class DelimitedTextError : public std::runtime_error {
 public:
  DelimitedTextError(int line, const std::string& fault)
      : std::runtime_error("line " + std::to_string(line) + ": " + fault), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

class DelimitedReader {
 public:
  explicit DelimitedReader(std::istream& in) : in_(in) {}

  // Reads the next record into `values`; false at the end of the input. Throws
  // DelimitedTextError on malformed input.
  bool Next(std::vector<std::string>* values);
  // 1-based line on which the record last returned began.
  int record_line() const { return record_line_; }

 private:
  // True when `c`, just read, starts a line end; then the LF of a CRLF is consumed too and
  // the line counted.
  bool LineEnd(int c);

  std::istream& in_;
  int line_ = 1;
  int record_line_ = 0;
};

}  // namespace quillbury_dbf
