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
// The engine works within a fixed memory budget of 64 MB whatever the table size.
constexpr double kMemoryLimitMb = 64;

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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FormatSeconds(double s) { return Format(s < 0.1 ? "%.4f" : "%.3f", s); }

std::string Megabytes(uint64_t bytes) { return Format("%.1f MB", static_cast<double>(bytes) / 1e6); }

// ---- CSV: ours reads the very file sqlite3 imports.

class CsvReader {
 public:
  explicit CsvReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) throw std::runtime_error("cannot read " + path);
    buffer_.resize(1 << 20);
  }
  ~CsvReader() { std::fclose(file_); }
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record's fields, valid until the next call; false at the end of the file.
  bool Next(std::vector<std::string_view>* fields) {
    row_.clear();
    ends_.clear();
    int c = Get();
    if (c < 0) return false;
    for (;;) {
      if (c == '"') {
        for (;;) {
          if (!CopyQuoted()) {
            c = -1;
            break;
          }
          c = Get();
          if (c != '"') break;  // the closing quote
          row_.push_back('"');  // a doubled quote inside the field
        }
      }
      while (c >= 0 && c != ',' && c != '\n') {
        if (c != '\r') row_.push_back(static_cast<char>(c));
        c = Get();
      }
      ends_.push_back(row_.size());
      if (c != ',') break;
      c = Get();
    }
    fields->clear();
    size_t start = 0;
    for (size_t end : ends_) {
      fields->emplace_back(row_.data() + start, end - start);
      start = end;
    }
    return true;
  }

 private:
  bool Fill() {
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    return end_ > 0;
  }
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }
  // Appends the bytes up to the next '"' and consumes the quote; false at the end of the file.
  bool CopyQuoted() {
    for (;;) {
      if (pos_ == end_ && !Fill()) return false;
      const char* from = buffer_.data() + pos_;
      const void* quote = std::memchr(from, '"', end_ - pos_);
      if (quote) {
        const size_t n = static_cast<size_t>(static_cast<const char*>(quote) - from);
        row_.append(from, n);
        pos_ += n + 1;
        return true;
      }
      row_.append(from, end_ - pos_);
      pos_ = end_;
    }
  }

  FILE* file_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
  std::string row_;
  std::vector<size_t> ends_;
};

// ---- Worker mode: one engine operation in a process of its own.
//
// Each prints "name value" lines on standard output for the parent to read.

// Flushes the table's files to disk and returns the time that took.
double SyncTableFiles(const std::string& dbf_path) {
  const auto start = Clock::now();
  const fs::path dbf = fs::absolute(dbf_path);
  const std::string stem = dbf.stem().string();
  for (const auto& entry : fs::directory_iterator(dbf.parent_path())) {
    const fs::path& p = entry.path();
    if (p.stem() != stem) continue;
    std::string ext = p.extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".dbf" && ext != ".mdx") continue;
    const int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::close(fd);
  }
  return Seconds(Clock::now() - start);
}

int WorkerAppend(const std::string& csv, const std::string& dbf, bool with_tag) {
  const auto start = Clock::now();
  dbase::Table::Create(dbf, bench::CoinFieldDefs());
  uint64_t records = 0;
  {
    auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kExclusive);
    if (with_tag) table->AddIndex(kTagName, kTagExpression);
    CsvReader reader(csv);
    std::vector<std::string_view> row;
    table->BeginBulk();
    while (reader.Next(&row)) {
      if (row.size() != bench::kCoinFieldCount) {
        throw std::runtime_error("record " + std::to_string(records + 1) + " of " + csv + " has " +
                                 std::to_string(row.size()) + " fields");
      }
      table->Insert();
      for (int f = 0; f < bench::kCoinFieldCount; ++f) table->SetText(f, row[static_cast<size_t>(f)]);
      table->Post();
      ++records;
    }
    table->EndBulk();
  }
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

// quillbury-dbf with `args`, run as `runner` runs every command.
ProcessRun Tool(const Runner& runner, const std::vector<std::string>& args,
                const std::string& out = "") {
  std::vector<std::string> argv = {QUILLBURY_DBF};
  argv.insert(argv.end(), args.begin(), args.end());
  return runner.Run(argv, "/dev/null", out);
}

// ---- Results

// Best times of one operation on both sides.
struct Sample {
  std::optional<double> ours, other;
  double ours_peak_mb = 0, other_peak_mb = 0;
  std::string ours_error, other_error;

  void AddOurs(const ProcessRun& run, double time) {
    if (!run.ok) {
      ours_error = run.Failure();
      return;
    }
    ours = ours ? std::min(*ours, time) : time;
    ours_peak_mb = std::max(ours_peak_mb, run.peak_mb);
  }
  void AddOther(const ProcessRun& run, double time) {
    if (!run.ok) {
      other_error = run.Failure();
      return;
    }
    other = other ? std::min(*other, time) : time;
    other_peak_mb = std::max(other_peak_mb, run.peak_mb);
  }
};

struct Row {
  std::string operation;
  uint64_t records = 0;
  std::string ours, other;  // as printed
  std::string ratio, target, result;
};

bool any_failure = false;

Row TimeRow(const std::string& operation, uint64_t records, const Sample& s, double limit,
            const std::string& target, const std::string& other_suffix = "") {
  Row row{operation, records, "error", "error", "-", target, "-"};
  if (s.ours) row.ours = FormatSeconds(*s.ours);
  if (s.other) row.other = FormatSeconds(*s.other) + other_suffix;
  if (s.ours && s.other && *s.other > 0) {
    const double ratio = *s.ours / *s.other;
    row.ratio = Format("%.2fx", ratio);
    if (limit > 0) row.result = ratio <= limit ? "PASS" : "MISS";
  } else if (limit > 0) {
    row.result = "ERROR";
  }
  return row;
}

void PrintTable(const std::vector<Row>& rows) {
  const std::vector<std::string> head = {"operation", "records", "ours (s)", "sqlite3 (s)", "ours/sqlite3",
                                         "target", "result"};
  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows) {
    cells.push_back({r.operation, WithCommas(r.records), r.ours, r.other, r.ratio, r.target, r.result});
  }
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& line : cells) width[c] = std::max(width[c], line[c].size());
  }
  const auto print = [&](const std::vector<std::string>& line) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      const bool left = c == 0 || c == 5 || c == 6;
      const std::string pad(width[c] - line[c].size(), ' ');
      text += left ? line[c] + pad : pad + line[c];
      if (c + 1 < line.size()) text += "  ";
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("%s\n", text.c_str());
  };
  print(head);
  PrintRule(width);
  for (const auto& line : cells) print(line);
}

// VmRSS of this process.
double ResidentMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024 / 1e6;
  }
  return 0;
}

// The peak memory of one operation against the budget, sqlite3's beside it when it has one.
Row MemoryRow(const std::string& operation, uint64_t records, const Sample& s) {
  Row mem{"peak memory, " + operation,         records, "error", "-", "-",
          Format("< %.0f MB", kMemoryLimitMb), "ERROR"};
  if (s.ours) {
    mem.ours = Format("%.1f MB", s.ours_peak_mb);
    mem.result = s.ours_peak_mb < kMemoryLimitMb ? "PASS" : "MISS";
  }
  if (s.other) mem.other = Format("%.1f MB", s.other_peak_mb);
  if (s.ours && s.other && s.other_peak_mb > 0) {
    mem.ratio = Format("%.2fx", s.ours_peak_mb / s.other_peak_mb);
  }
  return mem;
}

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

std::string Describe(const ProcessRun& run, double time) {
  return run.ok ? FormatSeconds(time) + " s" : "failed (" + run.Failure() + ")";
}

std::string MdxOf(const std::string& dbf_path) {
  const fs::path dbf = fs::absolute(dbf_path);
  for (const auto& entry : fs::directory_iterator(dbf.parent_path())) {
    const fs::path& p = entry.path();
    std::string ext = p.extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (p.stem() == dbf.stem() && ext == ".mdx") return p.string();
  }
  return {};
}

uint64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const auto n = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : n;
}

std::string SqlFirstRows() {
  return std::string("SELECT * FROM coins ORDER BY ") + kSqlKey + " LIMIT " + std::to_string(kFirstRows) + ";\n";
}

// Short operations are at the mercy of every other process on the machine: they get up to
// five times the runs while they have taken under two seconds in all.
bool MoreRuns(int done, int reps, double spent) {
  return done < reps || (done < 5 * reps && spent < 2.0);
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
      const ProcessRun run = runner.Ours({"read-csv", csv});
      if (run.ok) best = std::min(best, run.seconds);
    }
    if (std::isfinite(best)) note("of ours' append, reading and splitting the CSV alone takes " + FormatSeconds(best) + " s");
  }

  // Filled tables without the tag, for building it later. Timed once, for information.
  {
    Sample s;
    const ProcessRun ours = runner.Ours({"append", csv, plain_dbf, "notag"});
    s.AddOurs(ours, ours.seconds - ours.Value("sync"));
    remove_db(plain_db);
    const ProcessRun lite = runner.Sqlite(plain_db, CoinSqlSchema() + CoinSqlImport(csv));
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
      const ProcessRun ours = runner.Ours({"append", csv, tagged_dbf, "tag"});
      const double time = ours.seconds - ours.Value("sync");
      s.AddOurs(ours, time);
      if (ours.ok) best_sync = std::min(best_sync, ours.Value("sync"));
      if (ours.ok && static_cast<uint64_t>(ours.Value("records")) != n) {
        note("ours appended " + ours.Text("records") + " records, not " + std::to_string(n));
        any_failure = true;
      }
      remove_db(tagged_db);
      const ProcessRun lite = runner.Sqlite(tagged_db, CoinSqlSchema() + kSqlIndex + CoinSqlImport(csv));
      s.AddOther(lite, lite.seconds);
      Progress(label + " append with tag " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": ours " +
               Describe(ours, time) + ", sqlite3 " + Describe(lite, lite.seconds));
    }
    rows->push_back(TimeRow("append, tag present", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("append with tag", n, s));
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
      const ProcessRun ours = runner.Ours({"build-tag", work_dbf});
      const double time = ours.seconds - ours.Value("sync");
      s.AddOurs(ours, time);
      remove_db(work_db);
      fs::copy_file(plain_db, work_db, fs::copy_options::overwrite_existing);
      const ProcessRun lite = runner.Sqlite(work_db, kSqlIndex);
      s.AddOther(lite, lite.seconds);
      Progress(label + " build tag " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": ours " +
               Describe(ours, time) + " (" + Format("%.1f", ours.peak_mb) + " MB), sqlite3 " +
               Describe(lite, lite.seconds) + " (" + Format("%.1f", lite.peak_mb) + " MB)");
    }
    rows->push_back(TimeRow("build tag on filled table", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("build tag", n, s));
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
      const ProcessRun ours = runner.Ours({"scan", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      if (ours.ok) ours_count = ours.Text("count");
      const ProcessRun lite = runner.Sqlite(tagged_db, query);
      s.AddOther(lite, lite.seconds);
      if (lite.ok) lite_count = SplitLines(lite.out).empty() ? "" : SplitLines(lite.out).front();
      const ProcessRun cat = runner.ReadFile(tagged_dbf);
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
      const ProcessRun ours = runner.Ours({"first-rows", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      if (ours.ok) ours_rows = ours.out;
      const ProcessRun lite = runner.Sqlite(tagged_db, SqlFirstRows());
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
    const ProcessRun plan = runner.Sqlite(tagged_db, "EXPLAIN QUERY PLAN " + SqlFirstRows());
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
      const ProcessRun ours = runner.Ours({"walk-tag", tagged_dbf}, ours_out);
      cursor.AddOurs(ours, ours.seconds);
      const ProcessRun tool = Tool(runner, {"dump", "--tag", kTagName, tagged_dbf}, dump_out);
      dump.AddOurs(tool, tool.seconds);
      const ProcessRun lite = runner.Sqlite(tagged_db, query, lite_out);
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
      const ProcessRun ours = Tool(runner, {"check", tagged_dbf});
      s.AddOurs(ours, ours.seconds);
      verdict = ours.ok ? ours.out.substr(0, ours.out.find('\n')) : ours.Failure();
      Progress(label + " check " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": " +
               Describe(ours, ours.seconds) + " (" + Format("%.1f", ours.peak_mb) + " MB)");
    }
    rows->push_back(MemoryRow("quillbury-dbf check", n, s));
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

  const ProcessRun version = runner.Run({"sqlite3", "-version"});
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
      const ProcessRun ours = runner.Ours({"noop"});
      start.AddOurs(ours, ours.seconds);
      const ProcessRun lite = runner.Sqlite(":memory:", "");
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
