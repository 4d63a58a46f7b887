// Reading ASCII delimited text: one record a line, every field in double quotes, fields
// parted by commas, as older programs and spreadsheets write it.
//
// The file is read as a stream of bytes:
//   - CR, LF and CR LF each end a line; Ctrl-Z (0x1A) or the physical end ends the file.
//   - Every other byte below 32 (tab, NUL, ...) is dropped wherever it stands, inside quotes
//     too.
//   - A field starts at the line's start or after the comma that closed the one before;
//     anything before its opening quote belongs to the value (a blank after a comma is the
//     value's first character), and so does every comma outside quotes.
//   - Inside quotes every character belongs to the value. A quote followed by a comma closes
//     the field and the next one starts; followed by the end of the line or file, it closes the
//     field and the line. Two quotes in a row stand for one quote in the value (the writer
//     doubles them); a lone quote followed by anything else stands for itself.
//   - A value holds at most 255 characters; the first line is refused past that, later lines
//     are cut there.
// Text is UTF-8 (a leading byte-order mark is skipped); a file that is not valid UTF-8
// throughout is Windows-1252, as older versions wrote it. The grammar needs only ASCII bytes,
// so it runs on bytes and each value is decoded once read.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/TextCodec.h"

namespace transfer {

class DelimitedReader {
 public:
  static constexpr int kMaxFields = 30;
  static constexpr int kMaxValueLength = 255;
  static constexpr int kMaxNameLength = 20;

  // The three ways the first line can fail (numbered as the messages know them).
  enum class ScanError { kNone = 0, kValueTooLong = 1, kUnmatchedQuote = 2, kTooManyFields = 3 };
  struct FirstLine {
    ScanError error = ScanError::kNone;
    // Each field's value cut to 20 characters, "<BLANK FIELD>" for an empty one.
    QStringList names;
  };

  enum class Line { kRecord, kBlank, kEnd };

  // Reads `device`, which must be open for reading and seekable. The device is read through
  // once here to learn its encoding, then from its start again.
  explicit DelimitedReader(QIODevice& device);

  TextEncoding encoding() const { return encoding_; }

  // Back to the start of the file (after a byte-order mark).
  void Rewind();

  // Reads the first line, from the start of the file, with its error stops.
  FirstLine ScanFirstLine();

  // Reads the next line's first `field_count` fields, as bytes in the file's encoding, into
  // `fields` (fewer when the line has fewer). The rest of a longer line is skipped. kBlank for a
  // line that holds nothing but one empty field (an empty line), kEnd at the end of the file.
  Line ReadLine(int field_count, std::vector<std::string>& fields);

  // A value read by ReadLine as text.
  QString Decode(std::string_view bytes) const;

  // 1-based number of the line ReadLine or ScanFirstLine read last.
  int line_number() const { return line_number_; }
  // Bytes of the file consumed so far, and its size: the progress of a run.
  qint64 position() const { return buffer_start_ + static_cast<qint64>(pos_); }
  qint64 size() const { return size_; }

  // The message for a failed first line (caption "Error").
  static QString ScanErrorMessage(ScanError error);

 private:
  // How a field ended.
  struct FieldEnd {
    bool done = false;        // its closing quote was read
    bool line_ended = false;  // the line (or file) ended with it
    bool too_long = false;    // it held more than 255 characters (the rest was dropped)
  };

  static constexpr int kEndOfFile = -1;
  static constexpr int kEndOfLine = -2;

  bool Fill();
  // The next byte of 32 or more, kEndOfLine or kEndOfFile; other control bytes are dropped.
  int Next();
  FieldEnd ReadField(std::string& value);
  void SkipToLineEnd();

  // Constant after construction.
  QIODevice& device_;
  qint64 size_ = 0;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  qint64 data_start_ = 0;  // after a byte-order mark

  // The read position: buffer_ holds the file from buffer_start_; pos_ is inside it.
  std::string buffer_;
  qint64 buffer_start_ = 0;
  size_t pos_ = 0;
  bool at_end_ = false;  // the end of the file (or a Ctrl-Z) was read
  int line_number_ = 0;
};

}  // namespace transfer
