/*
 * Tests imports into the coin collection from delimited text files and from dBase tables, along
 * with ImportMapping and the number readers. The fixture creates a fresh MASTER.DBF with an active
 * sort tag and keeps it open. ImportText writes bytes to IN.TXT, scans the first line, builds an
 * ImportMapping from the names (optionally rearranged) and runs ImportDelimited, collecting each
 * progress report. Column reads one field back in physical order, dates as ISO text and numbers as
 * plain text, so results compare as strings. Foreign tables come from the Python dbf package or
 * from an engine-made table whose bytes are patched.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <cstdlib>
#include <memory>

#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/FieldTable.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "transfer/ImportMapping.h"
#include "transfer/ImportRun.h"

namespace transfer {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::WriteBytes;

FieldTitles DefaultTitles() {
  FieldTitles titles;
  // Indexed by field number - 1; errors name fields by these titles, such as "Face Value" below.
  for (int n = 1; n <= store::kFieldCount; ++n) titles[n - 1] = store::DefaultTitle(n);
  return titles;
}

// A line of quoted values.
std::string Quoted(std::initializer_list<const char*> values) {
  std::string line;
  // Values go in as they are, inner quotes not doubled; a comma comes before every value but the
  // first.
  for (const char* v : values) line += std::string(line.empty() ? "" : ",") + '"' + v + '"';
  return line;
}

class ImportRunTest : public ::testing::Test {
 protected:
  ImportRunTest() {
    dates.Set(10, false);  // dd/mm/yyyy: the separator is "/", the year has four digits
    const std::string path = dir.File("MASTER.DBF");
    dbase::Table::Create(path, store::CollectionFieldDefs());
    table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    table->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
    table->SetIndex(std::string(store::kSortTagName));
  }

  // Imports `bytes` as a text file, the first line mapped by default (field k to row k).
  ImportResult ImportText(const std::string& bytes, bool skip_first,
                          const std::function<void(ImportMapping&)>& arrange = {}) {
    // Every call writes the same IN.TXT, replacing it, while records pile up in the one table
    // across calls.
    const QString path = InTemp(dir, "IN.TXT");
    WriteBytes(path, QByteArray::fromStdString(bytes));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    DelimitedReader reader(file);
    const DelimitedReader::FirstLine first = reader.ScanFirstLine();
    // A failed scan is recorded, but the import still runs.
    EXPECT_EQ(first.error, DelimitedReader::ScanError::kNone);
    // Without arrange, column k of the file goes to row k.
    ImportMapping mapping(first.names);
    if (arrange) arrange(mapping);
    return ImportDelimited(reader, mapping.BuildFieldMap(), skip_first, *table, dates,
                           DefaultTitles(),
                           [this](const ImportProgress& p) { progress.push_back(p); });
  }

  // Field `name` of every record, in record order.
  std::vector<std::string> Column(std::string_view name) {
    std::vector<std::string> values;
    // Physical order is the order records were added; the table is left without its index
    // afterwards.
    table->SetIndex({});
    for (table->First(); !table->eof() && !table->IsEmpty(); table->Next()) {
      const int f = table->FieldIndex(name);
      const char type = table->field(f).type;
      if (type == 'D') {
        const int32_t jdn = table->GetDate(f);
        // A Julian day of 0 is a blank date and reads as "".
        values.push_back(jdn == 0 ? ""
                                  : QDate::fromJulianDay(jdn).toString(Qt::ISODate).toStdString());
      } else if (type == 'N') {
        // Up to six significant digits, no trailing zeros: 12.50 reads "12.5", 0 reads "0".
        values.push_back(QString::number(table->GetNumber(f)).toStdString());
      } else {
        values.push_back(table->GetText(f));
      }
    }
    return values;
  }

  testing_support::TempDir dir;
  store::DateDisplay dates;
  std::unique_ptr<dbase::Table> table;
  std::vector<ImportProgress> progress;
};

TEST_F(ImportRunTest, SkipFirstDropsTheTitleLineOrImportsIt) {
  const std::string file = Quoted({"Country", "Year"}) + "\r\n" + Quoted({"Canada", "1967"}) +
                           "\r\n" + Quoted({"Peru", "1935"}) + "\r\n";
  ImportResult skipped = ImportText(file, true);
  EXPECT_EQ(skipped.count, 2);
  EXPECT_FALSE(skipped.error);
  EXPECT_EQ(Column("Country"), (std::vector<std::string>{"Canada", "Peru"}));

  // Without the skip the title line becomes a record, added after the first run's two: 2 + 3 make
  // 5.
  ImportResult whole = ImportText(file, false);
  EXPECT_EQ(whole.count, 3);
  EXPECT_EQ(Column("Country"),
            (std::vector<std::string>{"Canada", "Peru", "Country", "Canada", "Peru"}));
  // "Year" is plain text, stored as it is in the second field.
  EXPECT_EQ(Column("FaceValue")[2], "Year");  // the second column goes to the second row
  EXPECT_EQ(table->RecordCount(), 5u);
}

TEST_F(ImportRunTest, EveryLineEndAndBlankLinesGiveTheSameRecords) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    const std::string file = Quoted({"Canada"}) + end + end + Quoted({"Peru"}) + end + end;
    progress.clear();
    EXPECT_EQ(ImportText(file, false).count, 2);
    // One report per record here, the last counting 2.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back().count, 2);
    // The blank line at the end is read after the last record.
    EXPECT_EQ(progress.back().done, progress.back().total - qint64(std::string(end).size()));
  }
  // Three runs of two records.
  EXPECT_EQ(table->RecordCount(), 6u);
}

TEST_F(ImportRunTest, StoresValuesByTheKindOfTheirField) {
  // The file's columns stand in field order, with blanks for the unused fields.
  std::string file;
  // Columns 6, 11 and 13 of the line are Purchase Price, Purch Date and Quantity.
  const auto line = [](const char* price, const char* date, const char* quantity) {
    return Quoted({"Canada", "", "", "", "", price, "", "", "", "", date, "", quantity}) + "\n";
  };
  file += line("12.50", "25/12/1997", "2.5");
  file += line("", "25 Dec 1997", "");
  file += line("  7", "25121997", "-3");
  file += line("abc", "1/2/2001", " 12x");
  const ImportResult result = ImportText(file, false);
  EXPECT_EQ(result.count, 4);
  EXPECT_FALSE(result.error);
  // The leading number is read, 0 when there is none: "12.50" 12.5, "" 0, "  7" 7, "abc" 0.
  EXPECT_EQ(Column("PurchasePr"), (std::vector<std::string>{"12.5", "0", "7", "0"}));
  // "25 Dec 1997" and "25121997" are stored blank without stopping the run; "1/2/2001" reads day
  // first, as 1 February.
  EXPECT_EQ(Column("PurchDate"), (std::vector<std::string>{"1997-12-25", "", "", "2001-02-01"}));
  // Only the whole part is kept: "2.5" 2, "" 0, "-3" -3, " 12x" 12.
  EXPECT_EQ(Column("Quantity"), (std::vector<std::string>{"2", "0", "-3", "12"}));
}

TEST_F(ImportRunTest, AnInvalidDateStopsTheRunKeepingEarlierRecords) {
  const auto line = [](const char* country, const char* date) {
    return Quoted({country, "", "", "", "", "", "", "", "", "", date}) + "\n";
  };
  const ImportResult result = ImportText(
      line("Canada", "1/2/2001") + line("Peru", "31/02/1999") + line("Chile", ""), false);
  EXPECT_EQ(result.count, 1);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error,
            u"'31/02/1999' is not a valid date.  The import stopped at line 2.  Records added "
            u"before it: 1."_s);
  // The half-made Peru record is gone, and the table is back in browse state with its controls
  // enabled.
  EXPECT_EQ(Column("Country"), std::vector<std::string>{"Canada"});
  EXPECT_EQ(table->state(), dbase::Table::State::kBrowse);
  EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(ImportRunTest, TextTheCollectionCannotHoldStopsTheRunNamingLineAndField) {
  const std::string file =
      Quoted({"Côte d'Ivoire", "£ü"}) + "\n" + Quoted({"Greece", "\xCE\xA9"}) + "\n";
  const ImportResult result = ImportText(file, false);
  EXPECT_EQ(result.count, 1);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error,
            u"The character \"Ω\" cannot be stored in the field Face Value.  The import stopped "
            u"at line 2.  Records added before it: 1."_s);
  EXPECT_EQ(Column("Country"), std::vector<std::string>{"C\xF4te d'Ivoire"});
  EXPECT_EQ(Column("FaceValue"), std::vector<std::string>{"\xA3\xFC"});
}

TEST_F(ImportRunTest, AWindows1252FileKeepsItsAccents) {
  // These bytes are not valid UTF-8, so the file is read as Windows-1252 and the stored bytes
  // equal those in the file.
  EXPECT_EQ(ImportText("\"Espa\xF1"
                       "a\",\"\xA3"
                       "5\"\r\n",
                       false)
                .count,
            1);
  EXPECT_EQ(Column("Country"), std::vector<std::string>{"Espa\xF1"
                                                        "a"});
  EXPECT_EQ(Column("FaceValue"), std::vector<std::string>{"\xA3"
                                                          "5"});
}

TEST_F(ImportRunTest, ANumberTooWideForItsFieldStopsTheRunWithTheEnginesMessage) {
  std::string file;
  for (const char* quantity : {"5", "123456789012", "6"}) {
    file += Quoted({"X", "", "", "", "", "", "", "", "", "", "", "", quantity}) + "\n";
  }
  const ImportResult result = ImportText(file, false);
  EXPECT_EQ(result.count, 1);
  ASSERT_TRUE(result.error);
  // Only the line reference is checked; the rest of the message comes from the table engine.
  EXPECT_TRUE(result.error->contains(u"The import stopped at line 2."_s))
      << result.error->toStdString();
}

TEST(ImportMappingTest, MovesTogglesAndMapsFieldsToTheirRows) {
  // Four names still give 20 rows; the rest are <EMPTY> with no use flag.
  ImportMapping m({u"A"_s, u"B"_s, u"<BLANK FIELD>"_s, u"<BLANK FIELD>"_s});
  EXPECT_EQ(m.row_count(), 20);
  EXPECT_EQ(m.row(0), (ImportMapping::Row{u"A"_s, u"Yes"_s}));
  EXPECT_EQ(m.row(4), (ImportMapping::Row{u"<EMPTY>"_s, u""_s}));
  // Each file column maps to a row number from 1; both blank-named columns go to row 3, where the
  // first <BLANK FIELD> stands.
  EXPECT_EQ(m.BuildFieldMap(), (FieldMap{1, 2, 3, 3}));  // the two blanks share the first row

  EXPECT_EQ(m.MoveUp(0), 0);
  EXPECT_EQ(m.MoveDown(19), 19);
  // Each MoveDown swaps with the row below, so B rises to row 1 and the first blank to row 2.
  EXPECT_EQ(m.MoveDown(0), 1);  // A to row 2
  EXPECT_EQ(m.MoveDown(1), 2);  // A to row 3
  EXPECT_EQ(m.row(0).import_name, u"B"_s);
  EXPECT_EQ(m.row(2).import_name, u"A"_s);
  m.ToggleUse(0);
  m.ToggleUse(5);  // an empty cell stays empty
  EXPECT_EQ(m.row(0).use, u"No"_s);
  EXPECT_EQ(m.row(5).use, u""_s);
  // B's row is now No and maps to -1; A is on row 3 and both blanks on row 2.
  EXPECT_EQ(m.BuildFieldMap(), (FieldMap{3, -1, 2, 2}));
  m.ToggleUse(0);
  EXPECT_EQ(m.row(0).use, u"Yes"_s);
}

TEST(ImportMappingTest, FieldsPastTwentyRowsAreNotImported) {
  QStringList names;
  for (int i = 1; i <= 25; ++i) names << u"F%1"_s.arg(i);
  ImportMapping m(names);
  EXPECT_EQ(m.row_count(), 25);
  int row = 0;
  // Moving F1 down 24 times puts it on the last row and shifts F2 to F25 up one each.
  for (int step = 0; step < 24; ++step) row = m.MoveDown(row);  // F1 to the last row
  const FieldMap map = m.BuildFieldMap();
  // Only rows 1 to 20 import, so F1 on row 25 and F22 on row 21 map to -1.
  EXPECT_EQ(map[0], -1);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[20], 20);  // F21 moved up into row 20
  EXPECT_EQ(map[21], -1);
}

TEST(ImportNumbersTest, ReadsTheLeadingNumber) {
  // Blanks and a sign are passed, then digits are read up to the first other character: "2.5"
  // gives 2, "x1" 0.
  EXPECT_EQ(ReadWholeNumber("2.5"), 2);
  EXPECT_EQ(ReadWholeNumber(""), 0);
  EXPECT_EQ(ReadWholeNumber("  -12abc"), -12);
  EXPECT_EQ(ReadWholeNumber("+7"), 7);
  EXPECT_EQ(ReadWholeNumber("x1"), 0);
  EXPECT_DOUBLE_EQ(ReadMoney("12.50"), 12.5);
  EXPECT_DOUBLE_EQ(ReadMoney(" -3.25 EUR"), -3.25);
  // The comma ends the number, so "1,234.50" reads as 1; a bare ".5" still reads as 0.5.
  EXPECT_DOUBLE_EQ(ReadMoney("1,234.50"), 1);
  EXPECT_DOUBLE_EQ(ReadMoney(".5"), 0.5);
  EXPECT_DOUBLE_EQ(ReadMoney(""), 0);
}

// ---- Foreign dBase tables

void RunPython(const std::string& script) {
  // The script goes inside single quotes for the shell, so it must not contain one.
  const std::string command = "/usr/bin/python3 -c '" + script + "'";
  // A failed ASSERT here returns from this helper only; the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(ImportRunTest, ATableWrittenByAnotherToolInCodePage850KeepsItsAccents) {
  const std::string path = dir.File("foreign.dbf");
  // A dBase III table in code page 850 with a memo and a logical field: accented text in the first
  // record, Nones in the second.
  RunPython(
      "import dbf, datetime\n"
      "t = dbf.Table(\"" +
      path +
      "\", \"name C(20); value N(8,2); bought D; note M; ok L\", "
      "codepage=\"cp850\", dbf_type=\"db3\")\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append((\"C\\u00f4te M\\u00fcller \\u00a3\", 12.5, datetime.date(1923,5,17), "
      "\"a memo \\u00e9\", True))\n"
      "t.append((\"\\u00c6r\\u00f8\", None, None, \"\", False))\n"
      "t.close()\n");
  const QString qpath = QString::fromStdString(path);
  EXPECT_EQ(DbaseFieldNames(qpath),
            (QStringList{u"NAME"_s, u"VALUE"_s, u"BOUGHT"_s, u"NOTE"_s, u"OK"_s}));
  // NAME to Country, VALUE to Market Value, BOUGHT to Purch Date, NOTE to Comment, OK to Wanted.
  const FieldMap map{1, 7, 11, 14, 16};
  // map[i] is the collection field for the table's field i + 1.
  const ImportResult result = ImportDbase(qpath, map, *table, dates, DefaultTitles());
  EXPECT_EQ(result.count, 2);
  EXPECT_FALSE(result.error);
  // Text is converted from code page 850 into the collection's single-byte form, accents kept.
  EXPECT_EQ(Column("Country"), (std::vector<std::string>{"C\xF4te M\xFCller \xA3", "\xC6r\xF8"}));
  // The None number and date store as 0 and a blank date; the logicals come through as T and F.
  EXPECT_EQ(Column("MarketValu"), (std::vector<std::string>{"12.5", "0"}));
  EXPECT_EQ(Column("PurchDate"), (std::vector<std::string>{"1923-05-17", ""}));
  EXPECT_EQ(Column("Comment"), (std::vector<std::string>{"a memo \xE9", ""}));
  EXPECT_EQ(Column("Wanted"), (std::vector<std::string>{"T", "F"}));
}

TEST_F(ImportRunTest, ACollectionWithItsIndexImportsIntoAnother) {
  const std::string other = dir.File("OTHER.DBF");
  dbase::Table::Create(other, store::CollectionFieldDefs());
  {
    // The source is closed at the end of this block, before the import opens its file.
    auto source = dbase::Table::Open(other, dbase::OpenAccess::kShared);
    source->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
    for (const char* country : {"Peru", "Canada"}) {
      source->Insert();
      source->SetText("Country", country);
      source->SetText("PurchDate", "19970102");
      source->Post();
    }
  }
  FieldMap map;
  for (int n = 1; n <= 20; ++n) map.push_back(n);
  const ImportResult result =
      ImportDbase(QString::fromStdString(other), map, *table, dates, DefaultTitles());
  EXPECT_EQ(result.count, 2);
  // Peru was added first and still comes first, so the source is read in record order, not by its
  // tag.
  EXPECT_EQ(Column("Country"), (std::vector<std::string>{"Peru", "Canada"}));
  EXPECT_EQ(Column("PurchDate"), (std::vector<std::string>{"1997-01-02", "1997-01-02"}));
}

// A dBase III table with a memo field NOTE 19 digits wide, made by the engine and changed into
// that form by hand, and its memo file holding "First memo" in block 1.
std::string MemoTable(const testing_support::TempDir& dir, std::initializer_list<const char*> notes) {
  // NOTE is made as a 19-wide character field, so the patch below only has to change its type
  // byte.
  const std::string path = dir.File("OLD.DBF");
  dbase::Table::Create(path, {dbase::MakeFieldDef("NAME", dbase::FieldKind::kCharacter, 1),
                              dbase::MakeFieldDef("NOTE", dbase::FieldKind::kCharacter, 19)});
  {
    auto source = dbase::Table::Open(path, dbase::OpenAccess::kExclusive);
    for (const char* note : notes) {
      source->Insert();
      source->SetText("NAME", "C");
      source->SetText("NOTE", note);
      source->Post();
    }
  }
  QByteArray dbf = testing_support::ReadBytes(QString::fromStdString(path));
  dbf[0] = '\x83';       // dBase III with a memo file
  dbf[32 + 32 + 11] = 'M';  // the type of the second field
  WriteBytes(QString::fromStdString(path), dbf);
  // 1024 bytes with block 1 at byte 512, its text ended by a 0x1A byte.
  QByteArray dbt(1024, '\0');
  dbt.replace(512, 11, "First memo\x1A");
  WriteBytes(InTemp(dir, "OLD.DBT"), dbt);
  return path;
}

TEST_F(ImportRunTest, AMemoNumberPastTheMemoFileGivesAnEmptyMemo) {
  // The second number, times the block size, passes the largest 64-bit number.
  const std::string path =
      MemoTable(dir, {"                  1", "9999999999999999999", "               99"});
  const ImportResult result =
      ImportDbase(QString::fromStdString(path), {1, 14}, *table, dates, DefaultTitles());
  EXPECT_EQ(result.count, 3);
  EXPECT_FALSE(result.error);
  // Out-of-range memo numbers give empty memos without an error, and all three records are added.
  EXPECT_EQ(Column("Comment"), (std::vector<std::string>{"First memo", "", ""}));
}

TEST_F(ImportRunTest, ImportingTheCollectionIntoItselfEnds) {
  table->Insert();
  table->SetText("Country", "Peru");
  table->Post();
  FieldMap map;
  for (int n = 1; n <= 20; ++n) map.push_back(n);
  const ImportResult result = ImportDbase(QString::fromStdString(dir.File("MASTER.DBF")), map,
                                          *table, dates, DefaultTitles());
  // Only the record there at the start is imported, so the run does not read back its own
  // additions.
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(table->RecordCount(), 2u);
}

TEST_F(ImportRunTest, AFileThatIsNoTableIsReportedAndNothingAdded) {
  const QString path = InTemp(dir, "NOT.DBF");
  WriteBytes(path, "hello");
  const ImportResult result = ImportDbase(path, {1}, *table, dates, DefaultTitles());
  // The failure comes back in result.error, with nothing added.
  EXPECT_EQ(result.count, 0);
  EXPECT_TRUE(result.error);
  EXPECT_EQ(table->RecordCount(), 0u);
}

}  // namespace
}  // namespace transfer
