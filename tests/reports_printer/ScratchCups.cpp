/*
 * Runs a private CUPS scheduler for tests. Start makes a mkdtemp folder with spool, cache, state,
 * log and output subfolders. It writes two configuration files that point every scheduler path
 * into that folder. Its backend folder holds symlinks to the system's filters plus a small shell
 * backend. Start then forks cupsd in the foreground, waits for its socket, and adds a raw queue
 * through lpadmin, run by Run with CUPS_SERVER aimed at that socket. output() is built from
 * folder_, so socket() and output() mean something only after Start has got that far. WaitForJob
 * polls for the job file, and the destructor sends SIGTERM to the remembered pid and deletes the
 * folder.
 */
#include "ScratchCups.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The backend: the device URI names the file; the job is written beside it and renamed, so the
// file only ever holds a whole job.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct quillfile "Unknown" "Test file"'; exit 0; fi
out="${DEVICE_URI#quillfile:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
chmod 644 "$out.part"
mv "$out.part" "$out"
)";

// Creates or truncates the file; write errors are not reported.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Runs `argv` with CUPS_SERVER set to `server`; its exit status.
int Run(const std::vector<std::string>& argv, const std::string& server) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    std::vector<char*> args;
    // The pointers stay valid because argv lives on in the child until exec; execvp needs the
    // trailing nullptr.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Quiet: lpadmin warns that raw queues are deprecated.
    freopen("/dev/null", "w", stderr);
    // execvp searches PATH for args[0]; if it returns, the child exits with 127.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's exit code, or -1 when it ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string ScratchCups::Start() {
  if (geteuid() != 0) return "the scheduler runs only as root";
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin")) {
    return "cupsd or lpadmin is not installed";
  }
  char pattern[] = "/tmp/quill-cups-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the new folder's name.
  if (mkdtemp(pattern) == nullptr) return "no temporary folder";
  folder_ = pattern;
  const fs::path root(folder_);
  // bin/backend is a real folder here, so the symlink loop below skips it and only the test
  // backend lives in it.
  for (const char* dir : {"spool", "cache", "state", "log", "conf", "bin/backend", "out"}) {
    fs::create_directories(root / dir);
  }
  // The scheduler's own user writes the spool and the output.
  chmod(folder_.c_str(), 0755);
  // The scheduler runs its backends as lp, which must write the spool and the output; the folder
  // itself is 0755 so lp can reach them.
  for (const char* dir : {"spool", "out"}) chmod((root / dir).c_str(), 0777);
  // The system's filters and backends, and ours.
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/cups")) {
    if (entry.path().filename() == "backend") continue;
    fs::create_symlink(entry.path(), root / "bin" / entry.path().filename());
  }
  WriteText(root / "bin/backend/quillfile", kBackend);
  chmod((root / "bin/backend/quillfile").c_str(), 0755);

  socket_ = folder_ + "/cups.sock";
  // Listens only on the folder's socket, with no web interface or browsing. It lets any client on
  // that socket do any operation without authentication, which lpadmin and the print jobs rely on.
  WriteText(root / "cupsd.conf", "Listen " + socket_ +
                                     "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                     "DefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     "  </Limit>\n</Policy>\n");
  // cups-files.conf moves the server root, binaries, spool, temp, cache, state and logs into the
  // folder; User lp is the account the backends run as.
  WriteText(root / "cups-files.conf",
            "ServerRoot " + folder_ + "/conf\nServerBin " + folder_ + "/bin\nRequestRoot " +
                folder_ + "/spool\nTempDir " + folder_ + "/spool\nCacheDir " + folder_ +
                "/cache\nStateDir " + folder_ + "/state\nErrorLog " + folder_ +
                "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " + folder_ +
                "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n");
  const std::string conf = folder_ + "/cupsd.conf";
  const std::string files = folder_ + "/cups-files.conf";
  pid_ = fork();
  if (pid_ == 0) {
    freopen("/dev/null", "w", stderr);
    // -f keeps cupsd in the foreground, so pid_ is cupsd itself and the destructor's SIGTERM
    // reaches it.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
    _exit(127);
  }
  // Polls up to 200 times, 25 ms apart, i.e. about 5 s, for cupsd to create its socket.
  for (int i = 0; i < 200 && !fs::exists(socket_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!fs::exists(socket_)) return "cupsd did not start (see " + folder_ + "/log/error_log)";
  // -E enables the queue, and the device URI "quillfile:" plus output() is what the backend strips
  // down to its output path.
  if (Run({"lpadmin", "-p", kQueue, "-E", "-v", "quillfile:" + output(), "-m", "raw"}, socket_) !=
      0) {
    return "lpadmin could not add the queue";
  }
  return {};
}

bool ScratchCups::WaitForJob(int timeout_ms) const {
  // With 30000 this makes 600 checks 50 ms apart, then one last check. A timeout of 0 or less
  // makes only that last check.
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (fs::exists(output())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fs::exists(output());
}

ScratchCups::~ScratchCups() {
  // pid_ stays -1 when Start returned before forking or fork failed, so no kill is sent then.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing out of the destructor.
    fs::remove_all(folder_, ignored);
  }
}

}  // namespace testing_support
