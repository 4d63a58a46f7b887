/*
 * Implements the shared benchmark helpers: text formatting, readers of /proc for machine facts and
 * memory, the common command line, and child processes started with posix_spawnp and reaped with
 * wait4 so that wall time and rusage come back together. Runner wraps SpawnAndWait, sending
 * standard error, and standard output unless redirected, to scratch files in its folder and
 * reading them back into a ChildRun. The sqlite3 match ties these together: RunAgainstSqlite makes
 * the data folder, hands each size to the caller's measure function, which fills Rows through
 * Sample, TimeRow and MemoryRow, and then prints them with the Row form of PrintTable.
 */
#include "bench_common.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

// Passed to posix_spawnp so every child inherits this process's environment, PATH included.
extern char** environ;

namespace bench {

namespace fs = std::filesystem;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Formats one double; output longer than 63 characters is cut short by snprintf.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// A comma goes before a digit when the digits left, it included, are a multiple of three: 1234567
// has 7 digits, so commas go before the digits at i=1 (6 left) and i=4 (3 left), giving
// "1,234,567". The i > 0 test keeps 123456 from starting with a comma.
std::string WithCommas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A file that cannot be opened yields an empty string rather than an error; LoadAverage then falls
// back to "?".
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Always returns at least one piece: "" gives {""}, "a,,b" gives "a", "", "b", and a trailing
// separator gives a trailing empty piece.
std::vector<std::string> SplitOn(const std::string& line, char sep) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    pieces.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// Underscores go first, then at most one k or m suffix (decimal, case-insensitive), so "1_000k" is
// 1,000,000. Only digits may remain, and the result must be from 1 to 100,000,000.
std::optional<uint64_t> ParseSize(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  uint64_t scale = 1;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K'))
    scale = 1000, text.pop_back();
  else if (!text.empty() && (text.back() == 'm' || text.back() == 'M'))
    scale = 1000000, text.pop_back();
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const uint64_t n = std::stoull(text) * scale;
  if (n == 0 || n > 100000000) return std::nullopt;
  return n;
}

std::string LoadAverage() {
  const auto pieces = SplitOn(ReadWholeFile("/proc/loadavg"), ' ');
  return pieces.size() >= 3 ? pieces[0] + " " + pieces[1] + " " + pieces[2] : "?";
}

// The first "model name" line wins; colon + 2 skips the colon and the space after it.
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown CPU";
}

// Each column takes its width plus two spaces, less the two after the last one: widths 3 and 5
// give 8 dashes.
void PrintRule(const std::vector<size_t>& widths) {
  size_t total = 0;
  for (size_t w : widths) total += w + 2;
  std::printf("%s\n", std::string(total - 2, '-').c_str());
}

// Every row must have at least as many cells as `head`, since row[c] is read for each head column.
void PrintTable(const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& left) {
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& row : rows) width[c] = std::max(width[c], row[c].size());
  }
  const auto print = [&](const std::vector<std::string>& row) {
    std::string text;
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string pad(width[c] - row[c].size(), ' ');
      if (c > 0) text += "  ";
      // Left-aligned cells take their padding after the text, the others before it.
      text += std::find(left.begin(), left.end(), c) != left.end() ? row[c] + pad : pad + row[c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("%s\n", text.c_str());
  };
  print(head);
  PrintRule(width);
  for (const auto& row : rows) print(row);
}

uint64_t PeakResidentBytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // VmHWM is reported in kB; strtoull skips the spaces after the 6-character label and stops at
    // " kB".
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

void Progress(const std::string& text) {
  std::fprintf(stderr, "  %s\n", text.c_str());
  std::fflush(stderr);
}

void PrintUsage(FILE* to, const char* program, const char* synopsis, const char* details) {
  std::fprintf(to,
               "usage: %s [--quick] [--sizes N,M,...] [--reps N] %s\n"
               "  --quick      10,000 and 100,000 records (default 100,000 and 1,000,000)\n"
               "%s",
               program, synopsis, details);
}

// Checks run in order: --quick, --keep, the program's own options, then --sizes and --reps, which
// need a following value. --quick and --sizes both replace the sizes, so the later one on the line
// wins, and a --sizes or --reps with nothing after it falls through to the usage error (status 2).
std::optional<int> ParseOptions(
    const char* program, const std::vector<std::string>& args, Options* options,
    const std::function<void(FILE*)>& usage,
    const std::function<bool(const std::vector<std::string>&, size_t*)>& extra) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--quick") {
      options->sizes = {10000, 100000};
    } else if (a == "--keep") {
      options->keep = true;
    } else if (extra && extra(args, &i)) {
      continue;
    } else if ((a == "--sizes" || a == "--reps") && i + 1 < args.size()) {
      const std::string value = args[++i];
      if (a == "--reps") {
        // Reps go through ParseSize as well, so 0 is refused and a suffix is taken, but anything
        // above 100 is refused here.
        const auto r = ParseSize(value);
        if (!r || *r > 100) return usage(stderr), 2;
        options->reps = static_cast<int>(*r);
      } else {
        // The given list replaces the default instead of adding to it; the first bad piece stops
        // parsing with status 2.
        options->sizes.clear();
        for (const std::string& part : SplitOn(value, ',')) {
          const auto n = ParseSize(part);
          if (!n) return std::fprintf(stderr, "%s: bad size \"%s\"\n", program, part.c_str()), 2;
          options->sizes.push_back(*n);
        }
      }
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else {
      usage(stderr);
      return 2;
    }
  }
  return std::nullopt;
}

std::optional<std::string> SelfExecutable(const char* program) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || self.empty()) {
    std::fprintf(stderr, "%s: cannot find its own executable\n", program);
    return std::nullopt;
  }
  return self;
}

std::optional<std::string> MakeTempFolder(const char* program, const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  // mkdtemp fills in the X's in place, so `pattern` becomes the path of the folder it made.
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: cannot make a folder in %s: %s\n", program, base.c_str(),
                 std::strerror(errno));
    return std::nullopt;
  }
  return pattern;
}

bool ChildExit::ok() const {
  // True only when the child started, exited on its own rather than by a signal, and returned
  // status 0.
  return spawn_error == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ChildExit::Description() const {
  return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                             : "exit status " + std::to_string(WEXITSTATUS(status));
}

ChildExit SpawnAndWait(const std::vector<std::string>& argv, const std::string& in_path,
                       const std::string& out_path, const std::string& err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptors 0, 1 and 2 are opened on the three paths; output and error files are
  // created or truncated with mode 0644.
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings in `argv` outlive the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  ChildExit child;
  // The clock starts before the spawn, so `seconds` includes starting the process; after a spawn
  // failure it stays 0.
  const auto start = Clock::now();
  pid_t pid = 0;
  child.spawn_error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (child.spawn_error != 0) return child;
  // Retried when a signal interrupts the wait; wait4 also fills `usage` with the child's resource
  // figures.
  while (::wait4(pid, &child.status, 0, &child.usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  child.seconds = Seconds(Clock::now() - start);
  return child;
}

std::map<std::string, std::string> ReadValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    // The name ends at the first space; a line without one is skipped, and a repeated name keeps
    // its last value, so "rows 1000" sets rows to "1000".
    if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n' but keeps any '\r'; a last line without a newline is still returned.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 0.05 gives "0.0500", 2.5 gives "2.500".
std::string FormatSeconds(double s) { return Format(s < 0.1 ? "%.4f" : "%.3f", s); }

std::string Megabytes(uint64_t bytes) {
  return Format("%.1f MB", static_cast<double>(bytes) / 1e6);
}

// Files are matched by a stem of the same case and a .dbf or .mdx extension of any case. Files
// that cannot be opened are skipped, and the time includes the directory scan.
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

ChildRun Runner::Run(const std::vector<std::string>& argv, const std::string& in,
                     const std::string& out) const {
  // Without `out`, standard output is captured in child.out in the scratch folder; standard error
  // always goes to child.err there, and each run overwrites both.
  const std::string out_path = out.empty() ? dir_ + "/child.out" : out;
  const std::string err_path = dir_ + "/child.err";
  ChildRun run;
  const bench::ChildExit child = bench::SpawnAndWait(argv, in, out_path, err_path);
  // A process that never started returns ok false, zero seconds and the errno text as its error.
  if (child.spawn_error != 0) {
    run.err = argv[0] + ": " + std::strerror(child.spawn_error);
    return run;
  }
  run.seconds = child.seconds;
  // ru_maxrss is in kilobytes on Linux, so it is turned into decimal megabytes.
  run.peak_mb = static_cast<double>(child.usage.ru_maxrss) * 1024 / 1e6;
  run.ok = child.ok();
  if (out.empty()) run.out = ReadWholeFile(out_path);
  run.err = ReadWholeFile(err_path);
  // A failed child that wrote nothing to standard error is described by its signal or exit status.
  if (!run.ok && run.err.empty()) run.err = child.Description();
  // Values are read only from captured output; with `out` given, run.out stays empty and so do the
  // values.
  run.values = bench::ReadValues(run.out);
  return run;
}

ChildRun Runner::Sqlite(const std::string& db, const std::string& script,
                        const std::string& out) const {
  const std::string script_path = dir_ + "/script.sql";
  WriteWholeFile(script_path, script);
  // -bail stops the shell at the first failing statement, so a script error shows up as a failed
  // run; the script file is rewritten on every call.
  return Run({"sqlite3", "-batch", "-bail", "-init", "/dev/null", db}, script_path, out);
}

Row TimeRow(const std::string& operation, uint64_t records, const Sample& s, double limit,
            const std::string& target, const std::string& other_suffix) {
  // A missing side stays "error". The ratio needs both times and a positive other time, and with
  // limit 0 the result stays "-": ours 1.2 s and other 1.0 s against 1.25 give "1.20x PASS".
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
  const std::vector<std::string> head = {"operation",    "records", "ours (s)", "sqlite3 (s)",
                                         "ours/sqlite3", "target",  "result"};
  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows) {
    cells.push_back(
        {r.operation, WithCommas(r.records), r.ours, r.other, r.ratio, r.target, r.result});
  }
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& line : cells) width[c] = std::max(width[c], line[c].size());
  }
  const auto print = [&](const std::vector<std::string>& line) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      // The operation, target and result columns are left-aligned, the figures right-aligned.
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

double ResidentMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024 / 1e6;
  }
  return 0;
}

Row MemoryRow(const std::string& operation, uint64_t records, const Sample& s, double limit_mb) {
  // The result depends only on our peak being strictly under the limit; without our run it stays
  // ERROR, and the ratio needs both peaks.
  Row mem{"peak memory, " + operation,   records, "error", "-", "-",
          Format("< %.0f MB", limit_mb), "ERROR"};
  if (s.ours) {
    mem.ours = Format("%.1f MB", s.ours_peak_mb);
    mem.result = s.ours_peak_mb < limit_mb ? "PASS" : "MISS";
  }
  if (s.other) mem.other = Format("%.1f MB", s.other_peak_mb);
  if (s.ours && s.other && s.other_peak_mb > 0) {
    mem.ratio = Format("%.2fx", s.ours_peak_mb / s.other_peak_mb);
  }
  return mem;
}

std::string Describe(const ChildRun& run, double time) {
  return run.ok ? FormatSeconds(time) + " s" : "failed (" + run.Failure() + ")";
}

std::string MdxOf(const std::string& dbf_path) {
  const fs::path dbf = fs::absolute(dbf_path);
  for (const auto& entry : fs::directory_iterator(dbf.parent_path())) {
    const fs::path& p = entry.path();
    std::string ext = p.extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Case-sensitive stem, any-case extension; the first match in directory order wins.
    if (p.stem() == dbf.stem() && ext == ".mdx") return p.string();
  }
  return {};
}

uint64_t SizeOf(const std::string& path) {
  std::error_code ec;
  // An empty path gives 0 without touching the file system, as does any error from file_size.
  const auto n = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : n;
}

bool MoreRuns(int done, int reps, double spent) {
  // With reps 3, runs 1 to 3 always happen, and runs up to 15 continue while the total stays under
  // 2 seconds.
  return done < reps || (done < 5 * reps && spent < 2.0);
}

int RunAgainstSqlite(const Options& options, const SqliteMatch& match) {
  // Binds Options' three fields in declaration order.
  const auto& [sizes, reps, keep] = options;
  std::error_code ec;
  const auto self = SelfExecutable(match.program);
  if (!self) return 1;
  const auto folder = MakeTempFolder(match.program, match.folder_prefix);
  if (!folder) return 1;
  const std::string root = *folder;
  Runner runner(*self, root);

  // Running sqlite3 -version first confirms the shell can start before any data is made; on
  // failure the empty folder is removed.
  const ChildRun version = runner.Run({"sqlite3", "-version"});
  if (!version.ok) {
    std::fprintf(stderr, "%s: sqlite3 does not run (%s); install the sqlite3 package\n",
                 match.program, version.Failure().c_str());
    fs::remove_all(root, ec);
    return 1;
  }
  // front() always has a piece, since SplitOn never returns an empty list.
  const std::string sqlite_version = SplitOn(version.out, ' ').front();
  const std::string load_before = LoadAverage();
  std::fprintf(stderr, "%s: data in %s\n", match.program, root.c_str());

  std::vector<Row> rows;
  std::vector<std::string> notes;
  int status = 0;
  // Measured before any collection size is run, as the baseline against which the memory figures
  // can be read.
  notes.push_back("peak memory figures include a floor of " + Format("%.1f", ResidentMb()) +
                  " MB (this program's own size when it starts a process)");
  try {
    for (uint64_t n : sizes) {
      const std::string dir = root + "/n" + std::to_string(n);
      fs::create_directories(dir);
      match.measure(runner, dir, n, reps, &rows, &notes);
      // A failure in one size throws past this line, so its folder stays until the whole root is
      // removed below. The table is still printed with the rows gathered up to that point, and the
      // status becomes 1.
      if (!keep) fs::remove_all(dir, ec);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", match.program, e.what());
    status = 1;
  }

  std::printf("\nQuillbury Coins 97 %s vs sqlite3 %s\n", match.title.c_str(),
              sqlite_version.c_str());
  std::printf("%s, %ld cores; load average %s before, %s after\n", CpuModel().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), load_before.c_str(), LoadAverage().c_str());
  std::printf("%s\n", match.how_timed.c_str());
  PrintTable(rows);
  std::printf("\n");
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  if (!match.after_notes.empty()) std::printf("\n%s", match.after_notes.c_str());

  if (keep) {
    std::printf("data kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root, ec);
  }
  return status;
}

}  // namespace bench
