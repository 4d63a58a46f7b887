// quillbury-dbf run as a separate process on real tables in a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so each run's stdin file holds only this run's input.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Wraps the text in single quotes and turns each single quote inside it into '\'' (close, escaped
// quote, reopen); it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Splits on \n only; a final line end yields no empty line after it, and a value with a line end
// inside its quotes is split too.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first value of each dumped line, without its quotes.
std::vector<std::string> FirstValues(const std::string& dump) {
  std::vector<std::string> firsts;
  for (const std::string& line : Lines(dump)) {
    firsts.push_back(line.substr(1, line.find("\",\"") - 1));
  }
  return firsts;
}

class DbfToolTest : public ::testing::Test {
 protected:
  // Every run reuses the same stdin, stdout and stderr files in the temporary folder. status is
  // the program's exit code, or -1 if it did not exit normally.
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    WriteFile(dir_.File("stdin"), input);
    std::string command = ShellQuoted(QUILLBURY_DBF);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    command += " <" + ShellQuoted(dir_.File("stdin")) + " >" + ShellQuoted(dir_.File("stdout")) +
               " 2>" + ShellQuoted(dir_.File("stderr"));
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(dir_.File("stdout"));
    r.err = ReadFile(dir_.File("stderr"));
    return r;
  }

  // Runs a command that must succeed and returns its output.
  std::string Ok(const std::vector<std::string>& args, const std::string& input = "") {
    const RunResult r = Run(args, input);
    // EXPECT rather than ASSERT, so the test carries on with whatever output there was.
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.out;
  }

  // A table of coins with a name index, the names given in record order.
  std::string MakeCoinTable(const std::vector<std::string>& names) {
    const std::string path = dir_.File("coins.dbf");
    Ok({"create", path, "name:c:10", "price:N:8:2", "bought:D"});
    std::string input;
    for (size_t i = 0; i < names.size(); ++i) {
      input += "\"" + names[i] + "\",\"" + std::to_string(i + 1) + "\",\"\"\n";
    }
    Ok({"append", path}, input);
    Ok({"index", path, "byname", "UPPER(NAME)"});
    return path;
  }

  TempDir dir_;
};

TEST_F(DbfToolTest, AppendedTextDumpsInItsCanonicalFormAndRoundTrips) {
  const std::string path = dir_.File("coins.dbf");
  Ok({"create", path, "NAME:C:24", "COUNTRY:C:12", "PRICE:N:8:2", "QTY:N:11", "BOUGHT:D", "OK:L"});
  // Quotes, commas and a line end inside values; CRLF, LF and CR line ends; no line end at
  // the end; an empty line; a Windows-1252 byte (0xE9).
  const std::string input =
      "\"Crown \"\"Britannia\"\"\",\"UK\",\"12.5\",\"3\",\"1999-01-01\",\"T\"\r\n"
      "\"Thaler, Maria Theresia\",\"Austria\",\"-4\",\"0\",\"\",\"F\"\n"
      "\n"
      "\"Caf\xE9 token\",\"France\",\"\",\"\",\"2000-02-29\",\"\"\r"
      "\"two\nlines\",\"\",\"0.05\",\"-12\",\"\",\"?\"";
  // The input has five line ends of three kinds plus one unterminated line; the empty line adds no
  // record, which leaves 4.
  const RunResult appended = Run({"append", path}, input);
  ASSERT_EQ(appended.status, 0) << appended.err;
  EXPECT_NE(appended.out.find("4 records"), std::string::npos) << appended.out;

  // Prices come back with their two decimals (12.5 becomes 12.50, -4 becomes -4.00), every line
  // ends in \n, and blank values and the "?" logical stay as given.
  const std::string expected =
      "\"Crown \"\"Britannia\"\"\",\"UK\",\"12.50\",\"3\",\"1999-01-01\",\"T\"\n"
      "\"Thaler, Maria Theresia\",\"Austria\",\"-4.00\",\"0\",\"\",\"F\"\n"
      "\"Caf\xE9 token\",\"France\",\"\",\"\",\"2000-02-29\",\"\"\n"
      "\"two\nlines\",\"\",\"0.05\",\"-12\",\"\",\"?\"\n";
  const std::string dump = Ok({"dump", path});
  EXPECT_EQ(dump, expected);

  const std::string copy = dir_.File("copy.dbf");
  Ok({"create", copy, "NAME:C:24", "COUNTRY:C:12", "PRICE:N:8:2", "QTY:N:11", "BOUGHT:D", "OK:L"});
  // Feeding the dump back into an identical table must give the same dump, byte for byte.
  Ok({"append", copy}, dump);
  EXPECT_EQ(Ok({"dump", copy}), expected);
}

TEST_F(DbfToolTest, DumpByTagFollowsTheKeyOrderOfEachKeyType) {
  const std::string path = dir_.File("coins.dbf");
  Ok({"create", path, "NAME:C:10", "PRICE:N:8:2", "BOUGHT:D"});
  Ok({"append", path},
     "\"delta\",\"10\",\"2001-05-01\"\n"
     "\"Alpha\",\"-5\",\"\"\n"
     "\"charlie\",\"2\",\"1999-12-31\"\n"
     "\"bravo\",\"2\",\"1980-01-01\"\n");
  Ok({"index", path, "BYNAME", "UPPER(NAME)"});
  Ok({"index", path, "BYPRICE", "PRICE"});
  Ok({"index", path, "BYDATE", "BOUGHT"});
  Ok({"index", path, "BYSTR", "STR(PRICE,8,2)"});

  struct Case {
    const char* name;
    const char* tag;
    std::vector<std::string> order;
  };
  // Prices 2 tie for charlie (record 3) and bravo (record 4), so the record number breaks the tie.
  // STR gives "   -5.00", "    2.00" and "   10.00"; at the fourth character a blank sorts before
  // '-', and '-' before '1'. The tag "byname" is given in lower case and still finds BYNAME.
  const std::vector<Case> cases = {
      {"character keys ignore case through UPPER",
       "byname",
       {"Alpha", "bravo", "charlie", "delta"}},
      {"numeric keys order by value, equal keys by record number",
       "BYPRICE",
       {"Alpha", "charlie", "bravo", "delta"}},
      {"date keys put the blank date first", "BYDATE", {"Alpha", "bravo", "charlie", "delta"}},
      {"STR keys order as text: a blank sorts before the minus sign, the minus before digits",
       "BYSTR",
       {"charlie", "bravo", "Alpha", "delta"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Run({"dump", path, "--tag", c.tag});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(FirstValues(r.out), c.order) << c.name;
  }
  // Without --tag, the dump follows record order.
  EXPECT_EQ(FirstValues(Ok({"dump", path})),
            (std::vector<std::string>{"delta", "Alpha", "charlie", "bravo"}));

  const RunResult unknown = Run({"dump", path, "--tag", "NOSUCH"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("NOSUCH"), std::string::npos) << unknown.err;
}

TEST_F(DbfToolTest, DeletedRecordsAreFlaggedOnRequestAndPackRemovesThem) {
  const std::string path = MakeCoinTable({"dime", "angel", "crown", "bezant"});
  {
    auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
    for (uint32_t recno : {2u, 4u}) {
      // Records 2 and 4 (angel and bezant) are deleted through the library, not through the tool.
      ASSERT_TRUE(table->GotoBookmark(recno));
      table->Delete();
    }
  }
  EXPECT_EQ(FirstValues(Ok({"dump", path})), (std::vector<std::string>{"dime", "crown"}));
  // With --deleted, each line gains a first column holding "*" for a deleted record and ""
  // otherwise.
  EXPECT_EQ(Ok({"dump", path, "--deleted"}),
            "\"\",\"dime\",\"1.00\",\"\"\n"
            "\"*\",\"angel\",\"2.00\",\"\"\n"
            "\"\",\"crown\",\"3.00\",\"\"\n"
            "\"*\",\"bezant\",\"4.00\",\"\"\n");
  EXPECT_EQ(Ok({"dump", path, "--tag=BYNAME", "--deleted"}),
            "\"*\",\"angel\",\"2.00\",\"\"\n"
            "\"*\",\"bezant\",\"4.00\",\"\"\n"
            "\"\",\"crown\",\"3.00\",\"\"\n"
            "\"\",\"dime\",\"1.00\",\"\"\n");
  EXPECT_NE(Ok({"info", path}).find("records in view:  2"), std::string::npos);

  // After pack only dime and crown remain, and the BYNAME tag follows them.
  Ok({"pack", path});
  EXPECT_EQ(Ok({"dump", path, "--deleted"}),
            "\"\",\"dime\",\"1.00\",\"\"\n"
            "\"\",\"crown\",\"3.00\",\"\"\n");
  EXPECT_EQ(FirstValues(Ok({"dump", path, "--tag", "BYNAME"})),
            (std::vector<std::string>{"crown", "dime"}));
  EXPECT_NE(Ok({"check", path}).find("ok"), std::string::npos);
}

TEST_F(DbfToolTest, InfoShowsTheHeaderFieldsAndTags) {
  const std::string path = MakeCoinTable({"dime", "angel"});
  const std::string info = Ok({"info", path});
  // Header length 129 = 32 + 3 * 32 + 1. Record length 27 = 1 + 10 + 8 + 8.
  for (const char* expected :
       {"version:          0x03", "records:          2 in the file, 2 in the header",
        "header length:    129", "record length:    27", "language driver:  0x57 (Windows-1252)",
        "production index: yes", "  NAME       C 10  0", "  PRICE      N 8   2",
        "  BOUGHT     D 8   0", "  BYNAME     C 10  UPPER(NAME)", "records in view:  2"}) {
    EXPECT_NE(info.find(expected), std::string::npos) << expected << " in\n" << info;
  }
}

TEST_F(DbfToolTest, CheckReportsAChangedIndexKeyWithoutRepairingIt) {
  const std::string path = MakeCoinTable({"angel", "crown", "zanzibar"});
  EXPECT_EQ(Run({"check", path}).out, "ok (1 tag, 3 records)\n");

  // The last letter of the highest key: the tree stays in order, only the key is wrong.
  const std::string mdx_path = dir_.File("coins.MDX");
  std::string mdx = ReadFile(mdx_path);
  // The key is stored upper case because of UPPER(NAME). at + 7 is its last letter, and ZANZIBAS
  // still sorts after the other keys, so only the key value is wrong.
  const size_t at = mdx.find("ZANZIBAR");
  ASSERT_NE(at, std::string::npos);
  mdx[at + 7] = 'S';
  WriteFile(mdx_path, mdx);

  // A second run must report the same fault, which shows that the first run left the index as it
  // was.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const RunResult r = Run({"check", path});
    EXPECT_EQ(r.status, 1) << "attempt " << attempt;
    EXPECT_NE(r.err.find("tag BYNAME: record 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"ZANZIBAS\""), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(mdx_path), mdx) << "check changed the index";
  }

  EXPECT_EQ(Run({"reindex", path}).status, 0);
  EXPECT_EQ(Run({"check", path}).status, 0);
}

TEST_F(DbfToolTest, CheckReportsARecordAppendedBehindTheIndexWithoutRepairingIt) {
  const std::string path = MakeCoinTable({"angel", "crown", "dime"});
  const std::string mdx_path = dir_.File("coins.MDX");
  // Another program appends a record and does not know about the index: the record goes over
  // the end marker, and the header count is left as it was.
  std::string dbf = ReadFile(path);
  ASSERT_EQ(dbf.back(), '\x1A');
  dbf.pop_back();
  // 1 deletion flag byte + 10 + 8 + 8 = 27 bytes, the table's record length, followed by a new end
  // marker.
  dbf += std::string(" ducat     ") + "    9.00" + "19990101" + "\x1A";
  WriteFile(path, dbf);
  const std::string mdx = ReadFile(mdx_path);

  EXPECT_NE(Ok({"info", path}).find("records:          4 in the file, 3 in the header"),
            std::string::npos);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const RunResult r = Run({"check", path});
    EXPECT_EQ(r.status, 1) << "attempt " << attempt;
    EXPECT_NE(r.err.find("tag BYNAME: record 4 is missing from the index"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(path), dbf) << "check changed the table";
    EXPECT_EQ(ReadFile(mdx_path), mdx) << "check changed the index";
  }
}

TEST_F(DbfToolTest, MalformedAppendInputStopsAtTheLineItNames) {
  const std::string good = "\"one\",\"1\",\"\"\r\n\"two\",\"2\",\"2001-01-01\"\n";
  struct Case {
    const char* name;
    std::string input;
    const char* line;
    uint32_t records_kept;
  };
  const std::vector<Case> cases = {
      {"an unquoted value", good + "\"three\",3,\"\"\n\"four\",\"4\",\"\"\n", "line 3:", 2},
      {"text after a closing quote", good + "\"thr\"ee\",\"3\",\"\"\n", "line 3:", 2},
      {"too few values", good + "\"three\",\"3\"\n", "line 3:", 2},
      {"too many values", good + "\"three\",\"3\",\"\",\"\"\n", "line 3:", 2},
      {"a trailing comma", good + "\"three\",\"3\",\"\",\n", "line 3:", 2},
      {"text in a numeric field", good + "\"three\",\"3x\",\"\"\n", "line 3:", 2},
      {"an impossible date", good + "\"three\",\"3\",\"1999-02-30\"\n", "line 3:", 2},
      {"a quote never closed", good + "\"three\",\"3\",\"\n", "line 3:", 2},
      {"empty lines still count", good + "\r\n\n\"three\",3,\"\"\n", "line 5:", 2},
      {"a line end inside quotes still counts", "\"o\r\nne\",\"1\",\"\"\n\"two\",2,\"\"\n",
       "line 3:", 1},
      {"the first line", "\"one\";\"1\";\"\"\n", "line 1:", 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("bad.dbf");
    // create refuses an existing file, so each case removes the one left by the case before.
    std::remove(path.c_str());
    Ok({"create", path, "NAME:C:10", "PRICE:N:8:2", "BOUGHT:D"});
    const RunResult r = Run({"append", path}, c.input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(dbase::Table::Open(path, dbase::OpenAccess::kReadOnly)->RecordCount(), c.records_kept)
        << c.name;
  }
}

TEST_F(DbfToolTest, UsageErrorsExitWithTwoAndShowTheUsage) {
  const std::string path = dir_.File("t.dbf");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", path},
      {"info"},
      {"info", path, path},
      {"dump", path, "--sorted"},
      {"dump", path, "--tag"},
      {"create", path},
      {"create", path, "NAME:C"},
      {"create", path, "NAME:CC:10"},
      {"create", path, "NAME:N:ten"},
      {"create", path, "NAME:N:10:2:1"},
      {"index", path, "BYNAME"},
  };
  for (const auto& args : cases) {
    const RunResult r = Run(args);
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.err.find("usage: quillbury-dbf"), std::string::npos) << shown << ": " << r.err;
  }
  // One of the cases is a create with a bad field, so this shows that a usage error stops before
  // any table is written.
  EXPECT_FALSE(dbase::Env::Default()->Exists(path)) << "a usage error created the table";

  // --help prints the usage to stdout and exits with 0.
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: quillbury-dbf"), std::string::npos);
}

TEST_F(DbfToolTest, TableErrorsExitWithOneAndAMessage) {
  const std::string path = MakeCoinTable({"angel"});
  // A text file named like a table, for the case that dumps something that is not a table.
  WriteFile(dir_.File("notes.dbf"), "not a table at all, just some text\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a missing file", {"info", dir_.File("missing.dbf")}, "missing.dbf"},
      {"a file that is no table", {"dump", dir_.File("notes.dbf")}, "notes.dbf"},
      {"an existing file is not replaced", {"create", path, "X:C:5"}, "exists"},
      {"a width the format does not allow", {"create", dir_.File("w.dbf"), "X:C:300"}, "width"},
      {"a key expression with an unknown field", {"index", path, "BYX", "UPPER(NOSUCH)"}, "NOSUCH"},
      {"a tag name taken", {"index", path, "BYNAME", "NAME"}, "BYNAME"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // Table errors must not print the usage text.
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << c.name;
  }

  // Maintenance that needs the table to itself fails while the program has it open.
  auto open = dbase::Table::Open(path, dbase::OpenAccess::kShared);
  for (const char* command : {"reindex", "pack"}) {
    const RunResult r = Run({command, path});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("in use"), std::string::npos) << command << ": " << r.err;
  }
}

}  // namespace
