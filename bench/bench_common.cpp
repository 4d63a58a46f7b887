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

extern char** environ;

namespace bench {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string WithCommas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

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

std::optional<uint64_t> ParseSize(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  uint64_t scale = 1;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) scale = 1000, text.pop_back();
  else if (!text.empty() && (text.back() == 'm' || text.back() == 'M')) scale = 1000000, text.pop_back();
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const uint64_t n = std::stoull(text) * scale;
  if (n == 0 || n > 100000000) return std::nullopt;
  return n;
}

std::string LoadAverage() {
  const auto pieces = SplitOn(ReadWholeFile("/proc/loadavg"), ' ');
  return pieces.size() >= 3 ? pieces[0] + " " + pieces[1] + " " + pieces[2] : "?";
}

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

void PrintRule(const std::vector<size_t>& widths) {
  size_t total = 0;
  for (size_t w : widths) total += w + 2;
  std::printf("%s\n", std::string(total - 2, '-').c_str());
}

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
      text += std::find(left.begin(), left.end(), c) != left.end() ? row[c] + pad : pad + row[c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("%s\n", text.c_str());
  };
  print(head);
  PrintRule(width);
  for (const auto& row : rows) print(row);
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

std::optional<int> ParseOptions(const char* program, const std::vector<std::string>& args, Options* options,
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
        const auto r = ParseSize(value);
        if (!r || *r > 100) return usage(stderr), 2;
        options->reps = static_cast<int>(*r);
      } else {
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
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: cannot make a folder in %s: %s\n", program, base.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return pattern;
}

bool ChildExit::ok() const { return spawn_error == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string ChildExit::Description() const {
  return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                             : "exit status " + std::to_string(WEXITSTATUS(status));
}

ChildExit SpawnAndWait(const std::vector<std::string>& argv, const std::string& in_path,
                       const std::string& out_path, const std::string& err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  ChildExit child;
  const auto start = Clock::now();
  pid_t pid = 0;
  child.spawn_error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (child.spawn_error != 0) return child;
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
    if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

double ProcessRun::Value(const std::string& name) const {
  const auto it = values.find(name);
  return it == values.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
}

std::string ProcessRun::Text(const std::string& name) const {
  const auto it = values.find(name);
  return it == values.end() ? std::string("?") : it->second;
}

std::string ProcessRun::Failure() const {
  std::string first = err.substr(0, err.find('\n'));
  return first.empty() ? "failed without a message" : first;
}

ProcessRun Runner::Run(const std::vector<std::string>& argv, const std::string& in,
                       const std::string& out) const {
  const std::string out_path = out.empty() ? dir_ + "/child.out" : out;
  const std::string err_path = dir_ + "/child.err";
  ProcessRun run;
  const ChildExit child = SpawnAndWait(argv, in, out_path, err_path);
  if (child.spawn_error != 0) {
    run.err = argv[0] + ": " + std::strerror(child.spawn_error);
    return run;
  }
  run.seconds = child.seconds;
  run.peak_mb = static_cast<double>(child.usage.ru_maxrss) * 1024 / 1e6;
  run.ok = child.ok();
  if (out.empty()) run.out = ReadWholeFile(out_path);
  run.err = ReadWholeFile(err_path);
  if (!run.ok && run.err.empty()) run.err = child.Description();
  run.values = ReadValues(run.out);
  return run;
}

ProcessRun Runner::Ours(const std::vector<std::string>& args, const std::string& out) const {
  std::vector<std::string> argv = {self_, "--worker"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, "/dev/null", out);
}

ProcessRun Runner::Sqlite(const std::string& db, const std::string& script,
                          const std::string& out) const {
  const std::string script_path = dir_ + "/script.sql";
  WriteWholeFile(script_path, script);
  return Run({"sqlite3", "-batch", "-bail", "-init", "/dev/null", db}, script_path, out);
}

ProcessRun Runner::ReadFile(const std::string& path) const {
  return Run({"cat", path}, "/dev/null", "/dev/null");
}

}  // namespace bench
