/*
 * Turns a seekable device of delimited text into fields, one byte-level layer at a time. The
 * constructor reads the whole device once to choose between UTF-8 and Windows-1252, then Rewind
 * puts the read position just after any byte-order mark. Fill refills a 64 KiB buffer, Next turns
 * its bytes into printable bytes or end markers, ReadField applies the quoting rules on top of
 * Next, and ScanFirstLine and ReadLine build lines out of fields. ScanFirstLine rewinds first,
 * while ReadLine carries on from wherever the last read stopped, so ReadLine calls after a scan
 * start at the second line.
 */
#include "transfer/DelimitedReader.h"

#include "store/Windows1252.h"

namespace transfer {

using namespace Qt::Literals::StringLiterals;

namespace {

// Size of every read, both in the encoding scan and in Fill: 65536 bytes.
constexpr qint64 kChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A UTF-8 continuation byte has the form 10xxxxxx, e.g. 0xA9 & 0xC0 == 0x80; ReadField uses this
// so a multi-byte character counts once toward the length limit.
bool IsContinuation(char ch) { return (static_cast<uint8_t>(ch) & 0xC0) == 0x80; }

}  // namespace

DelimitedReader::DelimitedReader(QIODevice& device) : device_(device) {
  // Taken before any reading, so position() against size() gives the progress of a run.
  size_ = device_.size();
  device_.seek(0);
  // peek leaves the position at 0, so without a byte-order mark the scan below starts at the first
  // byte.
  const QByteArray head = device_.peek(3);
  if (std::string_view(head.constData(), static_cast<size_t>(head.size())) == kByteOrderMark) {
    data_start_ = 3;
    encoding_ = TextEncoding::kUtf8;
  } else {
    // state is passed into each ValidUtf8 call, chunk after chunk; the file counts as UTF-8 only
    // if no chunk fails and state is 0 after the last one, and an empty file leaves both as set
    // here, so it counts as UTF-8.
    uint32_t state = 0;
    bool valid = true;
    std::string chunk(kChunk, '\0');
    for (;;) {
      const qint64 n = device_.read(chunk.data(), kChunk);
      if (n <= 0) break;
      if (!ValidUtf8(std::string_view(chunk.data(), static_cast<size_t>(n)), state)) {
        valid = false;
        break;
      }
    }
    encoding_ = valid && state == 0 ? TextEncoding::kUtf8 : TextEncoding::kWindows1252;
  }
  // The scan left the device at its end; Rewind seeks back to data_start_.
  Rewind();
}

void DelimitedReader::Rewind() {
  device_.seek(data_start_);
  buffer_.clear();
  buffer_start_ = data_start_;
  pos_ = 0;
  at_end_ = false;
  line_number_ = 0;
}

bool DelimitedReader::Fill() {
  // Advances buffer_start_ past the bytes just used, so position() stays a file offset; every
  // caller reaches here only once pos_ has reached the buffer's end.
  buffer_start_ += static_cast<qint64>(buffer_.size());
  buffer_.resize(kChunk);
  const qint64 n = device_.read(buffer_.data(), kChunk);
  // A failed read (-1) is handled like the end of the file: empty buffer, false.
  buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  pos_ = 0;
  return !buffer_.empty();
}

int DelimitedReader::Next() {
  for (;;) {
    // Once the end or a Ctrl-Z has been seen, every call answers kEndOfFile without reading, so
    // bytes after a Ctrl-Z are never returned.
    if (at_end_) return kEndOfFile;
    if (pos_ == buffer_.size() && !Fill()) {
      at_end_ = true;
      return kEndOfFile;
    }
    const auto b = static_cast<uint8_t>(buffer_[pos_++]);
    if (b >= 32) return b;
    if (b == '\n') return kEndOfLine;
    if (b == '\r') {
      // A CR followed by LF is a single line end, even when the CR is the last byte of one chunk
      // and the LF the first of the next: the refill lets the LF be consumed here.
      if (pos_ < buffer_.size() || Fill()) {
        if (buffer_[pos_] == '\n') ++pos_;
      }
      return kEndOfLine;
    }
    // Any other control byte falls through and the loop reads on, dropping it.
    if (b == kCtrlZ) {
      at_end_ = true;
      return kEndOfFile;
    }
  }
}

DelimitedReader::FieldEnd DelimitedReader::ReadField(std::string& value) {
  value.clear();
  FieldEnd end;
  int characters = 0;
  bool dropping = false;  // the rest of a character past the limit goes too
  const bool utf8 = encoding_ == TextEncoding::kUtf8;
  // Appends one byte while counting characters. Once kMaxValueLength characters are in, each
  // further lead byte marks the field too_long and sets dropping, and continuation bytes are
  // skipped while dropping holds. Example: 255 characters kept, then 0xC3 0xA9 arrives; 0xC3 sets
  // dropping, 0xA9 is skipped.
  const auto add = [&](int b) {
    const char ch = static_cast<char>(b);
    if (utf8 && IsContinuation(ch)) {
      if (!dropping) value.push_back(ch);
      return;
    }
    if (characters == kMaxValueLength) {
      end.too_long = true;
      dropping = true;
      return;
    }
    ++characters;
    dropping = false;
    value.push_back(ch);
  };

  bool quoted = false;
  for (;;) {
    const int c = Next();
    // A line end before a closing quote leaves done false, which ScanFirstLine reports as
    // kUnmatchedQuote.
    if (c == kEndOfFile || c == kEndOfLine) {
      end.line_ended = true;
      return end;
    }
    if (c != '"') {
      add(c);
      continue;
    }
    // The opening quote is not stored; a quote seen after it is handled below.
    if (!quoted) {
      quoted = true;
      continue;
    }
    const int after = Next();
    if (after == kEndOfFile || after == kEndOfLine) {
      end.done = true;
      end.line_ended = true;
      return end;
    }
    if (after == ',') {
      end.done = true;
      return end;
    }
    // Two quotes store one; a quote followed by any other byte stores both, so a""b and a"b both
    // read as a"b.
    add('"');
    if (after != '"') add(after);
  }
}

void DelimitedReader::SkipToLineEnd() {
  for (;;) {
    const int c = Next();
    if (c == kEndOfFile || c == kEndOfLine) return;
  }
}

DelimitedReader::FirstLine DelimitedReader::ScanFirstLine() {
  Rewind();
  line_number_ = 1;
  FirstLine result;
  std::string value;
  // The count is checked before each field is read, so a line of exactly 30 fields passes and a
  // 31st fails.
  for (int count = 1;; ++count) {
    if (count > kMaxFields) {
      result.error = ScanError::kTooManyFields;
      return result;
    }
    const FieldEnd end = ReadField(value);
    if (end.too_long) {
      result.error = ScanError::kValueTooLong;
      return result;
    }
    const QString text = Decode(value);
    result.names << (text.isEmpty() ? u"<BLANK FIELD>"_s : text.left(kMaxNameLength));
    if (end.line_ended) {
      if (!end.done) result.error = ScanError::kUnmatchedQuote;
      return result;
    }
  }
}

DelimitedReader::Line DelimitedReader::ReadLine(int field_count, std::vector<std::string>& fields) {
  // Sized up front so each ReadField reuses the existing strings; trimmed to the fields actually
  // read at the end.
  fields.resize(static_cast<size_t>(std::max(field_count, 0)));
  if (at_end_ || field_count <= 0) return Line::kEnd;
  // Checking for data before counting the line keeps line_number_ from counting the end of the
  // file.
  if (pos_ == buffer_.size() && !Fill()) {
    at_end_ = true;
    return Line::kEnd;
  }
  ++line_number_;
  size_t read = 0;
  bool line_ended = false;
  bool blank = false;
  while (read < fields.size() && !line_ended) {
    const FieldEnd end = ReadField(fields[read]);
    line_ended = end.line_ended;
    // Only a first field that is empty and ends the line makes it blank, e.g. an empty line or one
    // of control bytes only.
    if (read == 0) blank = line_ended && fields[0].empty();
    ++read;
  }
  // Consumes fields past field_count so the next call begins on a new line.
  if (!line_ended) SkipToLineEnd();
  fields.resize(read);
  if (blank && at_end_) {
    // Nothing but the end of the file (a Ctrl-Z after the last line).
    --line_number_;
    return Line::kEnd;
  }
  return blank ? Line::kBlank : Line::kRecord;
}

QString DelimitedReader::Decode(std::string_view bytes) const {
  if (encoding_ == TextEncoding::kWindows1252) return store::FromWindows1252(bytes);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString DelimitedReader::ScanErrorMessage(ScanError error) {
  QString ending;
  switch (error) {
    case ScanError::kNone:
      return {};
    case ScanError::kValueTooLong:
      ending = u"The selected file has a field that is greater than 255 characters."_s;
      break;
    case ScanError::kUnmatchedQuote:
      ending =
          u"The selected file had an unexpected end of a line most likely due to an unmatched "
          u"quote."_s;
      break;
    case ScanError::kTooManyFields:
      ending =
          u"The selected file has too many fields.  There are at least 10 more fields than are "
          u"required by Quillbury."_s;
      break;
  }
  return u"The file selected does not appear to be an ASCII delimited text file.  "
         u"An ASCII delimited file requires a unique format of each field being "
         u"surrounded by double quotes and separated by a comma.  "_s +
         ending;
}

}  // namespace transfer
