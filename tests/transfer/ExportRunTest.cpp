/*
 * Tests exports of the coin collection to delimited text and to dBase tables, and the editing of
 * the export field order. The fixture creates MASTER.DBF with the collection's fields and a sort
 * tag on UPPER(COUNTRY), points a RecordingWorkspace at it and opens it, so exports run on a real
 * table. Add writes a Coin of raw field bytes, and Coins reads any table back into that form for
 * comparison. Failures are forced either in a child process set up by OnFullDisk or by a FaultEnv
 * that fails a write, and each such test checks that the older file survives and no stray file is
 * left.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>

#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/ChildProcess.h"
#include "support/FaultEnv.h"
#include "support/FullDisk.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "transfer/DelimitedWriter.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"

namespace transfer {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// One coin as stored: every field's bytes by field number - 1 (dates as YYYYMMDD).
using Coin = std::array<std::string, store::kFieldCount>;

// Field numbers run from 1; fields not listed stay empty, which AddTo leaves unset.
Coin MakeCoin(std::initializer_list<std::pair<int, std::string>> values) {
  Coin coin;
  for (const auto& [number, text] : values) coin[static_cast<size_t>(number - 1)] = text;
  return coin;
}

class ExportRunTest : public ::testing::Test {
 protected:
  // Format 10 gives dd/mm/yyyy, as the 25/12/1997 expected in the first test shows; the fixture's
  // display and the shared current one both get it.
  ExportRunTest() {
    dates.Set(10, false);
    store::CurrentDateDisplay().Set(10, false);
    path = InTemp(dir, "MASTER.DBF");
    MakeCollection(path);
    workspace.set_current_database_path(path);
    workspace.OpenTable();
  }

  // The table is created, then opened shared only to add the sort tag, and closed when t goes out
  // of scope; the tag is what puts MASTER.MDX in the folder listings checked below.
  static void MakeCollection(const QString& at) {
    dbase::Table::Create(at.toStdString(), store::CollectionFieldDefs());
    auto t = dbase::Table::Open(at.toStdString(), dbase::OpenAccess::kShared);
    t->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
  }

  void Add(const Coin& coin) { AddTo(*workspace.MyTable(), coin); }

  static void AddTo(dbase::Table& table, const Coin& coin) {
    table.Insert();
    for (int n = 1; n <= store::kFieldCount; ++n) {
      const std::string& v = coin[static_cast<size_t>(n - 1)];
      // Empty values are not written, so those fields stay blank.
      if (!v.empty()) table.SetText(store::FieldByNumber(n).name, v);
    }
    table.Post();
  }

  static std::vector<Coin> Coins(dbase::Table& table) {
    std::vector<Coin> coins;
    // Clearing the index makes the loop follow physical record order, so two tables holding the
    // same records in the same order compare equal whatever their tags; the index stays cleared
    // afterwards.
    table.SetIndex({});
    for (table.First(); !table.eof() && !table.IsEmpty(); table.Next()) {
      Coin coin;
      for (int n = 1; n <= store::kFieldCount; ++n) {
        const int f = table.FieldIndex(store::FieldByNumber(n).name);
        const char type = table.field(f).type;
        // Dates read back as YYYYMMDD and numbers with up to 15 significant digits, so 12.5 gives
        // "12.5" and 3 gives "3", the same text MakeCoin stores.
        coin[static_cast<size_t>(n - 1)] =
            table.IsBlank(f) ? std::string()
            : type == 'D'    ? dbase::DateToDtos(table.GetDate(f))
            : type == 'N'    ? QString::number(table.GetNumber(f), 'g', 15).toStdString()
                             : table.GetText(f);
      }
      coins.push_back(coin);
    }
    return coins;
  }

  ExportJob TextJob(std::vector<int> fields, const char* name = "OUT.TXT") {
    ExportJob job;
    job.fields = std::move(fields);
    job.path = InTemp(dir, name);
    return job;
  }

  static std::vector<int> AllFields() {
    std::vector<int> all;
    for (int n = 1; n <= store::kFieldCount; ++n) all.push_back(n);
    return all;
  }

  testing_support::TempDir dir;
  QString path;
  store::DateDisplay dates;
  // The workspace's log of calls is read by the search test below.
  store::RecordingWorkspace workspace{u"/nowhere"_s, false};
};

TEST_F(ExportRunTest, WritesQuotedTrimmedLinesWithTitles) {
  Add(MakeCoin({{1, "  Canada "}, {2, "5\" coin"}, {6, "12.5"}, {11, "19971225"}, {13, "2"}}));
  Add(MakeCoin({{1, "Peru"}}));
  store::DatabaseSettings settings;
  // With field 2's display flag off, its title-line label is its stored name FaceValue, while the
  // others get their titles.
  settings.fields[1].display = false;
  ExportJob job = TextJob({13, 1, 2, 6, 11});
  job.title_line = true;
  job.labels = ExportLabels(job.fields, settings);
  ASSERT_FALSE(RunExport(workspace, job));
  // Columns follow job.fields; Canada loses its outer blanks, the inner quote is doubled, the date
  // is in format 10, and Peru's blank number and date come out as "".
  EXPECT_EQ(ReadBytes(job.path),
            "\"Quantity\",\"Country\",\"FaceValue\",\"Purchase Price\",\"Purch Date\"\r\n"
            "\"2\",\"Canada\",\"5\"\" coin\",\"12.5\",\"25/12/1997\"\r\n"
            "\"\",\"Peru\",\"\",\"\",\"\"\r\n");
}

// Numbers and dates are written straight from the record; each must read exactly as the
// general way (ExportText, then quoting) writes it, in every date format.
TEST_F(ExportRunTest, NumbersAndDatesReadAsTheGeneralWayWritesThem) {
  // The cases cover blanks, tiny fractions, a negative, the widest price, a leap day and dates
  // before 1900.
  const char* prices[] = {"12.5", "1234567.89", "0.0001", "-3", "0.00001", "", "99999999.99"};
  const char* days[] = {"19971225", "20050101", "18000228", "", "20991231", "19000101", "20240229"};
  for (size_t i = 0; i < std::size(prices); ++i) {
    Add(MakeCoin({{1, "C" + std::to_string(i)}, {6, prices[i]}, {11, days[i]}, {13, "7"}}));
  }
  dbase::Table& table = *workspace.MyTable();
  const std::vector<int> fields{6, 11, 13};
  // Every date format is tried, with Set's second argument alternating between false and true.
  for (int format = 1; format <= store::kDateFormatCount; ++format) {
    SCOPED_TRACE(format);
    store::DateDisplay shown;
    shown.Set(format, format % 2 == 0);
    const ExportJob job = TextJob(fields);
    ASSERT_FALSE(WriteExport(table, job, shown));
    std::string expected;
    // Expected text comes from walking the sort tag and quoting ExportText's output, the general
    // path that WriteExport's direct writing must match byte for byte.
    table.SetIndex(std::string(store::kSortTagName));
    for (table.First(); !table.eof() && !table.IsEmpty(); table.Next()) {
      QStringList cells;
      for (const int n : fields) {
        const store::FieldInfo& info = store::FieldByNumber(n);
        cells << DelimitedWriter::Quoted(
            ExportText(table, table.FieldIndex(info.name), info.kind, shown));
      }
      expected += cells.join(u',').toStdString() + "\r\n";
    }
    EXPECT_EQ(ReadBytes(job.path).toStdString(), expected);
  }
}

TEST_F(ExportRunTest, AnEmptyCollectionGivesTheTitleLineOrNothing) {
  ExportJob job = TextJob({1, 2});
  // With no records and no title line the file is still created, empty; the second run writes over
  // it.
  ASSERT_FALSE(RunExport(workspace, job));
  EXPECT_EQ(ReadBytes(job.path), QByteArray(""));
  EXPECT_TRUE(QFile::exists(job.path));
  job.title_line = true;
  job.labels = QStringList{u"Country"_s, u"Face Value"_s};
  ASSERT_FALSE(RunExport(workspace, job));
  EXPECT_EQ(ReadBytes(job.path), "\"Country\",\"Face Value\"\r\n");
}

TEST_F(ExportRunTest, AnEntireExportDuringASearchWritesEveryRecordAndKeepsTheSearch) {
  for (const char* c : {"Canada", "Peru", "Chile"}) Add(MakeCoin({{1, c}}));
  workspace.SetSearchFilter(
      [](const dbase::RecordView& r) { return r.Text("Country").starts_with("C"); });
  workspace.EnableEndSearch();
  // The filter keeps Canada and Chile, so the open table shows 2 of the 3.
  ASSERT_EQ(workspace.MyTable()->RecordCount(), 2u);

  ExportJob entire = TextJob({1}, "ALL.TXT");
  ASSERT_FALSE(RunExport(workspace, entire));
  // All three come out in the order they were added, and the search is back on with its two
  // records.
  EXPECT_EQ(ReadBytes(entire.path), "\"Canada\"\r\n\"Peru\"\r\n\"Chile\"\r\n");
  EXPECT_TRUE(workspace.search_on());
  EXPECT_EQ(workspace.MyTable()->RecordCount(), 2u);
  EXPECT_TRUE(workspace.log.contains(u"SearchOn"_s));

  ExportJob search = TextJob({1}, "FOUND.TXT");
  search.entire = false;
  workspace.log.clear();
  ASSERT_FALSE(RunExport(workspace, search));
  EXPECT_EQ(ReadBytes(search.path), "\"Canada\"\r\n\"Chile\"\r\n");
  // Exporting only the found records leaves the log empty: the search is not touched.
  EXPECT_TRUE(workspace.log.isEmpty()) << workspace.log.join(u", "_s).toStdString();
}

TEST_F(ExportRunTest, TheDbaseKindHasNoTitleRecordAndReadsBackWithTheSameValues) {
  Add(MakeCoin(
      {{1, "C\xF4te d'Ivoire"}, {6, "12.5"}, {11, "19230517"}, {13, "3"}, {14, "a, \"b\""}}));
  Add(MakeCoin({{1, "Peru"}}));
  ExportJob job = TextJob({1, 6, 11, 13, 14}, "OUT.DBF");
  job.dbase = true;
  ASSERT_FALSE(RunExport(workspace, job));
  // No index file is written beside the exported table.
  EXPECT_FALSE(QFile::exists(InTemp(dir, "OUT.MDX")));

  auto back = dbase::Table::Open(job.path.toStdString(), dbase::OpenAccess::kReadOnly);
  ASSERT_EQ(back->field_count(), 5);
  EXPECT_EQ(back->field(0).name, "Country");
  EXPECT_EQ(back->field(0).width, 20);
  EXPECT_EQ(back->field(2).type, 'D');
  EXPECT_EQ(back->RecordCount(), 2u);
  back->First();
  EXPECT_EQ(back->GetText(0), "C\xF4te d'Ivoire");
  EXPECT_DOUBLE_EQ(back->GetNumber(1), 12.5);
  EXPECT_EQ(dbase::DateToDtos(back->GetDate(2)), "19230517");
  EXPECT_EQ(back->GetNumber(3), 3);
  EXPECT_EQ(back->GetText(4), "a, \"b\"");

  // And by a reader written by others.
  const QString out = InTemp(dir, "peer.txt");
  const std::string command =
      "/usr/bin/python3 -c 'import dbfread, sys\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "open(sys.argv[2], \"w\", encoding=\"utf-8\").write(str(t.encoding) + \"\\n\" + "
      "\"\\n\".join(repr(list(r.values())) for r in t))' " +
      job.path.toStdString() + " " + out.toStdString();
  // Needs python3 with the dbfread package; std::system gives 0 only when the script ends
  // normally. That reader must see cp1252 and read Peru's blank number, date and quantity as None
  // and its blank text as an empty string.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(QString::fromUtf8(ReadBytes(out)),
            u"cp1252\n"
            u"[\"Côte d'Ivoire\", 12.5, datetime.date(1923, 5, 17), 3, 'a, \"b\"']\n"
            u"['Peru', None, None, None, '']"_s);
}

TEST_F(ExportRunTest, ExportingAndImportingIntoAnEmptyCollectionGivesTheSameRecords) {
  const std::vector<Coin> coins{
      MakeCoin({{1, "C\xF4te d'Ivoire"},
                {2, "5 Francs"},
                {3, "1923"},
                {4, "Very \"Fine\""},
                {5, "D"},
                {6, "12.5"},
                {7, "1234567.89"},
                {8, "-3.25"},
                {9, "Birds, eagles"},
                {10, "M\xFCnze \xA3 \xE9t\xE9"},
                {11, "19230517"},
                {12, "Proof, Toned"},
                {13, "2"},
                {14, "\"quoted\" and , comma"},
                {15, "Yes"},
                {16, "No"},
                {17, "u1"},
                {18, "u2"},
                {19, "u3"},
                {20, "\xE0 la fin"}}),
      // The program always stores its numbers; an empty number text imports as 0.
      MakeCoin({{1, "Peru"}, {6, "0"}, {7, "0.01"}, {8, "0"}, {11, "20451231"}, {13, "1"}}),
      MakeCoin({{1, "Chile"}, {6, "0"}, {7, "0"}, {8, "99999999.99"}, {13, "0"}}),
  };
  for (const Coin& c : coins) Add(c);
  ExportJob job = TextJob(AllFields());
  job.title_line = true;
  job.labels = ExportLabels(job.fields, store::DatabaseSettings());
  // All 20 fields go out, with a title line made from default settings.
  ASSERT_FALSE(RunExport(workspace, job));

  const QString empty = InTemp(dir, "EMPTY.DBF");
  MakeCollection(empty);
  auto target = dbase::Table::Open(empty.toStdString(), dbase::OpenAccess::kShared);
  QFile file(job.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  DelimitedReader reader(file);
  // The file is scanned before importing, as in the import tests, and must show 20 columns;
  // skip_first then drops the title line.
  ASSERT_EQ(reader.ScanFirstLine().names.size(), 20);
  FieldMap map;
  for (int n = 1; n <= 20; ++n) map.push_back(n);
  FieldTitles titles;
  const ImportResult result = ImportDelimited(reader, map, true, *target, dates, titles);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.count, 3);
  // Both tables are compared in physical order, which for the target is the order of the file's
  // lines.
  EXPECT_EQ(Coins(*target), Coins(*workspace.MyTable()));
}

TEST_F(ExportRunTest, AFolderThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  Add(MakeCoin({{1, "Peru"}}));
  for (const bool as_dbase : {false, true}) {
    ExportJob job = TextJob({1});
    // The folder "missing" is never created, so the file cannot be opened for either kind.
    job.path = InTemp(dir, "missing/OUT.TXT");
    job.dbase = as_dbase;
    const std::optional<QString> error = RunExport(workspace, job);
    ASSERT_TRUE(error);
    // Only the start naming the path and the fixed ending are checked; the text between them is
    // not.
    EXPECT_TRUE(error->startsWith(u"The export file "_s + job.path + u" could not be written: "_s))
        << error->toStdString();
    EXPECT_TRUE(error->endsWith(u"Nothing was saved under that name."_s));
  }
}

TEST_F(ExportRunTest, AFullDiskLeavesTheOldFileAndNoHalfWrittenOne) {
  // At least 160,000 bytes of comment text, well past the 64 * 1024 passed to OnFullDisk.
  for (int i = 0; i < 2000; ++i) Add(MakeCoin({{1, "Canada"}, {14, std::string(80, 'x')}}));
  const ExportJob job = TextJob(AllFields());
  WriteBytes(job.path, "old contents");
  testing_support::ChildProcess child(
      testing_support::OnFullDisk(64 * 1024, [&](testing_support::ParentLink&) {
        const std::optional<QString> error = RunExport(workspace, job);
        // The child exits 0 only when RunExport reports a write failure; a success gives 1.
        return error && error->contains(u"could not be written"_s) ? 0 : 1;
      }));
  // Waits up to 60000 ms; Describe explains any other ending.
  const auto status = child.Wait(60000);
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_EQ(ReadBytes(job.path), "old contents");
  // Only the table, its index and the untouched OUT.TXT remain, so no partly written file was
  // left.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files),
            (QStringList{u"MASTER.DBF"_s, u"MASTER.MDX"_s, u"OUT.TXT"_s}));
}

TEST_F(ExportRunTest, AFailedDbaseWriteLeavesTheOldTableAndNoHalfWrittenOne) {
  for (int i = 0; i < 50; ++i) Add(MakeCoin({{1, "Canada"}}));
  const QString target = InTemp(dir, "OUT.DBF");
  MakeCollection(target);
  const QByteArray before = ReadBytes(target);
  testing_support::FaultEnv env;
  env.WatchPathsEndingWith(".DBF");
  // fired() below confirms the forced write failure actually happened, so the error seen is that
  // one.
  env.FailWrite(20);
  ExportJob job = TextJob({1}, "OUT.DBF");
  job.dbase = true;
  // WriteExport is called directly so the FaultEnv can be passed; the empty braces fill the
  // argument before it.
  const std::optional<QString> error = WriteExport(*workspace.MyTable(), job, dates, {}, &env);
  EXPECT_TRUE(env.fired());
  ASSERT_TRUE(error);
  // The old OUT.DBF must be unchanged byte for byte, with no other .DBF beside it.
  EXPECT_EQ(ReadBytes(target), before);
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList({u"*.DBF"_s}, QDir::Files),
            (QStringList{u"MASTER.DBF"_s, u"OUT.DBF"_s}));
}

TEST(ExportRowsTest, RowsFollowTheExportPositionsAndStoreBack) {
  store::DatabaseSettings settings;
  // settings.fields is indexed by field number - 1, so fields[12] is Quantity and fields[0]
  // Country.
  settings.fields[12].export_order = 1;  // Quantity first
  settings.fields[0].export_order = 13;
  settings.fields[1].export_field = false;
  ExportRows rows = ExportRowsFromSettings(settings);
  EXPECT_EQ(rows[0], (ExportRow{u"Quantity"_s, u"Yes"_s}));
  EXPECT_EQ(rows[12], (ExportRow{u"Country"_s, u"Yes"_s}));
  EXPECT_EQ(rows[1], (ExportRow{u"Face Value"_s, u"No"_s}));
  // Ordered by position, Face Value left out: Quantity at 1, fields 3 to 12 at their own
  // positions, Country at 13, then 14 to 20, 19 numbers in all.
  EXPECT_EQ((ExportFieldList(settings)),
            (std::vector<int>{13, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 14, 15, 16, 17, 18, 19, 20}));

  // A move past either end returns the same row; a move that succeeds returns the row's new index.
  EXPECT_EQ(MoveExportRow(rows, 0, -1), 0);
  EXPECT_EQ(MoveExportRow(rows, 19, 1), 19);
  EXPECT_EQ(MoveExportRow(rows, 1, -1), 0);  // Face Value to the top
  // Row 0 now holds Face Value, switched to Yes, and row 19 holds field 20, switched to No.
  ToggleExportFlag(rows, 0);
  ToggleExportFlag(rows, 19);
  // Each row's index + 1 becomes its field's export_order, and its flag becomes export_field.
  StoreExportRows(rows, settings);
  EXPECT_EQ(settings.fields[1].export_order, 1);
  EXPECT_TRUE(settings.fields[1].export_field);
  EXPECT_EQ(settings.fields[12].export_order, 2);
  EXPECT_FALSE(settings.fields[19].export_field);
  EXPECT_EQ(ExportFieldList(settings).front(), 2);
  EXPECT_EQ(ExportFieldList(settings).size(), 19u);

  // The default rows ignore the stored positions and start with Country.
  EXPECT_EQ(DefaultExportRows(settings)[0], (ExportRow{u"Country"_s, u"Yes"_s}));
  // Positions that are not 1..20 once each fall back to the field order.
  settings.fields[5].export_order = 1;
  EXPECT_EQ(ExportRowsFromSettings(settings)[0].title, u"Country"_s);
}

}  // namespace
}  // namespace transfer
