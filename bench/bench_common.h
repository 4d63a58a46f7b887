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

}  // namespace bench
