// The table engine measured side by side with the sqlite3 command-line tool, on the same
// synthetic coin collection, in one run.
//
//   engine_bench [--quick] [--sizes N,M,...] [--reps N] [--keep]
//
// For each collection size:
//   append     all records into a new table whose tag NewIndex already exists, against
//              sqlite3 `.import --csv` into a table that already has the same expression index;
//   build tag  NewIndex on a filled table, against CREATE INDEX on a filled sqlite table;
//   scan       count the records whose Country contains "US" (case-blind) through a record
//              filter, against SELECT count(*) ... instr(upper(country),'US'), and against
//              `cat` reading the .DBF (the most any scan of that file can do);
//   first 50   open the table and read the first 50 records in tag order, against
//              SELECT * ... ORDER BY <the index expression> LIMIT 50;
//   ordered    every record in tag order, through the cursor (all fields as text) and through
//              `quillbury-dbf dump --tag`, against SELECT * ... ORDER BY <the expression>,
//              each writing its rows to a file;
// and the peak memory of the bulk append, of building the tag and of `quillbury-dbf check`,
// which must stay within the engine's memory budget whatever the table size.
//
// How the two sides are run, so that the figures compare like with like:
//   * Every figure is the wall clock of a fresh process doing the one operation, start-up
//     included: sqlite3 with a script on its standard input, ours as this program started
//     again in worker mode (--worker ...). Peak memory is that process's ru_maxrss.
//   * Both read the same CSV file for the append; ours parses it in the timed process too.
//   * sqlite3 runs with its defaults: no PRAGMA, rollback journal (journal_mode=DELETE),
//     synchronous=FULL, default page cache. `.import` wraps the whole file in one
//     transaction, so it syncs to disk once, at commit. Every write test gets a fresh
//     database file.
//   * Our engine does not sync bulk appends or a new tag to disk: its figure is the work
//     the program itself does. The worker then syncs the files it wrote, outside the figure,
//     and reports that time separately, so the cost of durability can be compared too.
//   * All files have just been written, so both sides read from the page cache.
//   * Each operation runs --reps times (default 3), the two sides taking turns; the best
//     run counts, since other work on the machine only ever adds time.
//
// Nothing is assumed: every figure printed is measured in this run, and the two sides must
// agree on the filtered count (else the exit status is 1).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "coin_data.h"
#include "dbase/DatabaseError.h"
#include "dbase/Table.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;  // the helpers the benchmarks share

constexpr char kTagName[] = "NewIndex";
constexpr char kTagExpression[] = "Upper(Left(Country,40))+Upper(Left(Year,40))";
constexpr char kSqlKey[] = "upper(substr(country,1,40))||upper(substr(year,1,40))";
constexpr char kSqlIndex[] =
    "CREATE INDEX newindex ON coins(upper(substr(country,1,40))||upper(substr(year,1,40)));\n";
// The tag's key exactly: dBase keys are fixed-width, each field blank-padded to its width
// (Country 20, Year 7), so a short name sorts before a longer one that starts with it. The
// index expression above leaves that out, which only the first rows can afford.
constexpr char kSqlPaddedKey[] =
    "upper(substr(country||'                    ',1,20))||upper(substr(year||'       ',1,7))";
constexpr char kFilterNeedle[] = "US";
constexpr int kFirstRows = 50;

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (needle.size() > text.size()) return false;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < needle.size() && up(text[i + j]) == up(needle[j])) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

// ---- Worker mode: one engine operation in a process of its own.
//
// Each prints "name value" lines on standard output for the parent to read.

int WorkerAppend(const std::string& csv, const std::string& dbf, bool with_tag) {
  const auto start = Clock::now();
  const uint64_t records = bench::LoadCoinCsv(csv, dbf, with_tag ? kTagName : "", kTagExpression);
  const double seconds = Seconds(Clock::now() - start);
  std::printf("records %llu\nseconds %.6f\nsync %.6f\n", static_cast<unsigned long long>(records), seconds,
              SyncTableFiles(dbf));
  return 0;
}

int WorkerReadCsv(const std::string& csv) {
  CsvReader reader(csv);
  std::vector<std::string_view> row;
  uint64_t records = 0, bytes = 0;
  while (reader.Next(&row)) {
    ++records;
    for (std::string_view f : row) bytes += f.size();
  }
  std::printf("records %llu\nbytes %llu\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(bytes));
  return 0;
}

int WorkerBuildTag(const std::string& dbf) {
  const auto start = Clock::now();
  {
    auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kExclusive);
    table->AddIndex(kTagName, kTagExpression);
  }
  const double seconds = Seconds(Clock::now() - start);
  std::printf("seconds %.6f\nsync %.6f\n", seconds, SyncTableFiles(dbf));
  return 0;
}

// Readers open read-only, as a browse does: a writable open also walks the whole index once
// to check it, which the grid benchmark's start-up figure includes.
int WorkerScan(const std::string& dbf) {
  auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kReadOnly);
  int country = -1;
  table->SetFilter([&country](const dbase::RecordView& record) {
    if (country < 0) country = record.FindField("Country");
    return ContainsNoCase(record.TrimmedView(country), kFilterNeedle);
  });
  const uint32_t count = table->RecordCount();
  std::printf("count %u\n", count);
  return 0;
}

// Prints the records as sqlite3 lists them: fields joined by '|'.
int WorkerFirstRows(const std::string& dbf) {
  auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kReadOnly);
  table->SetIndex(kTagName);
  std::string out;
  for (int n = 0; n < kFirstRows && !table->eof(); ++n) {
    for (int f = 0; f < table->field_count(); ++f) {
      if (f > 0) out += '|';
      out += table->GetText(f);
    }
    out += '\n';
    table->Next();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Every record in tag order through the cursor, as sqlite3 lists them: fields joined by '|'.
int WorkerWalkTag(const std::string& dbf) {
  auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kReadOnly);
  table->SetIndex(kTagName);
  std::string out;
  const int fields = table->field_count();
  for (table->First(); !table->eof(); table->Next()) {
    for (int f = 0; f < fields; ++f) {
      if (f > 0) out += '|';
      out += table->GetText(f);
    }
    out += '\n';
    if (out.size() >= (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunWorker(const std::vector<std::string>& args) {
  try {
    const std::string& op = args.at(0);
    if (op == "noop") return 0;
    if (op == "append") return WorkerAppend(args.at(1), args.at(2), args.at(3) == "tag");
    if (op == "read-csv") return WorkerReadCsv(args.at(1));
    if (op == "build-tag") return WorkerBuildTag(args.at(1));
    if (op == "scan") return WorkerScan(args.at(1));
    if (op == "first-rows") return WorkerFirstRows(args.at(1));
    if (op == "walk-tag") return WorkerWalkTag(args.at(1));
    std::fprintf(stderr, "unknown worker operation %s\n", op.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

// ---- Child processes and results

// quillbury-dbf with `args`.
ChildRun RunTool(const Runner& runner, std::vector<std::string> args, const std::string& out = "") {
  args.insert(args.begin(), QUILLBURY_DBF);
  return runner.Run(args, "/dev/null", out);
}

bool any_failure = false;

// Whether two files list the same Country and Year line by line (fields split on '|'), and
// how many lines each has. Read a line at a time: a peak memory measured later counts this
// program's own size too.
bool SameKeyColumns(const std::string& a_path, const std::string& b_path, size_t* a_lines,
                    size_t* b_lines) {
  std::ifstream a(a_path, std::ios::binary), b(b_path, std::ios::binary);
  const auto key = [](const std::string& line) {
    const auto fields = SplitOn(line, '|');
    return fields.size() > bench::kYearField
               ? fields[bench::kCountryField] + "|" + fields[bench::kYearField]
               : std::string("?");
  };
  bool same = true;
  *a_lines = *b_lines = 0;
  std::string x, y;
  for (;;) {
    const bool more_a = static_cast<bool>(std::getline(a, x));
    const bool more_b = static_cast<bool>(std::getline(b, y));
    *a_lines += more_a;
    *b_lines += more_b;
    if (!more_a && !more_b) return same;
    if (more_a != more_b || key(x) != key(y)) same = false;
  }
}

std::string SqlFirstRows() {
  return std::string("SELECT * FROM coins ORDER BY ") + kSqlKey + " LIMIT " + std::to_string(kFirstRows) + ";\n";
}

// Everything measured for one collection size.
void MeasureSize(const Runner& runner, const std::string& dir, uint64_t n, int reps, std::vector<Row>* rows,
                 std::vector<std::string>* notes) {
  const std::string csv = dir + "/coins.csv";
  const std::string plain_dbf = dir + "/plain.dbf", tagged_dbf = dir + "/tagged.dbf", work_dbf = dir + "/work.dbf";
  const std::string plain_db = dir + "/plain.db", tagged_db = dir + "/tagged.db", work_db = dir + "/work.db";
  const std::string label = "[" + WithCommas(n) + "]";
  const auto note = [&](const std::string& text) { notes->push_back(label + " " + text); };
  const auto remove_db = [](const std::string& db) {
    fs::remove(db);
    fs::remove(db + "-journal");
  };

  // The collection, and the answer the filter must find, known from the generator itself.
  uint64_t expected = 0;
  const auto gen_start = Clock::now();
  const uint64_t csv_bytes = bench::WriteCoinCsv(csv, n, bench::kDefaultSeed, [&](const bench::CoinRecord& r) {
    expected += ContainsNoCase(r[bench::kCountryField], kFilterNeedle);
  });
  Progress(label + " generated " + Megabytes(csv_bytes) + " of CSV in " +
           FormatSeconds(Seconds(Clock::now() - gen_start)) + " s");

  // Reading the CSV alone: the part of ours' append that is not the engine.
  {
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < reps; ++r) {
      const ChildRun run = runner.Ours({"read-csv", csv});
      if (run.ok) best = std::min(best, run.seconds);
    }
    if (std::isfinite(best)) note("of ours' append, reading and splitting the CSV alone takes " + FormatSeconds(best) + " s");
  }

  // Filled tables without the tag, for building it later. Timed once, for information.
  {
    Sample s;
    const ChildRun ours = runner.Ours({"append", csv, plain_dbf, "notag"});
    s.AddOurs(ours, ours.seconds - ours.Value("sync"));
    remove_db(plain_db);
    const ChildRun lite = runner.Sqlite(plain_db, bench::CoinSqlSchema() + bench::CoinSqlImport(csv));
    s.AddOther(lite, lite.seconds);
    Progress(label + " append, no tag: ours " + Describe(ours, ours.seconds - ours.Value("sync")) +
             ", sqlite3 " + Describe(lite, lite.seconds));
    rows->push_back(TimeRow("append, no index (info)", n, s, 0, "-"));
    if (!s.ours_error.empty()) note("ours, append without tag: " + s.ours_error), any_failure = true;
    if (!s.other_error.empty()) note("sqlite3, import without index: " + s.other_error), any_failure = true;
  }

  // 1. Append with the tag present.
  {
    Sample s;
    double best_sync = std::numeric_limits<double>::infinity();
    for (int r = 0; r < reps; ++r) {
      const ChildRun ours = runner.Ours({"append", csv, tagged_dbf, "tag"});
      const double time = ours.seconds - ours.Value("sync");
      s.AddOurs(ours, time);
      if (ours.ok) best_sync = std::min(best_sync, ours.Value("sync"));
      if (ours.ok && static_cast<uint64_t>(ours.Value("records")) != n) {
        note("ours appended " + ours.Text("records") + " records, not " + std::to_string(n));
        any_failure = true;
      }
      remove_db(tagged_db);
      const ChildRun lite = runner.Sqlite(tagged_db, bench::CoinSqlSchema() + kSqlIndex + bench::CoinSqlImport(csv));
      s.AddOther(lite, lite.seconds);
      Progress(label + " append with tag " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": ours " +
               Describe(ours, time) + ", sqlite3 " + Describe(lite, lite.seconds));
    }
    rows->push_back(TimeRow("append, tag present", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("append with tag", n, s, kEngineMemoryLimitMb));
    if (std::isfinite(best_sync)) {
      note("ours then syncing the appended .DBF/.MDX to disk takes " + FormatSeconds(best_sync) +
           " s more (sqlite3's figure includes its sync at commit)");
    }
    note("peak memory of the append: ours " + Format("%.1f", s.ours_peak_mb) + " MB, sqlite3 " +
         Format("%.1f", s.other_peak_mb) + " MB");
    if (!s.ours_error.empty()) note("ours, append: " + s.ours_error), any_failure = true;
    if (!s.other_error.empty()) note("sqlite3, import: " + s.other_error), any_failure = true;
  }

  // 2. Building the tag on a filled table, each run on a fresh copy of it.
  {
    Sample s;
    for (int r = 0; r < reps; ++r) {
      for (const std::string& old : {work_dbf, MdxOf(work_dbf)}) {
        if (!old.empty()) fs::remove(old);
      }
      fs::copy_file(plain_dbf, work_dbf, fs::copy_options::overwrite_existing);
      const ChildRun ours = runner.Ours({"build-tag", work_dbf});
      const double time = ours.seconds - ours.Value("sync");
      s.AddOurs(ours, time);
      remove_db(work_db);
      fs::copy_file(plain_db, work_db, fs::copy_options::overwrite_existing);
      const ChildRun lite = runner.Sqlite(work_db, kSqlIndex);
      s.AddOther(lite, lite.seconds);
      Progress(label + " build tag " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": ours " +
               Describe(ours, time) + " (" + Format("%.1f", ours.peak_mb) + " MB), sqlite3 " +
               Describe(lite, lite.seconds) + " (" + Format("%.1f", lite.peak_mb) + " MB)");
    }
    rows->push_back(TimeRow("build tag on filled table", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("build tag", n, s, kEngineMemoryLimitMb));
    if (!s.ours_error.empty()) note("ours, build tag: " + s.ours_error), any_failure = true;
    if (!s.other_error.empty()) note("sqlite3, create index: " + s.other_error), any_failure = true;
    fs::remove(work_dbf);
    if (const std::string mdx = MdxOf(work_dbf); !mdx.empty()) fs::remove(mdx);
    remove_db(work_db);
  }

  // 3. The filtered scan, and the plain read of the same .DBF.
  {
    Sample s, plain;
    std::string ours_count = "?", lite_count = "?";
    const std::string query = std::string("SELECT count(*) FROM coins WHERE instr(upper(country),'") +
                              kFilterNeedle + "')>0;\n";
    double spent = 0;
    for (int r = 0; MoreRuns(r, reps, spent); ++r) {
      const ChildRun ours = runner.Ours({"scan", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      if (ours.ok) ours_count = ours.Text("count");
      const ChildRun lite = runner.Sqlite(tagged_db, query);
      s.AddOther(lite, lite.seconds);
      if (lite.ok) lite_count = SplitLines(lite.out).empty() ? "" : SplitLines(lite.out).front();
      const ChildRun cat = runner.ReadFile(tagged_dbf);
      plain.AddOurs(ours, ours.seconds);
      plain.AddOther(cat, cat.seconds);
      spent += ours.seconds + lite.seconds + cat.seconds;
      Progress(label + " filtered scan, run " + std::to_string(r + 1) + ": ours " +
               Describe(ours, ours.seconds) + ", sqlite3 " + Describe(lite, lite.seconds) + ", cat " +
               Describe(cat, cat.seconds));
    }
    rows->push_back(TimeRow("filtered scan (count)", n, s, 0.5, "<= 0.5x sqlite3"));
    rows->push_back(TimeRow("filtered scan vs plain read", n, plain, 3.0, "<= 3.0x cat", " (cat)"));
    const bool agree = ours_count == lite_count && ours_count == std::to_string(expected);
    note("records whose Country contains \"" + std::string(kFilterNeedle) + "\": ours " + ours_count +
         ", sqlite3 " + lite_count + ", generated " + std::to_string(expected) + (agree ? " - agree" : " - DISAGREE"));
    if (!agree) any_failure = true;
    if (!s.ours_error.empty()) note("ours, scan: " + s.ours_error), any_failure = true;
    if (!s.other_error.empty()) note("sqlite3, count: " + s.other_error), any_failure = true;
  }

  // 4. Open and read the first records in tag order.
  {
    Sample s;
    std::string ours_rows, lite_rows;
    double spent = 0;
    for (int r = 0; MoreRuns(r, reps, spent); ++r) {
      const ChildRun ours = runner.Ours({"first-rows", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      if (ours.ok) ours_rows = ours.out;
      const ChildRun lite = runner.Sqlite(tagged_db, SqlFirstRows());
      s.AddOther(lite, lite.seconds);
      if (lite.ok) lite_rows = lite.out;
      spent += ours.seconds + lite.seconds;
      Progress(label + " open + first " + std::to_string(kFirstRows) + ", run " + std::to_string(r + 1) +
               ": ours " + Describe(ours, ours.seconds) + ", sqlite3 " +
               Describe(lite, lite.seconds));
    }
    rows->push_back(TimeRow("open + first 50 in tag order", n, s, 1.0, "<= 1.0x sqlite3"));
    if (!s.ours_error.empty()) note("ours, first rows: " + s.ours_error), any_failure = true;
    if (!s.other_error.empty()) note("sqlite3, first rows: " + s.other_error), any_failure = true;

    // The two orders are the same as long as no country name is a prefix of another among
    // the rows compared; ties go by record number on both sides.
    if (s.ours && s.other) {
      const auto a = SplitLines(ours_rows), b = SplitLines(lite_rows);
      size_t same = 0;
      while (same < a.size() && same < b.size()) {
        const auto x = SplitOn(a[same], '|'), y = SplitOn(b[same], '|');
        if (x.size() <= bench::kYearField || y.size() <= bench::kYearField ||
            x[bench::kCountryField] != y[bench::kCountryField] || x[bench::kYearField] != y[bench::kYearField]) {
          break;
        }
        ++same;
      }
      const size_t want = static_cast<size_t>(std::min<uint64_t>(n, kFirstRows));
      if (same == want && a.size() == want && b.size() == want) {
        const auto first = SplitOn(a.front(), '|');
        note("first " + std::to_string(want) + " records in tag order: same Country and Year on both sides (from " +
             first[bench::kCountryField] + " " + first[bench::kYearField] + ")");
      } else {
        note("first records in tag order DIFFER at row " + std::to_string(same + 1) + ": ours " +
             (same < a.size() ? "\"" + a[same].substr(0, 40) + "\"" : "(none)") + ", sqlite3 " +
             (same < b.size() ? "\"" + b[same].substr(0, 40) + "\"" : "(none)"));
      }
    }
    const ChildRun plan = runner.Sqlite(tagged_db, "EXPLAIN QUERY PLAN " + SqlFirstRows());
    if (plan.ok) {
      const bool uses_index = plan.out.find("newindex") != std::string::npos;
      note(std::string("sqlite3 reads the first records ") +
           (uses_index ? "through the index newindex" : "WITHOUT the index (it sorts the table)"));
    }
  }

  // 5. Every record in tag order: the cursor, and the command-line dump, against sqlite3.
  {
    Sample cursor, dump;
    const std::string ours_out = dir + "/walk.txt", dump_out = dir + "/dump.txt";
    const std::string lite_out = dir + "/ordered.txt";
    const std::string query = std::string("SELECT * FROM coins ORDER BY ") + kSqlPaddedKey + ";\n";
    double spent = 0;
    for (int r = 0; MoreRuns(r, reps, spent); ++r) {
      const ChildRun ours = runner.Ours({"walk-tag", tagged_dbf}, ours_out);
      cursor.AddOurs(ours, ours.seconds);
      const ChildRun tool = RunTool(runner, {"dump", "--tag", kTagName, tagged_dbf}, dump_out);
      dump.AddOurs(tool, tool.seconds);
      const ChildRun lite = runner.Sqlite(tagged_db, query, lite_out);
      cursor.AddOther(lite, lite.seconds);
      dump.AddOther(lite, lite.seconds);
      spent += ours.seconds + tool.seconds + lite.seconds;
      Progress(label + " every record in tag order, run " + std::to_string(r + 1) + ": cursor " +
               Describe(ours, ours.seconds) + ", dump --tag " + Describe(tool, tool.seconds) +
               ", sqlite3 " + Describe(lite, lite.seconds));
    }
    rows->push_back(TimeRow("all records in tag order, cursor", n, cursor, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(
        TimeRow("all records in tag order, dump --tag", n, dump, 1.0, "<= 1.0x sqlite3"));
    if (!cursor.ours_error.empty())
      note("ours, ordered walk: " + cursor.ours_error), any_failure = true;
    if (!dump.ours_error.empty())
      note("quillbury-dbf dump --tag: " + dump.ours_error), any_failure = true;
    if (!cursor.other_error.empty())
      note("sqlite3, ordered select: " + cursor.other_error), any_failure = true;
    size_t ours_lines = 0, dump_lines = 0, lite_lines = 0;
    const bool same_keys = SameKeyColumns(ours_out, lite_out, &ours_lines, &lite_lines);
    {
      std::ifstream in(dump_out, std::ios::binary);
      for (std::string line; std::getline(in, line);) ++dump_lines;
    }
    const bool same = ours_lines == n && dump_lines == n && same_keys;
    note("all records in tag order: cursor " + std::to_string(ours_lines) + " rows, dump " +
         std::to_string(dump_lines) + ", sqlite3 " + std::to_string(lite_lines) +
         (same ? "; Country and Year agree row by row" : "; they DISAGREE"));
    if (!same) any_failure = true;
    for (const std::string& f : {ours_out, dump_out, lite_out}) fs::remove(f);
  }

  // 6. The command-line check, which walks every tag against the records.
  {
    Sample s;
    std::string verdict;
    for (int r = 0; r < reps; ++r) {
      const ChildRun ours = RunTool(runner, {"check", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      verdict = ours.ok ? ours.out.substr(0, ours.out.find('\n')) : ours.Failure();
      Progress(label + " check " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": " +
               Describe(ours, ours.seconds) + " (" + Format("%.1f", ours.peak_mb) + " MB)");
    }
    rows->push_back(MemoryRow("quillbury-dbf check", n, s, kEngineMemoryLimitMb));
    note("quillbury-dbf check: " + verdict + (s.ours ? ", " + FormatSeconds(*s.ours) + " s" : ""));
    if (!s.ours_error.empty()) any_failure = true;
  }

  note("files: CSV " + Megabytes(csv_bytes) + ", .DBF " + Megabytes(SizeOf(tagged_dbf)) + ", .MDX " +
       Megabytes(SizeOf(MdxOf(tagged_dbf))) + ", sqlite3 database " + Megabytes(SizeOf(tagged_db)));
}

void Usage(FILE* to) {
  PrintUsage(to, "engine_bench", "[--keep]",
             "  --sizes      collection sizes, e.g. 50000,250k,1m\n"
             "  --reps       runs of each operation, the best counting (default 3)\n"
             "  --keep       keep the data folder\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--worker") {
    return RunWorker(std::vector<std::string>(args.begin() + 1, args.end()));
  }

  bench::Options options;
  if (const auto stop = bench::ParseOptions("engine_bench", args, &options, Usage)) return *stop;
  const auto& [sizes, reps, keep] = options;

  std::error_code ec;
  const auto self = bench::SelfExecutable("engine_bench");
  if (!self) return 1;
  const auto folder = bench::MakeTempFolder("engine_bench", "quill-bench");
  if (!folder) return 1;
  const std::string root = *folder;
  Runner runner(*self, root);

  const ChildRun version = runner.Run({"sqlite3", "-version"});
  if (!version.ok) {
    std::fprintf(stderr, "engine_bench: sqlite3 does not run (%s); install the sqlite3 package\n",
                 version.Failure().c_str());
    fs::remove_all(root, ec);
    return 1;
  }
  const std::string sqlite_version = SplitOn(version.out, ' ').front();
  const std::string load_before = LoadAverage();
  std::fprintf(stderr, "engine_bench: data in %s\n", root.c_str());

  std::vector<Row> rows;
  std::vector<std::string> notes;
  int status = 0;
  try {
    // What starting a process costs each side, to read the short figures against.
    Sample start;
    for (int r = 0; r < std::max(reps, 5); ++r) {
      const ChildRun ours = runner.Ours({"noop"});
      start.AddOurs(ours, ours.seconds);
      const ChildRun lite = runner.Sqlite(":memory:", "");
      start.AddOther(lite, lite.seconds);
    }
    if (start.ours && start.other) {
      notes.push_back("process start-up (in every figure): ours " + Format("%.1f", *start.ours * 1e3) +
                      " ms, sqlite3 " + Format("%.1f", *start.other * 1e3) + " ms");
    }
    // posix_spawn starts the child in this process's memory, and the kernel counts that in the
    // child's ru_maxrss: no peak can read below this program's own size.
    notes.push_back("peak memory figures include a floor of " + Format("%.1f", ResidentMb()) +
                    " MB (this program's own size when it starts a process)");
    for (uint64_t n : sizes) {
      const std::string dir = root + "/n" + std::to_string(n);
      fs::create_directories(dir);
      MeasureSize(runner, dir, n, reps, &rows, &notes);
      if (!keep) fs::remove_all(dir, ec);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "engine_bench: %s\n", e.what());
    status = 1;
  }

  std::printf("\nQuillbury Coins 97 table engine vs sqlite3 %s\n", sqlite_version.c_str());
  std::printf("%s, %ld cores; load average %s before, %s after\n", CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              load_before.c_str(), LoadAverage().c_str());
  std::printf("each time: best of %d runs (short ones up to %d), wall clock of a fresh process (start-up\n"
              "included), files in the page cache\n\n",
              reps, 5 * reps);
  PrintTable(rows);
  std::printf("\n");
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  std::printf("\nsettings: sqlite3 defaults (journal_mode=DELETE, synchronous=FULL; .import in one transaction);\n"
              "          ours as the program runs it (bulk appends, no sync until the OS writes back)\n");

  if (keep) {
    std::printf("data kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root, ec);
  }
  if (any_failure) status = 1;
  return status;
}
