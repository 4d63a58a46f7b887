// Tables and indexes exchanged with other dBase readers and writers installed on the machine:
// python3-dbfread, python3-dbf and the index_dump script of libdbd-xbase-perl. A test whose
// peer is missing is skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/MdxFile.h"
#include "dbase/Table.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::TempDir;

// status stays -1 when popen fails or the command does not exit normally, such as when it is
// killed by a signal.
struct Output {
  int status = -1;
  std::string out;
};

// Runs a shell command and collects its standard output as bytes.
Output Capture(const std::string& command) {
  Output result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  // A shell that exits normally reports its own exit code; a command ended by a signal is reported
  // as -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// Wraps the string in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen); for example, it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void WriteFile(const std::string& path, const std::string& text) {
  // Truncates any earlier content, so each call leaves exactly `text` in the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A Python interpreter that has `module`; the system one first, since a python3 earlier on
// the PATH (a virtual environment) may lack the Debian packages. Empty when there is none.
std::string PythonWith(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe =
        std::string(python) + " -c " + Quoted("import " + module) + " >/dev/null 2>&1";
    // A zero status means the import succeeded, so the first interpreter that has the module wins.
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// command -v exits with status 0 only when the name resolves on the PATH.
bool HaveIndexDump() { return std::system("command -v index_dump >/dev/null 2>&1") == 0; }

// Runs a Python script with the arguments; its standard error shows in the test log.
std::string RunPython(const TempDir& dir, const std::string& python, const std::string& script,
                      const std::vector<std::string>& args) {
  // Every script in a directory is written to the same peer.py, so each call overwrites the
  // previous script before running it.
  const std::string script_path = dir.File("peer.py");
  WriteFile(script_path, script);
  std::string command = python + " " + Quoted(script_path);
  for (const std::string& a : args) command += " " + Quoted(a);
  const Output r = Capture(command);
  // A failing script is reported, but its output is still returned so that the caller's comparison
  // shows what came back.
  EXPECT_EQ(r.status, 0) << "python failed:\n" << script;
  return r.out;
}

// Each record that is not deleted as one line of values separated by '|': text as
// Windows-1252 bytes without trailing blanks, numbers with four decimals, dates as
// YYYY-MM-DD, logicals as T or F, and None for a blank that the reader reports as missing.
constexpr char kShowValue[] = R"(
import sys
def show(v):
    if v is None:
        return b'None'
    if isinstance(v, bool):
        return b'T' if v else b'F'
    if isinstance(v, (int, float)):
        return ('%.4f' % v).encode()
    if isinstance(v, str):
        return v.rstrip(' ').encode('cp1252')
    return v.isoformat().encode()
def emit(values):
    sys.stdout.buffer.write(b'|'.join(show(v) for v in values) + b'\n')
)";

// Relies on dbfread yielding only records that are not deleted, which is its default.
constexpr char kReadWithDbfread[] = R"(
import dbfread
for r in dbfread.DBF(sys.argv[1]):
    emit(r.values())
)";

// python3-dbf iterates deleted records too, so they are skipped explicitly here.
constexpr char kReadWithDbf[] = R"(
import dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
for r in t:
    if not dbf.is_deleted(r):
        emit(list(r))
t.close()
)";

struct Row {
  std::vector<std::string> values;  // as SetText takes them; "" leaves the field blank
  std::string shown;                // as kShowValue prints the record
};

TEST(PeerTest, PythonReadersSeeTheValuesWeWrite) {
  const std::string dbfread_python = PythonWith("dbfread");
  const std::string dbf_python = PythonWith("dbf");
  if (dbfread_python.empty() && dbf_python.empty()) {
    GTEST_SKIP() << "neither python3-dbfread nor python3-dbf is installed";
  }
  TempDir dir;
  const std::string path = dir.File("COINS.DBF");
  // Fields given as name, type letter, width and decimals, for types that have no MakeFieldDef
  // kind here.
  FieldDef price{"PRICE", 'N', 10, 2};
  FieldDef weight{"WEIGHT", 'F', 12, 3};
  FieldDef proof{"PROOF", 'L', 1, 0};
  Table::Create(
      path, {MakeFieldDef("NAME", FieldKind::kCharacter, 24), price,
             MakeFieldDef("MINTAGE", FieldKind::kInteger), MakeFieldDef("VALUE", FieldKind::kFloat),
             weight, MakeFieldDef("BOUGHT", FieldKind::kDate), proof});
  // The all-blank row shows an empty name, because text is reported as a string, while every other
  // blank field reads as None. Numbers are printed with four decimals whatever their field's
  // width.
  const std::vector<Row> rows = {
      {{"Caf\xE9 token", "12.5", "42", "1234567.8912", "7.988", "1999-01-01", "T"},
       "Caf\xE9 token|12.5000|42.0000|1234567.8912|7.9880|1999-01-01|T"},
      {{"", "", "", "", "", "", ""}, "|None|None|None|None|None|None"},
      {{"  leading blanks", "-3", "-2147483648", "-12345678901.2345", "0", "2024-02-29", "F"},
       "  leading blanks|-3.0000|-2147483648.0000|-12345678901.2345|0.0000|2024-02-29|F"},
      {{"Quote \" and, comma", "0.01", "2147483647", "0.0001", "-0.5", "", ""},
       "Quote \" and, comma|0.0100|2147483647.0000|0.0001|-0.5000|None|None"},
  };
  {
    auto table = Table::Open(path, OpenAccess::kExclusive);
    table->AddIndex("BYNAME", "UPPER(NAME)");  // the header then carries the index flag
    for (const Row& row : rows) {
      table->Insert();
      for (size_t i = 0; i < row.values.size(); ++i) {
        // An empty value is never set, so that field stays blank in the record.
        if (!row.values[i].empty()) table->SetText(static_cast<int>(i), row.values[i]);
      }
      table->Post();
    }
    // A deleted record the readers must pass over.
    table->Insert();
    table->SetText(0, "deleted");
    table->Post();
    // Delete marks the record just posted, which is still the current one.
    table->Delete();
  }
  std::string expected;
  for (const Row& row : rows) expected += row.shown + "\n";

  if (!dbfread_python.empty()) {
    // Both readers must print the same lines, and the deleted record must be absent.
    EXPECT_EQ(RunPython(dir, dbfread_python, std::string(kShowValue) + kReadWithDbfread, {path}),
              expected)
        << "python3-dbfread";
  }
  if (!dbf_python.empty()) {
    EXPECT_EQ(RunPython(dir, dbf_python, std::string(kShowValue) + kReadWithDbf, {path}), expected)
        << "python3-dbf";
  }
}

// The peer writes four records, deletes the second and closes; the table is then read and extended
// through our own Table.
TEST(PeerTest, WeReadAndExtendATableThatPythonDbfWrites) {
  const std::string python = PythonWith("dbf");
  if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  const std::string path = dir.File("peer.dbf");
  RunPython(dir, python, R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'name C(20); qty N(5,0); price N(9,2); bought D',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Caf\xe9 token', 5, -12.5, datetime.date(1999, 1, 1)))
t.append(('gone', 1, 1, None))
t.append(('Krugerrand', 1200, 1234.56, datetime.date(2024, 2, 29)))
t.append(('', None, None, None))
dbf.delete(t[1])
t.close()
)",
            {path});

  // Shared access is enough here, because a record is appended below.
  auto table = Table::Open(path, OpenAccess::kShared);
  ASSERT_EQ(table->field_count(), 4);
  const std::vector<FieldDef> expected_fields = {
      {"NAME", 'C', 20, 0}, {"QTY", 'N', 5, 0}, {"PRICE", 'N', 9, 2}, {"BOUGHT", 'D', 8, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table->field(i).name, expected_fields[i].name);
    EXPECT_EQ(table->field(i).type, expected_fields[i].type) << expected_fields[i].name;
    EXPECT_EQ(table->field(i).width, expected_fields[i].width) << expected_fields[i].name;
    EXPECT_EQ(table->field(i).decimals, expected_fields[i].decimals) << expected_fields[i].name;
  }
  std::vector<std::string> seen;
  table->First();
  // The deleted record 2 is skipped, so recno goes from 1 to 3.
  for (; !table->eof(); table->Next()) {
    std::string line = std::to_string(table->recno());
    for (int i = 0; i < 4; ++i) line += "|" + table->GetText(i);
    seen.push_back(line);
  }
  // GetText shows numbers with the field's decimals (-12.50) and dates as YYYYMMDD, and the
  // all-blank record 4 shows every field as empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"1|Caf\xE9 token|5|-12.50|19990101",
                                            "3|Krugerrand|1200|1234.56|20240229", "4||||"}));
  // RecordCount leaves out the deleted record, although the file holds four.
  EXPECT_EQ(table->RecordCount(), 3u);
  // The blank date reads as 0.
  EXPECT_EQ(table->GetDate(3), 0);

  // A record we add is the peer's fifth.
  table->Insert();
  table->SetText(0, "Sovereign");
  table->SetText(1, "7");
  table->SetText(2, "450.5");
  table->SetText(3, "1911-06-22");
  table->Post();
  // The table is closed before the peer reads the file again.
  table.reset();
  const std::string read_back = RunPython(dir, python, std::string(kShowValue) + R"(
import dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(len(t), flush=True)
emit(list(t[4]))
t.close()
)",
                                          {path});
  // len counts the deleted record as well, so ours is the peer's fifth record, at t[4].
  EXPECT_EQ(read_back, "5\nSovereign|7.0000|450.5000|1911-06-22\n");
}

// dBase and the other writers know nothing of the note our index keeps about the table, so a
// record they delete must still drop out of every view of it.
TEST(PeerTest, ARecordPythonDbfDeletesInOurIndexedTableDropsOutOfView) {
  const std::string python = PythonWith("dbf");
  if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  const std::string path = dir.File("COINS.DBF");
  Table::Create(path, {MakeFieldDef("NAME", FieldKind::kCharacter, 10)});
  {
    auto table = Table::Open(path, OpenAccess::kExclusive);
    // The index tag is keyed on NAME; "crown" (3) then sorts before "ducat" (1).
    table->AddIndex("BYNAME", "NAME");
    for (const char* name : {"ducat", "angel", "crown"}) {
      table->Insert();
      table->SetText(0, name);
      table->Post();
    }
  }
  // t[1] is the second record, "angel", which the peer marks deleted without touching our index.
  RunPython(dir, python, R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_WRITE)
dbf.delete(t[1])
t.close()
)",
            {path});

  auto table = Table::Open(path, OpenAccess::kReadOnly);
  // The empty order name selects record order; BYNAME selects the tag.
  for (const std::string order : {"", "BYNAME"}) {
    SCOPED_TRACE(order.empty() ? "record order" : order);
    table->SetIndex(order);
    std::vector<uint32_t> walked, listed;
    for (table->First(); !table->eof(); table->Next()) walked.push_back(table->recno());
    table->ForEachInView([&](uint32_t recno) {
      listed.push_back(recno);
      return true;
    });
    const std::vector<uint32_t> expected =
        order.empty() ? std::vector<uint32_t>{1, 3} : std::vector<uint32_t>{3, 1};
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(listed, expected);
  }
  // The count must agree with both walks, leaving out the record deleted by the peer.
  EXPECT_EQ(table->RecordCount(), 2u);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes, so the snapshots below can be compared byte for byte.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// python3-dbf knows nothing of our index: a key it changes in place leaves every entry count
// right and the tree in the old order. A read-only open (how the viewer browses) and the
// command-line tool must still give the order of the keys, and leave both files alone.
TEST(PeerTest, KeysPythonDbfChangesInPlaceAreOrderedRightByReadOnlyOpens) {
  const std::string python = PythonWith("dbf");
  if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  const std::string path = dir.File("COINS.DBF");
  Table::Create(path, {MakeFieldDef("COUNTRY", FieldKind::kCharacter, 20),
                       MakeFieldDef("YEAR", FieldKind::kCharacter, 4)});
  {
    auto table = Table::Open(path, OpenAccess::kExclusive);
    // The key is the upper-cased country, then the year, so case does not affect the order.
    table->AddIndex("NEWINDEX", "UPPER(LEFT(COUNTRY,20))+YEAR");
    for (const char* country : {"Austria", "Belgium", "Canada", "Denmark", "Egypt"}) {
      table->Insert();
      table->SetText(0, country);
      table->SetText(1, "1900");
      table->Post();
    }
  }
  // t[0] is record 1 (Austria becomes Zambia) and t[3] is record 4 (Denmark becomes albania); the
  // tree still holds the old keys in the old places.
  RunPython(dir, python, R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_WRITE)
dbf.write(t[0], country='Zambia')
dbf.write(t[3], country='albania')
t.close()
)",
            {path});
  // Snapshots taken before any read-only use, to prove afterwards that nothing was written.
  const std::string dbf_bytes = ReadBytes(path);
  const std::string mdx_bytes = ReadBytes(dir.File("COINS.MDX"));
  // Upper-cased keys ALBANIA, BELGIUM, CANADA, EGYPT and ZAMBIA belong to records 4, 2, 3, 5 and
  // 1.
  const std::vector<uint32_t> expected = {4, 2, 3, 5, 1};

  auto table = Table::Open(path, OpenAccess::kReadOnly);
  table->SetIndex("NEWINDEX");
  std::vector<uint32_t> walked, listed, backward;
  for (table->First(); !table->eof(); table->Next()) walked.push_back(table->recno());
  for (table->Last(); !table->bof(); table->Prior())
    backward.insert(backward.begin(), table->recno());
  table->ForEachInView([&](uint32_t recno) {
    listed.push_back(recno);
    return true;
  });
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(backward, expected);
  EXPECT_EQ(listed, expected);
  table.reset();

  const std::string tool = Quoted(QUILLBURY_DBF);
  // The tool prints each record of the tag's order as quoted CSV fields, which must reflect the
  // peer's new values.
  const Output dump = Capture(tool + " dump --tag NEWINDEX " + Quoted(path));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out,
            "\"albania\",\"1900\"\n\"Belgium\",\"1900\"\n\"Canada\",\"1900\"\n"
            "\"Egypt\",\"1900\"\n\"Zambia\",\"1900\"\n");
  const Output info = Capture(tool + " info " + Quoted(path));
  // The info command must not call the index current and must report it as older than the table.
  EXPECT_EQ(info.out.find("up to date"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("older than the table"), std::string::npos) << info.out;
  // check exits with 1 for this table, whose index no longer matches it.
  EXPECT_EQ(Capture(tool + " check " + Quoted(path) + " 2>/dev/null").status, 1);

  EXPECT_EQ(ReadBytes(path), dbf_bytes) << "a read-only use changed the table";
  EXPECT_EQ(ReadBytes(dir.File("COINS.MDX")), mdx_bytes) << "a read-only use changed the index";
}

// A bulk append writes the header's count once, at its end; a process killed before then
// leaves more records than the header says. Readers that trust the header (dbfread among
// them) lose the rest, so every command that opens the table for writing puts it right.
TEST(PeerTest, ACommandAfterAKilledBulkAppendLeavesAHeaderCountingEveryRecord) {
  TempDir dir;
  const std::string killed = dir.File("killed/COINS.DBF");
  std::filesystem::create_directories(dir.File("killed"));
  Table::Create(killed, {MakeFieldDef("COUNTRY", FieldKind::kCharacter, 20),
                         MakeFieldDef("YEAR", FieldKind::kCharacter, 4)});
  {
    auto table = Table::Open(killed, OpenAccess::kExclusive);
    table->AddIndex("NEWINDEX", "UPPER(LEFT(COUNTRY,20))+YEAR");
  }
  // At least this many records are posted inside the bulk append before the child is killed.
  constexpr int kBeforeKill = 3000;
  {
    // The child inserts without end and never reaches EndBulk, so the header count is left behind
    // the records actually written.
    testing_support::ChildProcess child([&](testing_support::ParentLink& parent) {
      auto table = Table::Open(killed, OpenAccess::kShared);
      table->BeginBulk();
      for (int i = 0;; ++i) {
        table->Insert();
        // Multiplying by 7919 and reducing modulo 1000 spreads consecutive inserts across many
        // names, so they do not arrive in key order.
        table->SetText(0, "Country " + std::to_string(i * 7919 % 1000));
        table->SetText(1, std::to_string(1800 + i % 200));
        table->Post();
        // The parent is told once the 3000th record is posted, and kills the child at some point
        // after that.
        if (i + 1 == kBeforeKill) parent.Send('n');
      }
      return 0;
    });
    char appended = 0;
    ASSERT_TRUE(child.Receive(&appended, 1, 60000));
    child.Kill();
    // The child must have died of SIGKILL, not exited on its own.
    ASSERT_EQ(child.Wait(10000).signal, SIGKILL);
  }
  uint32_t in_file = 0;
  {
    auto dbf = DbfFile::Open(Env::Default(), killed, false);
    in_file = dbf->record_count();
    ASSERT_GE(in_file, static_cast<uint32_t>(kBeforeKill));
    // record_count counts the records the file holds, while header_record_count is what the header
    // says; the header must lag for the test to mean anything.
    ASSERT_LT(dbf->header_record_count(), in_file) << "the kill came after the bulk end";
  }
  const std::string dbfread = PythonWith("dbfread");
  const std::string tool = Quoted(QUILLBURY_DBF);
  struct Case {
    const char* name;
    std::string command;  // with FILE for the table's path
  };
  const std::vector<Case> cases = {
      {"reindex", tool + " reindex FILE"},
      {"adding a tag", tool + " index FILE BYYEAR YEAR"},
      {"a writable open", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string case_dir = dir.File(std::string("case ") + c.name);
    std::filesystem::create_directories(case_dir);
    const std::string path = case_dir + "/COINS.DBF";
    // Each case starts from its own copy of the killed table and its index.
    std::filesystem::copy_file(killed, path);
    std::filesystem::copy_file(dir.File("killed/COINS.MDX"), case_dir + "/COINS.MDX");
    // Before the repair, check exits with 1 on the lagging header.
    EXPECT_EQ(Capture(tool + " check " + Quoted(path) + " 2>/dev/null").status, 1);
    if (c.command.empty()) {
      Table::Open(path, OpenAccess::kShared).reset();
    } else {
      std::string command = c.command;
      // Only the first FILE in the command is replaced, by the quoted path.
      command.replace(command.find("FILE"), 4, Quoted(path));
      EXPECT_EQ(Capture(command + " >/dev/null").status, 0) << command;
    }
    {
      auto dbf = DbfFile::Open(Env::Default(), path, false);
      EXPECT_EQ(dbf->record_count(), in_file);
      // After the command, the header must count every record that the file holds.
      EXPECT_EQ(dbf->header_record_count(), in_file);
    }
    EXPECT_EQ(Capture(tool + " check " + Quoted(path)).status, 0);
    if (!dbfread.empty()) {
      const std::string count = RunPython(dir, dbfread, R"(
import sys, dbfread
print(sum(1 for r in dbfread.DBF(sys.argv[1])))
)",
                                          {path});
      // dbfread counts from the header, so it reaches every record only once the header is
      // repaired.
      EXPECT_EQ(count, std::to_string(in_file) + "\n");
    }
  }
}

// An index tag as index_dump lists it: each key's stored bytes and its record number.
std::vector<IndexEntry> IndexDumpEntries(const std::string& mdx_path, const TagInfo& tag) {
  const Output r = Capture("index_dump " + Quoted(mdx_path) + " " + Quoted(tag.name));
  EXPECT_EQ(r.status, 0) << "index_dump " << tag.name;
  // Lines of "<key bytes> <record number>\n"; binary keys may hold any byte, newlines too, so
  // the key is taken by its length.
  std::vector<IndexEntry> entries;
  // Every key of a tag has the same stored length, which is what splits each line. For example,
  // with length 4, "ABCD 17\n" gives digits = 5, a space at byte 4, the newline at byte 7, record
  // 17, and the next line at byte 8.
  const size_t length = static_cast<size_t>(tag.key_length);
  size_t at = 0;
  while (at < r.out.size()) {
    const size_t digits = at + length + 1;
    const size_t end = r.out.find('\n', digits);
    // Stops at the first line that is too short, lacks the space after the key, or has no newline.
    if (digits > r.out.size() || r.out[at + length] != ' ' || end == std::string::npos) {
      ADD_FAILURE() << "index_dump " << tag.name << ": unexpected output at byte " << at;
      break;
    }
    IndexEntry e;
    e.key = r.out.substr(at, length);
    e.recno = static_cast<uint32_t>(std::stoul(r.out.substr(digits, end - digits)));
    entries.push_back(std::move(e));
    at = end + 1;
  }
  return entries;
}

TEST(PeerTest, IndexDumpListsOurTagsInOurOrder) {
  if (!HaveIndexDump()) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  TempDir dir;
  const std::string path = dir.File("COINS.DBF");
  Table::Create(path, {MakeFieldDef("COUNTRY", FieldKind::kCharacter, 40),
                       MakeFieldDef("YEAR", FieldKind::kCharacter, 10),
                       FieldDef{"PRICE", 'N', 12, 2, 0}, MakeFieldDef("BOUGHT", FieldKind::kDate)});
  const std::vector<std::string> countries = {"Austria",       "france",   "R\xE9union", "UK",
                                              "United States", "Zanzibar", "austria"};
  auto table = Table::Open(path, OpenAccess::kExclusive);
  // Duplicate keys in every tag, negative and blank prices, blank dates.
  const auto append = [&](int i) {
    table->Insert();
    // i * 7 % 11 runs over 0 to 10, and the remainder by 7 picks countries unevenly, so keys
    // repeat; "austria" and "Austria" also match once upper-cased.
    table->SetText(0, countries[static_cast<size_t>(i * 7 % 11) % countries.size()]);
    table->SetText(1, std::to_string(1850 + i * 13 % 40));
    // Every 17th record (i = 0 among them) leaves PRICE blank; every 9th leaves BOUGHT blank.
    if (i % 17 != 0) table->SetNumber(2, (i * 37 % 101 - 30) * 1.25);
    if (i % 9 != 0) table->SetDate(3, JulianDay(1990 + i % 7, 1 + i % 12, 1 + i % 28));
    table->Post();
  };
  int i = 0;
  for (; i < 200; ++i) append(i);
  const std::vector<std::pair<std::string, std::string>> tags = {
      {"CTRYYEAR", "UPPER(LEFT(COUNTRY,40))+UPPER(LEFT(YEAR,40))"},
      {"PRICESTR", "STR(PRICE,12,2)"},
      {"BOUGHTS", "DTOS(BOUGHT)"},
      {"PRICE", "PRICE"},
      {"BOUGHT", "BOUGHT"},
  };
  // The 200 records posted so far go into each new tag as it is built.
  for (const auto& [name, expression] : tags) table->AddIndex(name, expression);
  // Built in bulk above; what follows grows and changes the trees one key at a time.
  for (; i < 400; ++i) append(i);
  std::set<uint32_t> deleted;
  for (uint32_t recno : {5u, 150u, 333u}) {
    ASSERT_TRUE(table->GotoBookmark(recno));
    // Deleted records keep their index entries, so index_dump lists them and they are filtered out
    // below.
    table->Delete();
    deleted.insert(recno);
  }
  for (uint32_t recno : {7u, 250u}) {
    ASSERT_TRUE(table->GotoBookmark(recno));
    // Renaming to "Aachen" and repricing to -999.99 moves these records' keys in every tag except
    // the date ones.
    table->Edit();
    table->SetText(0, "Aachen");
    table->SetText(2, "-999.99");
    table->Post();
  }

  std::vector<std::pair<TagInfo, std::vector<uint32_t>>> ours;
  for (int t = 0; t < table->tag_count(); ++t) {
    table->SetIndex(table->tag(t).name);
    std::vector<uint32_t> order;
    // Our view of each tag leaves out deleted records, giving the order that index_dump's list
    // must match once its deleted entries are dropped.
    table->ForEachInView([&](uint32_t recno) {
      order.push_back(recno);
      return true;
    });
    ours.emplace_back(table->tag(t), std::move(order));
  }
  // All 400 records, deleted ones included, remain in the table and are passed to Verify.
  const uint32_t count = 400;
  table.reset();

  const std::string mdx_path = dir.File("COINS.MDX");
  auto mdx = MdxFile::Open(Env::Default(), mdx_path, /*writable=*/false);
  for (int t = 0; t < mdx->tag_count(); ++t) {
    // Tags are paired by position, relying on the file listing them in the same order as the
    // table.
    const auto& [tag, order] = ours[static_cast<size_t>(t)];
    SCOPED_TRACE("tag " + tag.name + " (" + static_cast<char>(tag.key_type) + ") " +
                 tag.expression);
    const std::vector<IndexEntry> listed = IndexDumpEntries(mdx_path, tag);
    // Verify returns the stored entries in tree order, which must match index_dump entry by entry,
    // including those of deleted records.
    const std::vector<IndexEntry> stored = mdx->Verify(t, count);
    ASSERT_EQ(listed.size(), stored.size());
    for (size_t k = 0; k < listed.size(); ++k) {
      ASSERT_EQ(listed[k].recno, stored[k].recno) << "entry " << k + 1;
      ASSERT_EQ(listed[k].key, stored[k].key)
          << "entry " << k + 1 << ", record " << listed[k].recno << ": index_dump reads "
          << KeyToText(tag.key_type, listed[k].key) << ", we read "
          << KeyToText(tag.key_type, stored[k].key);
    }
    std::vector<uint32_t> live;
    for (const IndexEntry& e : listed) {
      // Dropping the deleted records from index_dump's list leaves what our view walks.
      if (!deleted.count(e.recno)) live.push_back(e.recno);
    }
    EXPECT_EQ(live, order);
  }
}

}  // namespace
}  // namespace dbase
