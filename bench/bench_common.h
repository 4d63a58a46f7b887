// What the benchmarks share: text helpers, facts about the machine, the command line they
// have in common, and starting a child process and reading what it wrote.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
std::string Format(const char* fmt, double v);
std::string WithCommas(uint64_t n);
std::string ReadWholeFile(const std::string& path);
// Replaces the file's contents; throws std::runtime_error when it cannot.
void WriteWholeFile(const std::string& path, const std::string& text);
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

// One line of progress on standard error.
void Progress(const std::string& text);

// What both benchmarks take on the command line.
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
std::optional<int> ParseOptions(const char* program, const std::vector<std::string>& args, Options* options,
                                const std::function<void(FILE*)>& usage,
                                const std::function<bool(const std::vector<std::string>&, size_t*)>& extra = {});

// The path of this program's executable, or nothing (after saying so on standard error).
std::optional<std::string> SelfExecutable(const char* program);

// A new folder under $TMPDIR (else /tmp) named prefix-XXXXXX, or nothing (after saying so).
std::optional<std::string> MakeTempFolder(const char* program, const std::string& prefix);

// A child process that has ended.
struct ChildExit {
  int spawn_error = 0;   // errno of posix_spawnp, 0 when it started
  int status = 0;        // as from wait4
  struct rusage usage {};
  double seconds = 0;    // wall clock from spawn to exit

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

// A command run by Runner, once it has ended.
struct ProcessRun {
  bool ok = false;
  double seconds = 0;                         // wall clock from spawn to exit
  double peak_mb = 0;                         // ru_maxrss
  std::string out, err;                       // standard output and error as written
  std::map<std::string, std::string> values;  // "name value" lines of a worker

  double Value(const std::string& name) const;
  // The value of `name`, "?" when there is none.
  std::string Text(const std::string& name) const;
  // The first line of standard error, or that there was none.
  std::string Failure() const;
};

// Runs the commands a benchmark compares with, and this program again in worker mode; their
// scripts and output go to files in `dir`.
class Runner {
 public:
  Runner(std::string self, std::string dir) : self_(std::move(self)), dir_(std::move(dir)) {}

  // Runs `argv` with standard input from `in` (or /dev/null); standard output goes to
  // `out` when given, else it is captured.
  ProcessRun Run(const std::vector<std::string>& argv, const std::string& in = "/dev/null",
                 const std::string& out = "") const;
  // This program with --worker and `args`; standard output as Run has it.
  ProcessRun Ours(const std::vector<std::string>& args, const std::string& out = "") const;
  // sqlite3 on `db` with `script` on its standard input; the shell's own settings file is
  // not read, so only the script decides.
  ProcessRun Sqlite(const std::string& db, const std::string& script,
                    const std::string& out = "") const;
  // `cat` reading the file, its output thrown away: the most any scan of the file can do.
  ProcessRun ReadFile(const std::string& path) const;

 private:
  std::string self_;
  std::string dir_;
};

}  // namespace bench
