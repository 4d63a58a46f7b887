// What the benchmarks share: text helpers, facts about the machine, the command line they
// have in common, and starting a child process and reading what it wrote.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
std::string Format(const char* fmt, double v);
std::string WithCommas(uint64_t n);
std::string ReadWholeFile(const std::string& path);
std::vector<std::string> SplitOn(const std::string& line, char sep);

// "100000", "100k", "1m", "1_000_000".
std::optional<uint64_t> ParseSize(std::string text);

std::string LoadAverage();
std::string CpuModel();

// The dashes under a table's head: as wide as columns of `widths`, two spaces apart.
void PrintRule(const std::vector<size_t>& widths);

// A table of figures on standard output: `head`, its rule, then `rows`. Each column is as wide
// as its widest cell, two spaces from the next; the columns in `left` are aligned left, the
// others right.
void PrintTable(const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& left);

// Highest resident size this process reached (VmHWM), in bytes.
uint64_t PeakResidentBytes();

// One line of progress on standard error.
void Progress(const std::string& text);

// What the benchmarks take on the command line.
struct Options {
  std::vector<uint64_t> sizes = {100000, 1000000};
  int reps = 3;
  bool keep = false;
};

// The usage message: the options all benchmarks take, then `synopsis` (the program's own
// options and --keep) on the first line, and `details` (a line each of --sizes, --reps and the
// program's own options) under the line of --quick.
void PrintUsage(FILE* to, const char* program, const char* synopsis, const char* details);

// Reads --quick, --keep, --sizes, --reps and --help into `options`. `extra` may take an option
// of the program's own at args[i] (moving i past its value) and returns whether it did.
// Returns the exit status when the program should stop here, else nothing.
std::optional<int> ParseOptions(
    const char* program, const std::vector<std::string>& args, Options* options,
    const std::function<void(FILE*)>& usage,
    const std::function<bool(const std::vector<std::string>&, size_t*)>& extra = {});

// The path of this program's executable, or nothing (after saying so on standard error).
std::optional<std::string> SelfExecutable(const char* program);

// A new folder under $TMPDIR (else /tmp) named prefix-XXXXXX, or nothing (after saying so).
std::optional<std::string> MakeTempFolder(const char* program, const std::string& prefix);

// A child process that has ended.
struct ChildExit {
  int spawn_error = 0;  // errno of posix_spawnp, 0 when it started
  int status = 0;       // as from wait4
  struct rusage usage {};
  double seconds = 0;  // wall clock from spawn to exit

  bool ok() const;
  // "killed by signal N" or "exit status N".
  std::string Description() const;
};

// Starts `argv` (found on PATH unless it names a path) with its standard streams opened on
// the three files and waits for it.
ChildExit SpawnAndWait(const std::vector<std::string>& argv, const std::string& in_path,
                       const std::string& out_path, const std::string& err_path);

// The "name value" lines a worker writes.
std::map<std::string, std::string> ReadValues(const std::string& text);

// ---- Side by side with sqlite3: CSV input, child processes, the table of results.

void WriteWholeFile(const std::string& path, const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);
// Seconds with four decimals under 0.1 s, else three.
std::string FormatSeconds(double s);
std::string Megabytes(uint64_t bytes);

// A CSV file as sqlite3's .import reads it: fields split on commas, double quotes around a
// field, a doubled quote inside one.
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

// Flushes the .DBF and .MDX of the table at `dbf_path` to disk and returns the time that took.
double SyncTableFiles(const std::string& dbf_path);

// A child process run by a Runner, as the parent saw it.
struct ChildRun {
  bool ok = false;
  double seconds = 0;                         // wall clock from spawn to exit
  double peak_mb = 0;                         // ru_maxrss
  std::string out, err;                       // standard output and error as written
  std::map<std::string, std::string> values;  // "name value" lines of a worker

  double Value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
  }
  std::string Text(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string("?") : it->second;
  }
  std::string Failure() const {
    std::string first = err.substr(0, err.find('\n'));
    return first.empty() ? "failed without a message" : first;
  }
};

// Starts workers (this program again with --worker), sqlite3 and plain tools, each writing
// its scratch files to `dir`.
class Runner {
 public:
  Runner(std::string self, std::string dir) : self_(std::move(self)), dir_(std::move(dir)) {}

  // Runs `argv` with standard input from `in` (or /dev/null); standard output goes to
  // `out` when given, else it is captured.
  ChildRun Run(const std::vector<std::string>& argv, const std::string& in = "/dev/null",
               const std::string& out = "") const;

  ChildRun Ours(const std::vector<std::string>& args, const std::string& out = "") const {
    std::vector<std::string> argv = {self_, "--worker"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, "/dev/null", out);
  }

  // sqlite3 on `db` with `script` on its standard input; the shell's own settings file is
  // not read, so only the script decides.
  ChildRun Sqlite(const std::string& db, const std::string& script,
                  const std::string& out = "") const;

  ChildRun ReadFile(const std::string& path) const {
    return Run({"cat", path}, "/dev/null", "/dev/null");
  }

 private:
  std::string self_;
  std::string dir_;
};

// Best times of one operation on both sides.
struct Sample {
  std::optional<double> ours, other;
  double ours_peak_mb = 0, other_peak_mb = 0;
  std::string ours_error, other_error;

  void AddOurs(const ChildRun& run, double time) {
    if (!run.ok) {
      ours_error = run.Failure();
      return;
    }
    ours = ours ? std::min(*ours, time) : time;
    ours_peak_mb = std::max(ours_peak_mb, run.peak_mb);
  }
  void AddOther(const ChildRun& run, double time) {
    if (!run.ok) {
      other_error = run.Failure();
      return;
    }
    other = other ? std::min(*other, time) : time;
    other_peak_mb = std::max(other_peak_mb, run.peak_mb);
  }
};

// One line of the table of results, as printed.
struct Row {
  std::string operation;
  uint64_t records = 0;
  std::string ours, other;  // as printed
  std::string ratio, target, result;
};

// Two best times and their ratio against `limit` (0: for information only).
Row TimeRow(const std::string& operation, uint64_t records, const Sample& s, double limit,
            const std::string& target, const std::string& other_suffix = "");
// The rows under a head of operation, records, both times, the ratio, the target and the result.
void PrintTable(const std::vector<Row>& rows);

// The table engine works within this memory budget whatever the table size.
inline constexpr double kEngineMemoryLimitMb = 64;

// VmRSS of this process.
double ResidentMb();
// The peak memory of one operation against `limit_mb`, sqlite3's beside it when it has one.
Row MemoryRow(const std::string& operation, uint64_t records, const Sample& s, double limit_mb);

std::string Describe(const ChildRun& run, double time);
// The .MDX beside `dbf_path` in whatever letter case, or empty.
std::string MdxOf(const std::string& dbf_path);
// The size of the file, 0 when there is none.
uint64_t SizeOf(const std::string& path);

// Short operations are at the mercy of every other process on the machine: they get up to
// five times the runs while they have taken under two seconds in all.
bool MoreRuns(int done, int reps, double spent);

// A benchmark of the program's workers against sqlite3, one collection size after another.
struct SqliteMatch {
  const char* program;
  const char* folder_prefix;  // of the data folder in the temporary folder
  // Builds and times one collection size of `n` records in `dir`, adding its rows and notes.
  std::function<void(const Runner& runner, const std::string& dir, uint64_t n, int reps,
                     std::vector<Row>* rows, std::vector<std::string>* notes)>
      measure;
  std::string title;        // after "Quillbury Coins 97 "
  std::string how_timed;    // the paragraph under the heading, its lines ended
  std::string after_notes;  // printed last when not empty, its lines ended
};
// Runs the match with the common options: finds sqlite3, makes and removes the data folder,
// prints the table and the notes. 0, or 1 when something failed.
int RunAgainstSqlite(const Options& options, const SqliteMatch& match);

}  // namespace bench
