/*
 * Tests the delimited text reader and writer on bytes held in memory. Source wraps a byte string
 * in a read-only QBuffer and builds a DelimitedReader over it, so each test reads the bytes as it
 * would a file. Its Lines helper calls ReadLine until kEnd and decodes each field. Most tests are
 * tables of cases, each run under a SCOPED_TRACE that names it. The writer tests read their output
 * back through Source, so both sides must agree on quoting, line ends and encoding.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <string>
#include <vector>

#include "support/ScriptedDialogs.h"
#include "transfer/DelimitedReader.h"
#include "transfer/DelimitedWriter.h"

namespace transfer {
namespace {

using namespace Qt::Literals::StringLiterals;
using ScanError = DelimitedReader::ScanError;
using Line = DelimitedReader::Line;

// A reader over bytes held in memory, as over a file.
class Source {
 public:
  // buffer_ takes the address of bytes_, so bytes_ must stay declared first; the reader is built
  // only once the buffer is open, which is why it is held by pointer.
  explicit Source(std::string bytes) : bytes_(QByteArray::fromStdString(bytes)), buffer_(&bytes_) {
    buffer_.open(QIODevice::ReadOnly);
    reader_ = std::make_unique<DelimitedReader>(buffer_);
  }
  DelimitedReader& reader() { return *reader_; }

  // Every line after the first `skip`, each as its decoded fields; blank lines as "<blank>".
  std::vector<QStringList> Lines(int field_count, int skip = 0) {
    std::vector<QStringList> lines;
    std::vector<std::string> fields;
    for (;;) {
      const Line kind = reader_->ReadLine(field_count, fields);
      if (kind == Line::kEnd) break;
      // The skip is counted before the kind is looked at, so a blank line among the first lines
      // uses up a skip just as a record does.
      if (skip > 0) {
        --skip;
        continue;
      }
      QStringList texts;
      if (kind == Line::kBlank) {
        texts << u"<blank>"_s;
      } else {
        // Each raw field goes through the reader's own Decode, so expectations are written as
        // decoded text, not bytes.
        for (const std::string& f : fields) texts << reader_->Decode(f);
      }
      lines.push_back(texts);
    }
    return lines;
  }

 private:
  QByteArray bytes_;
  QBuffer buffer_;
  std::unique_ptr<DelimitedReader> reader_;
};

// Only adds the outer quotes; quotes inside value are not doubled.
std::string Quoted(const std::string& value) { return '"' + value + '"'; }

std::string LineOf(int fields, const std::string& value = "x") {
  std::string line;
  // No comma before the first field: LineOf(3) gives "x","x","x" with no line end, which callers
  // add.
  for (int i = 0; i < fields; ++i) line += (i ? "," : "") + Quoted(value);
  return line;
}

TEST(DelimitedReaderTest, FirstLineScanAcceptsOrRefusesTheFile) {
  const struct {
    const char* what;
    std::string bytes;
    ScanError error;
    int fields;
  } cases[] = {
      {"thirty fields are accepted", LineOf(30) + "\r\n", ScanError::kNone, 30},
      {"thirty-one fields are too many", LineOf(31) + "\r\n", ScanError::kTooManyFields, 0},
      {"a value of 255 characters is accepted", Quoted(std::string(255, 'a')), ScanError::kNone, 1},
      {"a value of 256 characters is too long", Quoted(std::string(256, 'a')),
       ScanError::kValueTooLong, 0},
      {"255 two-byte characters are 255 characters",
       Quoted(std::string(510, 'a').replace(0, 510,
                                            [] {
                                              // The replace swaps all 510 placeholder bytes for
                                              // 255 two-byte sequences: 510 bytes but 255
                                              // characters, which must pass the limit.
                                              std::string s;
                                              for (int i = 0; i < 255; ++i) s += "\xC3\xA9";
                                              return s;
                                            }())),
       ScanError::kNone, 1},
      {"unquoted fields never close", "a,b,c\r\n", ScanError::kUnmatchedQuote, 0},
      {"an empty file has no closed field", "", ScanError::kUnmatchedQuote, 0},
      {"an unmatched quote runs into the line end", "\"a\",\"b\r\n\"c\"\r\n",
       ScanError::kUnmatchedQuote, 0},
      {"a trailing comma opens a field that never closes", "\"a\",\r\n", ScanError::kUnmatchedQuote,
       0},
      {"the last field may end the file without a line end", "\"a\",\"b\"", ScanError::kNone, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source source(c.bytes);
    const DelimitedReader::FirstLine first = source.reader().ScanFirstLine();
    EXPECT_EQ(first.error, c.error);
    if (c.error == ScanError::kNone) {
      EXPECT_EQ(first.names.size(), qsizetype{c.fields});
    }
  }
}

TEST(DelimitedReaderTest, FirstLineNamesAreCutToTwentyAndBlankOnesMarked) {
  // The second name is empty, the third is 30 characters long and keeps its first 20, and the
  // space before the fourth opening quote stays in that name.
  Source source("\"Country\",\"\",\"A name much longer than twenty\", \"lead\"\n\"x\"\n");
  const DelimitedReader::FirstLine first = source.reader().ScanFirstLine();
  EXPECT_EQ(first.error, ScanError::kNone);
  EXPECT_EQ(first.names,
            (QStringList{u"Country"_s, u"<BLANK FIELD>"_s, u"A name much longer t"_s, u" lead"_s}));
}

TEST(DelimitedReaderTest, ScanErrorMessagesJoinTheOpeningAndTheirEnding) {
  const QString opening =
      u"The file selected does not appear to be an ASCII delimited text file.  An ASCII "
      u"delimited file requires a unique format of each field being surrounded by double "
      u"quotes and separated by a comma.  "_s;
  EXPECT_EQ(DelimitedReader::ScanErrorMessage(ScanError::kValueTooLong),
            opening + u"The selected file has a field that is greater than 255 characters."_s);
  EXPECT_EQ(DelimitedReader::ScanErrorMessage(ScanError::kUnmatchedQuote),
            opening +
                u"The selected file had an unexpected end of a line most likely due to an "
                u"unmatched quote."_s);
  EXPECT_EQ(DelimitedReader::ScanErrorMessage(ScanError::kTooManyFields),
            opening +
                u"The selected file has too many fields.  There are at least 10 more fields "
                u"than are required by Quillbury."_s);
}

TEST(DelimitedReaderTest, LinesEndAtCrLfOrCrLfAndTheFileAtCtrlZ) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"CR LF", "\"a\",\"1\"\r\n\"b\",\"2\"\r\n"},
      {"LF alone", "\"a\",\"1\"\n\"b\",\"2\"\n"},
      {"CR alone", "\"a\",\"1\"\r\"b\",\"2\"\r"},
      {"no line end after the last", "\"a\",\"1\"\n\"b\",\"2\""},
      {"Ctrl-Z ends the file", "\"a\",\"1\"\r\n\"b\",\"2\"\r\n\x1A\"c\",\"3\"\r\n"},
      {"Ctrl-Z right after the last quote", "\"a\",\"1\"\r\n\"b\",\"2\"\x1A\r\n"},
  };
  // Every input must give the same two records; in the Ctrl-Z cases nothing after that byte is
  // read, so the "c" line never appears.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source source(c.bytes);
    EXPECT_EQ(source.Lines(2), (std::vector<QStringList>{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}));
  }
}

TEST(DelimitedReaderTest, ReadsValuesAsTheFormatHasThem) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<QStringList> lines;
  } cases[] = {
      {"commas inside quotes belong to the value", "\"a,b\",\"c\"\n", {{u"a,b"_s, u"c"_s}}},
      {"a doubled quote reads as one",
       "\"say \"\"hi\"\"\",\"\"\"\"\n",
       {{u"say \"hi\""_s, u"\""_s}}},
      {"a lone quote inside a value stands for itself",
       "\"5\" coin\",\"x\"\n",
       {{u"5\" coin"_s, u"x"_s}}},
      {"what stands before the opening quote belongs to the value",
       "\"a\", \"b\"\n",
       {{u"a"_s, u" b"_s}}},
      {"control characters are dropped, inside quotes too",
       "\"a\tb\",\"\x01"
       "c\"\n",
       {{u"ab"_s, u"c"_s}}},
      {"a blank line in the middle is no record",
       "\"a\",\"1\"\n\n\"b\",\"2\"\n",
       {{u"a"_s, u"1"_s}, {u"<blank>"_s}, {u"b"_s, u"2"_s}}},
      {"a short line gives the fields it has",
       "\"a\"\n\"b\",\"2\"\n",
       {{u"a"_s}, {u"b"_s, u"2"_s}}},
      {"a long line is read up to the count and skipped to its end",
       "\"a\",\"1\",\"x\",\"y\"\n\"b\",\"2\"\n",
       {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}},
      {"a line of one empty field is blank",
       "\"\"\n\"\",\"2\"\n",
       {{u"<blank>"_s}, {u""_s, u"2"_s}}},
  };
  // Two fields are asked for per line: extra fields are dropped, a shorter line gives what it has,
  // and a line holding one empty field is blank while an empty first field followed by others is a
  // record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source source(c.bytes);
    EXPECT_EQ(source.Lines(2), c.lines);
  }
}

TEST(DelimitedReaderTest, ValuesAfterTheFirstLineAreCutAt255Characters) {
  std::string long_utf8;
  for (int i = 0; i < 300; ++i) long_utf8 += "\xC3\xA9";  // é
  // Lines(2, 1) skips the "h","h" line; the next holds 300 one-byte characters and 300 two-byte
  // ones, 600 bytes.
  Source source("\"h\",\"h\"\n" + Quoted(std::string(300, 'a')) + "," + Quoted(long_utf8) + "\n");
  const std::vector<QStringList> lines = source.Lines(2, 1);
  ASSERT_EQ(lines.size(), 1u);
  // Both are cut to 255 characters; the second shows the cut counts characters, since 255 of them
  // are 510 bytes.
  EXPECT_EQ(lines[0][0], QString(255, u'a'));
  EXPECT_EQ(lines[0][1], QString(255, u'é'));
}

TEST(DelimitedReaderTest, TellsUtf8FromWindows1252) {
  const struct {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    QString value;
  } cases[] = {
      {"UTF-8", "\"caf\xC3\xA9 \xC2\xA3\"\n", TextEncoding::kUtf8, u"café £"_s},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\"\xC3\xBC\"\n", TextEncoding::kUtf8, u"ü"_s},
      {"not UTF-8: Windows-1252", "\"caf\xE9 \xA3 \x80\"\n", TextEncoding::kWindows1252,
       u"café £ €"_s},
      {"a cut UTF-8 character at the end: Windows-1252", "\"\xC3\xA9\"\n\"\xC3",
       TextEncoding::kWindows1252, u"Ã©"_s},
      {"plain ASCII", "\"abc\"\n", TextEncoding::kUtf8, u"abc"_s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source source(c.bytes);
    // In the cut case the first line is valid and only the file's last byte is not, yet the whole
    // file is taken as Windows-1252, so the first name decodes to two characters.
    EXPECT_EQ(source.reader().encoding(), c.encoding);
    EXPECT_EQ(source.reader().ScanFirstLine().names, QStringList{c.value});
  }
}

TEST(DelimitedReaderTest, CountsLinesAndBytes) {
  Source source("\"a\"\r\n\r\n\"b\"\r\n");
  std::vector<std::string> fields;
  // 12 bytes: "a" with CR LF is 5, the blank line's CR LF 2, "b" with CR LF 5.
  EXPECT_EQ(source.reader().size(), 12);
  EXPECT_EQ(source.reader().ReadLine(1, fields), Line::kRecord);
  EXPECT_EQ(source.reader().line_number(), 1);
  EXPECT_EQ(source.reader().ReadLine(1, fields), Line::kBlank);
  EXPECT_EQ(source.reader().ReadLine(1, fields), Line::kRecord);
  EXPECT_EQ(source.reader().line_number(), 3);
  EXPECT_EQ(source.reader().ReadLine(1, fields), Line::kEnd);
  EXPECT_EQ(source.reader().position(), 12);
}

TEST(DelimitedWriterTest, QuotesTrimsAndCutsValues) {
  const struct {
    const char* what;
    QString value;
    QString quoted;
  } cases[] = {
      {"plain", u"Canada"_s, u"\"Canada\""_s},
      {"quotes doubled", u"5\" coin"_s, u"\"5\"\" coin\""_s},
      {"blanks at both ends trimmed", u"  x y  "_s, u"\"x y\""_s},
      {"empty", u""_s, u"\"\""_s},
      {"commas kept", u"a,b"_s, u"\"a,b\""_s},
      {"cut to 255 in all", QString(300, u'a'), u"\""_s + QString(253, u'a') + u"\""_s},
      {"never between a doubled pair", QString(252, u'a') + u"\"b"_s,
       u"\""_s + QString(252, u'a') + u"\""_s},
  };
  // In the last case the inner text would be 252 a's, a doubled quote and b, 255 before the outer
  // quotes; cutting it to 253 would split the pair, so the whole pair goes and 254 characters
  // remain. The whole result, outer quotes included, stays within 255: 300 a's leave 253 inside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DelimitedWriter::Quoted(c.value), c.quoted);
  }
}

TEST(DelimitedWriterTest, WritesUtf8LinesWithCrLfThatReadBack) {
  const QStringList values{u"Côte d'Ivoire"_s, u"say \"hi\", then £5"_s, u""_s, u"ü"_s};
  QByteArray bytes;
  // Both lines go into one buffer, each ending in CR LF.
  DelimitedWriter::AppendLine(values, bytes);
  DelimitedWriter::AppendLine({u"2"_s}, bytes);
  EXPECT_TRUE(bytes.endsWith("\"2\"\r\n"));
  EXPECT_TRUE(
      bytes.startsWith("\"C\xC3\xB4te d'Ivoire\",\"say \"\"hi\"\", then \xC2\xA3"
                       "5\","));

  // Reading back must detect UTF-8 and return all four values, the empty one included, then the
  // one-field line.
  Source source(bytes.toStdString());
  EXPECT_EQ(source.reader().encoding(), TextEncoding::kUtf8);
  EXPECT_EQ(source.Lines(4), (std::vector<QStringList>{values, {u"2"_s}}));
}

}  // namespace
}  // namespace transfer
