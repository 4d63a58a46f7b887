/*
 * Tests the store of fixed-size report definition records that ReportFile keeps as VOVIVUZ.URP in
 * a temporary directory. The tests also cover the record encoding and the one-time conversion of
 * the older KORVA.URP file. Each test either builds the file's raw bytes itself (WriteRecords,
 * LegacyRecord) or lets ReportFile create it. It then drives MakeReady, ListReports, LoadReport,
 * SaveReport and DeleteReport through the definition held in working(). Results are checked
 * against the bytes on disk and against the messages collected by ScriptedDialogs. The last test
 * kills a child process in the middle of saves and deletes and checks that the file is still
 * either the old one or the new one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "reports/ReportFile.h"
#include "support/ChildProcess.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ChildProcess;
using testing_support::InTemp;
using testing_support::ParentLink;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The five built-in records as tests/reports/data/make_builtin_reports.py writes them.
QByteArray GoldenBuiltIns() {
  // QUILL_SOURCE_DIR is a string macro joined to the literal at compile time, so the golden file
  // is read from the source tree rather than from the build directory.
  return ReadBytes(QStringLiteral(QUILL_SOURCE_DIR "/tests/reports/data/builtin_reports.urp"));
}

// EncodeReport's result is dereferenced directly, so this helper is only used with definitions
// whose text encodes; the test with Greek text goes through SaveReport instead.
QByteArray Record(const ReportDefinition& definition) { return *EncodeReport(definition); }

// A definition with something other than the defaults in every field.
ReportDefinition Sample(const QString& name) {
  ReportDefinition definition = NewReportDefinition();
  definition.ReportName = name;
  definition.CharsPerLine = 150;
  definition.TitleFont = {u"Times New Roman"_s, 14, true, true, true, true, 0x00112233};
  definition.BodyFont.Size = 9;
  definition.LandOrient = true;
  definition.NumLines = 3;
  definition.TopMargin = 0.75;
  definition.RightMargin = 1.125;
  definition.Title1 = u"My coins \u00e9\u20ac"_s;
  definition.Title3 = u"third"_s;
  // Lines is indexed [line][item] from zero. A <LABEL> item carries its text in the last member
  // and has field number 0.
  definition.Lines[2][4] = {u"<LABEL>"_s, 0, 12, u"Grade:"_s};
  // These indexes sit at the high end of the Lines grid, so a layout that packs lines or items
  // wrongly would move this item.
  definition.Lines[11][19] = {u"Comment"_s, 14, 80, QString()};
  definition.TotalsLine[1] = {u"Quantity"_s, 4, 6, QString()};
  definition.Level2Group = true;
  for (size_t i = 0; i < definition.Reserved.size(); ++i) {
    definition.Reserved[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  return definition;
}

// Every test gets a fresh temporary directory and a fresh dialog script. MakeFile hands ReportFile
// the directory path, and any message ReportFile shows lands in dialogs_.shown() for checking.
class ReportFileTest : public ::testing::Test {
 protected:
  QString FilePath() const { return InTemp(dir_, "VOVIVUZ.URP"); }
  QString LegacyPath() const { return InTemp(dir_, "KORVA.URP"); }
  ReportFile MakeFile() { return ReportFile(QString::fromStdString(dir_.path()), dialogs_); }
  // This writes the encoded records back to back without going through ReportFile, so a test
  // starts from exactly the file contents it wants.
  void WriteRecords(const std::vector<ReportDefinition>& definitions) {
    QByteArray bytes;
    for (const ReportDefinition& definition : definitions) bytes += Record(definition);
    WriteBytes(FilePath(), bytes);
  }

  TempDir dir_;
  ScriptedDialogs dialogs_;
};

// MakeReady on a directory without the file writes the built-in reports. The nested loop stops at
// the first differing byte and names its record and offset, instead of printing two 100 KB arrays.
TEST_F(ReportFileTest, ANewFileHoldsTheFiveBuiltInReportsByteForByte) {
  ReportFile file = MakeFile();
  file.MakeReady();
  const QByteArray written = ReadBytes(FilePath());
  const QByteArray golden = GoldenBuiltIns();
  // The golden size is checked first so that the index r * kReportRecordSize + at stays inside
  // both arrays.
  ASSERT_EQ(golden.size(), 5 * kReportRecordSize);
  ASSERT_EQ(written.size(), golden.size());
  for (int r = 0; r < 5; ++r) {
    for (int at = 0; at < kReportRecordSize; ++at) {
      const int i = r * kReportRecordSize + at;
      ASSERT_EQ(written[i], golden[i]) << "record " << r << " offset " << at;
    }
  }
  EXPECT_EQ(
      file.ListReports(),
      QStringList({u"Simple List Report"_s, u"Simple List Plus Values Report"_s,
                   u"Three Line Report"_s, u"Complete Report"_s, u"Statistic/Summary Report"_s}));
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(ReportFileTest, FieldsOfTheBuiltInsStandAtTheirOffsets) {
  const QByteArray golden = GoldenBuiltIns();
  ASSERT_EQ(golden.size(), 5 * kReportRecordSize);
  // at points into record `record` of the golden bytes, and int16 reads a little-endian 16-bit
  // value there, whatever the host order.
  auto at = [&](int record, int offset) {
    return golden.constData() + record * kReportRecordSize + offset;
  };
  auto int16 = [&](int record, int offset) {
    return qFromLittleEndian<int16_t>(at(record, offset));
  };
  EXPECT_EQ(int16(1, 31), 120);      // CharsPerLine
  EXPECT_EQ(int16(2, 343), 4);       // NumLines
  EXPECT_EQ(int16(3, 155 + 51), 8);  // BodyFont size
  // Text is stored as one length byte followed by the characters. Here \x0b is 11, the length of
  // "Courier New", so 12 bytes are compared.
  EXPECT_EQ(QByteArray(at(0, 216), 12), QByteArray("\x0b"
                                                   "Courier New"));  // reserved font
  EXPECT_EQ(QByteArray(at(4, 277), 6), QByteArray("\x05"
                                                  "Arial"));  // FootnoteFont
  EXPECT_EQ(*at(4, 1877), 0);                                 // VertLines of the summary
  EXPECT_EQ(*at(0, 1878), 1);                                 // HorzLines
  double margin;
  // memcpy copies the eight bytes into a double, which avoids an unaligned or type-punned read.
  std::memcpy(&margin, at(2, 1861), 8);
  EXPECT_EQ(margin, 0.5);  // LeftMargin (the test runs little-endian)
  // Line 2, item 3 of the Three Line Report: PurchasePr, field 6, 12 wide.
  const int item = 2122 + 1500 + 2 * 75;
  EXPECT_EQ(QByteArray(at(2, item), 11), QByteArray("\x0a"
                                                    "PurchasePr"));
  EXPECT_EQ(*at(2, item + 31), 6);
  EXPECT_EQ(int16(2, item + 32), 12);
  // Totals item 9 of the wide totals line: "Market Value", totals field 1.
  EXPECT_EQ(*at(1, 345 + 8 * 75 + 31), 1);
  EXPECT_EQ(*at(3, 20122), 1);  // Level1Group
  EXPECT_EQ(*at(3, 20123), 0);  // Level2Group

  // The program's own structures agree with the same bytes.
  const std::array<ReportDefinition, 5> builtins = BuiltInReportDefinitions();
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(DecodeReport(QByteArrayView(golden).sliced(r * kReportRecordSize, kReportRecordSize)),
              builtins[r])
        << "record " << r;
  }
}

// SaveReport's result compares equal to the written record's index on success and tests false on
// failure. kAppend on a missing file creates the file with one record at index 0.
TEST_F(ReportFileTest, ARecordReadBackIsTheOneWrittenReservedBytesIncluded) {
  ReportFile file = MakeFile();
  const ReportDefinition sample = Sample(u"Mine"_s);
  file.working() = sample;
  EXPECT_EQ(file.SaveReport(ReportFile::kAppend), 0);  // creates the missing file
  EXPECT_EQ(ReadBytes(FilePath()).size(), kReportRecordSize);
  // The working definition is reset to defaults before loading, so the equality below shows that
  // the load filled in every field.
  file.working() = NewReportDefinition();
  ASSERT_EQ(file.LoadReport(0), ReportFile::LoadResult::kLoaded);
  EXPECT_EQ(file.working(), sample);
  // Changed and written over: the reserved bytes it was read with stay.
  file.working().ReportName = u"Renamed"_s;
  EXPECT_EQ(file.SaveReport(0), 0);
  const QByteArray bytes = ReadBytes(FilePath());
  ASSERT_EQ(bytes.size(), kReportRecordSize);
  // Everything from offsets::kReserved to the end of the record must equal the sample's bytes,
  // even though working() was changed and saved over index 0.
  EXPECT_EQ(bytes.mid(offsets::kReserved), Record(sample).mid(offsets::kReserved));
  EXPECT_EQ(file.ListReports(), QStringList({u"Renamed"_s}));
  EXPECT_TRUE(dialogs_.shown().empty());
}

// Text longer than its room is cut when saved. Loaded back, 35 name characters become 30, 90 title
// characters become 80, a 45-character label becomes 40 and a 55-character font name becomes 50.
TEST_F(ReportFileTest, LongTextsAreCutToTheirRoom) {
  ReportFile file = MakeFile();
  file.working() = NewReportDefinition();
  file.working().ReportName = QString(35, u'n');
  file.working().Title2 = QString(90, u't');
  file.working().Lines[0][0] = {u"<LABEL>"_s, 0, 90, QString(45, u'l')};
  file.working().TitleFont.Name = QString(55, u'f');
  ASSERT_EQ(file.SaveReport(ReportFile::kAppend), 0);
  ASSERT_EQ(file.LoadReport(0), ReportFile::LoadResult::kLoaded);
  EXPECT_EQ(file.working().ReportName, QString(30, u'n'));
  EXPECT_EQ(file.working().Title2, QString(80, u't'));
  EXPECT_EQ(file.working().Lines[0][0].Label, QString(40, u'l'));
  EXPECT_EQ(file.working().TitleFont.Name, QString(50, u'f'));
}

// The Greek letters have no Windows-1252 code. Both the append and the overwrite at index 0 are
// refused, each shows one dialog, and the file keeps its bytes. The message quotes the field text
// that failed.
TEST_F(ReportFileTest, TextWindows1252CannotHoldIsRefusedAndNothingWritten) {
  WriteRecords({Sample(u"a"_s)});
  const QByteArray before = ReadBytes(FilePath());
  ReportFile file = MakeFile();
  file.working() = NewReportDefinition();
  file.working().Title1 = u"Coins of \u0391\u03b8\u03ae\u03bd\u03b1"_s;
  EXPECT_FALSE(file.SaveReport(ReportFile::kAppend));
  EXPECT_FALSE(file.SaveReport(0));
  EXPECT_EQ(ReadBytes(FilePath()), before);
  ASSERT_EQ(dialogs_.shown().size(), 2u);
  EXPECT_EQ(dialogs_.shown()[0].text,
            u"The report cannot be saved: \"Coins of \u0391\u03b8\u03ae\u03bd\u03b1\" holds a "
            u"character the report definitions file cannot store."_s);
}

// Each case writes `count` sample records named r0, r1, and so on, then deletes one of them. The
// file must still exist afterwards, even when no record is left, and it must be exactly the
// remaining records long.
TEST_F(ReportFileTest, DeleteMovesLaterRecordsForwardAndTruncates) {
  struct Case {
    const char* what;
    int count;
    int index;
    QStringList left;
  };
  const Case cases[] = {
      {"deleting a middle record shifts the later ones", 4, 1, {u"r0"_s, u"r2"_s, u"r3"_s}},
      {"deleting the first record", 3, 0, {u"r1"_s, u"r2"_s}},
      {"deleting the last record only truncates", 3, 2, {u"r0"_s, u"r1"_s}},
      {"deleting the only record leaves an empty file", 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReportDefinition> definitions;
    for (int r = 0; r < c.count; ++r) definitions.push_back(Sample(u"r%1"_s.arg(r)));
    WriteRecords(definitions);
    ReportFile file = MakeFile();
    ASSERT_TRUE(file.DeleteReport(c.index));
    const QByteArray bytes = ReadBytes(FilePath());
    EXPECT_TRUE(QFileInfo::exists(FilePath()));
    ASSERT_EQ(bytes.size(), c.left.size() * kReportRecordSize);
    EXPECT_EQ(file.ListReports(), c.left);
    // Whole records moved, reserved bytes and all.
    for (int r = 0; r < c.left.size(); ++r) {
      // Whole encoded records are compared, so the reserved bytes must have moved together with
      // each record.
      EXPECT_EQ(bytes.mid(r * kReportRecordSize, kReportRecordSize), Record(Sample(c.left[r])));
    }
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

// A missing file is not an error: nothing is listed, LoadReport reports kNoFile, no dialog is
// shown and no file is created.
TEST_F(ReportFileTest, AMissingFileListsEmptyAndLoadsNothingWithoutAWord) {
  ReportFile file = MakeFile();
  EXPECT_TRUE(file.ListReports().isEmpty());
  EXPECT_EQ(file.LoadReport(0), ReportFile::LoadResult::kNoFile);
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_FALSE(QFileInfo::exists(FilePath()));
}

// Indexes are zero-based, but the message counts records from one, so index 1 is reported as
// record 2. The save at index 3 shows the second dialog, which is why only dialogs 0 and 2 are
// compared.
TEST_F(ReportFileTest, AnIndexBeyondTheFileIsRefused) {
  WriteRecords({Sample(u"a"_s)});
  ReportFile file = MakeFile();
  EXPECT_EQ(file.LoadReport(1), ReportFile::LoadResult::kFailed);
  file.working() = Sample(u"b"_s);
  EXPECT_FALSE(file.SaveReport(3));
  EXPECT_FALSE(file.DeleteReport(1));
  EXPECT_EQ(ReadBytes(FilePath()), Record(Sample(u"a"_s)));
  const QString message = u"The report definitions file \"%1\" has no record 2."_s.arg(FilePath());
  ASSERT_EQ(dialogs_.shown().size(), 3u);
  EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
  EXPECT_EQ(dialogs_.shown()[0].text, message);
  EXPECT_EQ(dialogs_.shown()[2].text, message);
}

// A file whose length is not a whole number of records is listed and loaded only up to its last
// whole record. Saving, deleting and MakeReady all leave it untouched. For the first case, two
// whole records and 100 bytes give "record 3 holds 100 of its 20622 bytes".
TEST_F(ReportFileTest, AFileWithAnIncompleteRecordIsNamedListedAsFarAsItIsWholeAndNeverWritten) {
  struct Case {
    const char* what;
    int whole;
    int tail;  // bytes of the record after the whole ones
  };
  const Case cases[] = {
      {"a trailing partial record", 2, 100},
      {"a file cut inside its first record", 0, 20000},
      {"a file cut one byte short", 3, kReportRecordSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // dialogs_ lives across all the cases in the loop, so its messages are cleared per case.
    dialogs_.ClearShown();
    QByteArray bytes;
    QStringList names;
    for (int r = 0; r < c.whole; ++r) {
      names.append(u"r%1"_s.arg(r));
      bytes += Record(Sample(names.back()));
    }
    bytes += Record(Sample(u"cut"_s)).left(c.tail);
    WriteBytes(FilePath(), bytes);
    // The modification time is kept so the test can also catch a rewrite that puts back the same
    // bytes.
    const QDateTime modified = QFileInfo(FilePath()).lastModified();

    ReportFile file = MakeFile();
    EXPECT_EQ(file.ListReports(), names);
    if (c.whole > 0) {
      EXPECT_EQ(file.LoadReport(c.whole - 1), ReportFile::LoadResult::kLoaded);
      EXPECT_EQ(file.working(), Sample(names.back()));
    }
    file.working() = Sample(u"new"_s);
    EXPECT_FALSE(file.SaveReport(ReportFile::kAppend));
    EXPECT_FALSE(file.SaveReport(0));
    EXPECT_FALSE(file.DeleteReport(0));
    file.MakeReady();  // start-up neither replaces nor extends it

    EXPECT_EQ(ReadBytes(FilePath()), bytes);
    EXPECT_EQ(QFileInfo(FilePath()).lastModified(), modified);
    const QString message =
        u"The report definitions file \"%1\" ends in an incomplete record: record %2 holds %3 of "
        u"its 20622 bytes. The reports before it can be used, but no report can be saved or "
        u"deleted until the file is restored from a backup."_s.arg(FilePath())
            .arg(c.whole + 1)
            .arg(c.tail);
    // The test does not fix how many dialogs the calls show, only that there is at least one and
    // that each has the same caption and text.
    ASSERT_FALSE(dialogs_.shown().empty());
    for (const ScriptedDialogs::Shown& shown : dialogs_.shown()) {
      EXPECT_EQ(shown.caption, u"Error"_s);
      EXPECT_EQ(shown.text, message);
    }
  }
}

// ---- The older report file

// One record of KORVA.URP.
class LegacyRecord {
 public:
  // The record starts as kLegacyRecordSize zero bytes. The name is stored as a length-prefixed
  // Latin-1 string at 0, and the 16-bit little-endian width at 31.
  LegacyRecord(const QString& name, int16_t width) : bytes_(kLegacyRecordSize, '\0') {
    String(0, name.toLatin1());
    qToLittleEndian(width, bytes_.data() + 31);
    // The 50 bytes the conversion does not read hold noise.
    for (int i = 33; i < 83; ++i) bytes_[i] = static_cast<char>(0xA5);
  }
  // The three flags are single bytes at 83 to 85, followed by the 16-bit line count at 86. Each
  // setter returns *this, so records are built in one chained expression.
  LegacyRecord& Flags(bool headers, bool page_numbers, bool totals, int16_t lines) {
    bytes_[83] = headers;
    bytes_[84] = page_numbers;
    bytes_[85] = totals;
    qToLittleEndian(lines, bytes_.data() + 86);
    return *this;
  }
  LegacyRecord& Title(int n, const QByteArray& text) {
    // Titles start at 1588 and are 81 bytes apart, so title 1 is at 1588 and title 3 at 1750.
    String(1588 + (n - 1) * 81, text);
    return *this;
  }
  // line 0 is the totals line, 1..12 the record lines.
  LegacyRecord& Item(int line, int n, const QByteArray& name, int16_t width,
                     const QByteArray& label = {}, uint8_t field_no = 99) {
    const int at = (line == 0 ? 88 : 1831 + (line - 1) * 1500) + n * 75;
    String(at, name);
    bytes_[at + 31] = static_cast<char>(field_no);  // the old file's own number, not trusted
    qToLittleEndian(width, bytes_.data() + at + 32);
    String(at + 34, label);
    return *this;
  }
  const QByteArray& bytes() const { return bytes_; }

 private:
  // This writes one length byte and then the bytes, with no terminator, the same layout the golden
  // checks read for the newer format.
  void String(int at, const QByteArray& text) {
    bytes_[at] = static_cast<char>(text.size());
    std::memcpy(bytes_.data() + at + 1, text.data(), text.size());
  }
  QByteArray bytes_;
};

// A legacy record named like a built-in report is not added again, so only Narrow and Wide follow
// the five built-ins. The old file is deleted and no dialog is shown.
TEST_F(ReportFileTest, LegacyReportsAreAppendedWithFontsByWidthAndFieldsByName) {
  const QByteArray legacy = LegacyRecord(u"Simple List Report"_s, 90).bytes() +
                            LegacyRecord(u"Narrow"_s, 90)
                                .Flags(true, false, true, 1)
                                .Title(1, "Coins")
                                .Title(3, "by year")
                                .Item(1, 0, "Year", 10)
                                .Item(1, 1, "<LABEL>", 20, "Worth:")
                                .Item(1, 2, "MarketValu", 60)
                                .Item(0, 0, "Market Value", 12)
                                .Item(0, 1, "<FILLER>", 3)
                                .bytes() +
                            LegacyRecord(u"Wide"_s, 150)
                                .Flags(false, true, false, 2)
                                .Item(2, 0, "UserDef4", 150)
                                .Item(3, 0, "NoSuchField", 150)
                                .bytes();
  WriteBytes(LegacyPath(), legacy);

  ReportFile file = MakeFile();
  file.MakeReady();
  EXPECT_FALSE(QFileInfo::exists(LegacyPath()));
  ASSERT_EQ(file.ListReports(),
            QStringList({u"Simple List Report"_s, u"Simple List Plus Values Report"_s,
                         u"Three Line Report"_s, u"Complete Report"_s,
                         u"Statistic/Summary Report"_s, u"Narrow"_s, u"Wide"_s}));
  EXPECT_TRUE(dialogs_.shown().empty());

  ASSERT_EQ(file.LoadReport(5), ReportFile::LoadResult::kLoaded);
  const ReportDefinition narrow = file.working();
  // From these records: width 90 gives Courier New at size 10, and width 150 gives size 8. Fields
  // are matched by name (Year 3, MarketValu 7, UserDef4 20, an unknown name 0), and the totals
  // name Market Value gets 1. Margins, date, grouping and rule settings take the values checked
  // here, and the reserved bytes are zero.
  EXPECT_EQ(narrow.CharsPerLine, 90);
  EXPECT_EQ(narrow.TitleFont, (ReportFontSpec{u"Courier New"_s, 10, true}));
  EXPECT_EQ(narrow.ColumnFont, (ReportFontSpec{u"Courier New"_s, 10, true}));
  EXPECT_EQ(narrow.BodyFont, (ReportFontSpec{u"Courier New"_s, 10, false}));
  EXPECT_EQ(narrow.FootnoteFont, (ReportFontSpec{u"Courier New"_s, 10, true}));
  EXPECT_TRUE(narrow.ColumnHeaders);
  EXPECT_FALSE(narrow.PageNumbers);
  EXPECT_TRUE(narrow.UseTotals);
  EXPECT_EQ(narrow.NumLines, 1);
  EXPECT_FALSE(narrow.LandOrient);
  EXPECT_TRUE(narrow.DateOnPage);
  EXPECT_FALSE(narrow.VertLines);
  EXPECT_FALSE(narrow.HorzLines);
  EXPECT_TRUE(narrow.Level1Group);
  EXPECT_FALSE(narrow.Level2Group);
  EXPECT_EQ(narrow.TopMargin, 0.5);
  EXPECT_EQ(narrow.RightMargin, 0.5);
  EXPECT_EQ(narrow.Title1, u"Coins"_s);
  EXPECT_EQ(narrow.Title2, QString());
  EXPECT_EQ(narrow.Title3, u"by year"_s);
  EXPECT_EQ(narrow.Lines[0][0], (ReportItem{u"Year"_s, 3, 10, QString()}));
  EXPECT_EQ(narrow.Lines[0][1], (ReportItem{u"<LABEL>"_s, 0, 20, u"Worth:"_s}));
  EXPECT_EQ(narrow.Lines[0][2], (ReportItem{u"MarketValu"_s, 7, 60, QString()}));
  EXPECT_EQ(narrow.TotalsLine[0], (ReportItem{u"Market Value"_s, 1, 12, QString()}));
  EXPECT_EQ(narrow.TotalsLine[1], (ReportItem{u"<FILLER>"_s, 0, 3, QString()}));
  EXPECT_EQ(narrow.Reserved, (std::array<uint8_t, kReservedSize>{}));

  ASSERT_EQ(file.LoadReport(6), ReportFile::LoadResult::kLoaded);
  const ReportDefinition wide = file.working();
  EXPECT_EQ(wide.CharsPerLine, 150);
  EXPECT_EQ(wide.TitleFont.Size, 8);
  EXPECT_EQ(wide.BodyFont.Size, 8);
  EXPECT_FALSE(wide.ColumnHeaders);
  EXPECT_TRUE(wide.PageNumbers);
  EXPECT_FALSE(wide.UseTotals);
  EXPECT_EQ(wide.Lines[1][0], (ReportItem{u"UserDef4"_s, 20, 150, QString()}));
  EXPECT_EQ(wide.Lines[2][0], (ReportItem{u"NoSuchField"_s, 0, 150, QString()}));
}

// The two records named Old are both converted, so the file holds 5 + 3 records. Running MakeReady
// again with the same legacy file present must add nothing and only delete the legacy file.
TEST_F(ReportFileTest, ALegacyFileLeftByAnInterruptedStartIsNotConvertedTwice) {
  const QByteArray legacy = LegacyRecord(u"Old"_s, 120).Flags(true, true, true, 1).bytes() +
                            LegacyRecord(u"Old"_s, 120).Flags(true, true, true, 1).bytes() +
                            LegacyRecord(u"Other"_s, 90).bytes();
  WriteBytes(LegacyPath(), legacy);
  ReportFile file = MakeFile();
  file.MakeReady();
  const QByteArray converted = ReadBytes(FilePath());
  ASSERT_EQ(converted.size(), 8 * kReportRecordSize);

  // As if the program had stopped after writing the converted reports, before the delete.
  WriteBytes(LegacyPath(), legacy);
  file.MakeReady();
  EXPECT_EQ(ReadBytes(FilePath()), converted);
  EXPECT_FALSE(QFileInfo::exists(LegacyPath()));
  EXPECT_EQ(file.ListReports().mid(5), QStringList({u"Old"_s, u"Old"_s, u"Other"_s}));
}

// A cut legacy record is skipped, and only the whole record before it is converted. The legacy
// file is still deleted, and one dialog names the record that was skipped.
TEST_F(ReportFileTest, ALegacyFileWithAPartialRecordConvertsItsWholeRecordsAndSaysSo) {
  WriteBytes(LegacyPath(),
             LegacyRecord(u"Kept"_s, 90).bytes() + LegacyRecord(u"Cut"_s, 90).bytes().left(500));
  ReportFile file = MakeFile();
  file.MakeReady();
  EXPECT_EQ(file.ListReports().mid(5), QStringList({u"Kept"_s}));
  EXPECT_FALSE(QFileInfo::exists(LegacyPath()));
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0].second,
            u"The old report file \"%1\" ends in an incomplete record: record 2 could not be "
            u"converted."_s.arg(LegacyPath()));
}

// Because the target file ends in a partial record, the converted reports cannot be added, so the
// legacy file must stay on disk with its bytes.
TEST_F(ReportFileTest, ALegacyFileIsKeptWhenItsReportsCannotBeWritten) {
  // A report definitions file with a partial record is never written to.
  const QByteArray damaged = Record(Sample(u"a"_s)) + QByteArray(10, 'x');
  WriteBytes(FilePath(), damaged);
  const QByteArray legacy = LegacyRecord(u"Old"_s, 90).bytes();
  WriteBytes(LegacyPath(), legacy);
  ReportFile file = MakeFile();
  file.MakeReady();
  EXPECT_EQ(ReadBytes(FilePath()), damaged);
  EXPECT_EQ(ReadBytes(LegacyPath()), legacy);
}

// A save or delete killed at any instant leaves the old file or the new one, never a mix.
TEST_F(ReportFileTest, AKilledSaveOrDeleteLeavesAWholeFile) {
  // The built-in file is created once, and each round restores it before the child starts.
  ReportFile(QString::fromStdString(dir_.path()), dialogs_).MakeReady();
  const QByteArray builtins = ReadBytes(FilePath());
  const QByteArray extra = Record(Sample(u"extra"_s));
  // The seed is fixed, so the kill delays are the same on every run.
  std::mt19937 random(20622);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    WriteBytes(FilePath(), builtins);
    {
      // The child appends the extra record and then deletes index 5, the record it just appended
      // after the five built-ins. The file therefore swings between the built-ins alone and the
      // built-ins plus extra. 'r' tells the parent that construction is done before the loop
      // starts.
      ChildProcess child([this](ParentLink& link) {
        ScriptedDialogs quiet;
        ReportFile file(QString::fromStdString(dir_.path()), quiet);
        file.working() = Sample(u"extra"_s);
        link.Send('r');
        for (;;) {
          if (!file.SaveReport(ReportFile::kAppend)) return 1;
          if (!file.DeleteReport(5)) return 2;
        }
      });
      char ready;
      ASSERT_TRUE(child.Receive(&ready, 1, 10000));
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
      child.Kill();
      const ChildProcess::Status status = child.Wait(10000);
      // The child can only leave its loop by returning 1 or 2 after a failed save or delete, so a
      // normal exit is itself a failure here.
      ASSERT_FALSE(status.exited) << status.Describe();
    }
    const QByteArray bytes = ReadBytes(FilePath());
    // Any length other than the two allowed ones ends in the else branch, where it cannot equal
    // builtins + extra.
    if (bytes.size() == builtins.size()) {
      EXPECT_EQ(bytes, builtins);
    } else {
      EXPECT_TRUE(bytes == builtins + extra) << bytes.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace reports
