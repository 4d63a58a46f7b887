/*
 * Runs a test body in a forked child that is joined to the parent by two pipes. The child gets a
 * ParentLink over its pipe ends. The parent keeps the other ends to send single bytes, and to read
 * replies before a deadline, for a fixed time window, or until end of file. Wait reaps the child
 * and kills it if its time runs out. The destructor kills and reaps any child not yet waited for,
 * then closes the parent's ends. A process-wide list of those ends lets each new child close the
 * pipes of the children made before it.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {
namespace {

// The parent's ends of every live child's pipes. A new child closes them all: otherwise it
// would keep an older child's pipes open, and that child would never see its parent hang up.
std::vector<int>& ParentEnds() {
  // A function-local static, so the list exists before its first use and is shared by every
  // ChildProcess in the process.
  static std::vector<int> fds;
  return fds;
}

// Removes fd from the shared list before closing it, so a later child never closes some other file
// that reuses the number. Setting it to -1 makes a second call do nothing.
void CloseParentEnd(int& fd) {
  if (fd < 0) return;
  auto& fds = ParentEnds();
  fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
  ::close(fd);
  fd = -1;
}

// Loops because write may take only part of the buffer. It retries when a signal interrupts and
// returns false on any other error, such as a closed pipe.
bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

void ParentLink::Send(const void* data, size_t n) {
  // A parent that went away has nothing more to learn; the child carries on until killed.
  WriteAll(to_parent_, data, n);
}

// Blocks until all n bytes arrive. Returns false at end of file, when the parent closed its end or
// exited, or on an error, which may leave out partly filled.
bool ParentLink::Receive(void* out, size_t n) {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t got = ::read(from_parent_, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

ChildProcess::ChildProcess(std::function<int(ParentLink&)> body) {
  // down carries data from parent to child, and up from child to parent. Index 0 is each pipe's
  // read end.
  int down[2], up[2];
  if (::pipe(down) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(up) != 0) {
    ::close(down[0]);
    ::close(down[1]);
    throw std::runtime_error("pipe failed");
  }
  std::fflush(nullptr);  // or buffered output would be written twice
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A child left behind by a test that died would otherwise run on, holding its locks.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd : ParentEnds()) ::close(fd);
    ::close(down[1]);
    ::close(up[0]);
    // 99 is the exit code when the body throws, so Wait reports a failure code the body itself
    // never returned.
    int code = 99;
    try {
      ParentLink link(down[0], up[1]);
      code = body(link);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
    } catch (...) {
    }
    // _exit skips the stdio flush, the atexit handlers and the static destructors copied from the
    // parent, so the body's output is flushed by hand first.
    std::fflush(nullptr);
    ::_exit(code);
  }
  ::close(down[0]);
  ::close(up[1]);
  to_child_ = down[1];
  from_child_ = up[0];
  // Registered so that children forked later close these ends.
  ParentEnds().push_back(to_child_);
  ParentEnds().push_back(from_child_);
}

ChildProcess::~ChildProcess() {
  // Kill then Wait bounds the destructor to about ten seconds even for a child that never reads
  // its pipe.
  if (!reaped_) {
    Kill();
    Wait(10000);
  }
  CloseParentEnd(to_child_);
  CloseParentEnd(from_child_);
}

void ChildProcess::Send(char byte) {
  // Writing to a child that died must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  if (to_child_ >= 0) WriteAll(to_child_, &byte, 1);
}

// Reads exactly n bytes within timeout_ms overall, not per read. Each poll waits only for what is
// left, for example 200 ms of a 500 ms limit after 300 ms have passed. Returns false on timeout,
// end of file or error.
bool ChildProcess::Receive(void* out, size_t n, int timeout_ms) {
  auto* p = static_cast<char*>(out);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (n > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{from_child_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::read(from_child_, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Collects whatever arrives until the window ends, the child closes its end, or an error occurs.
// ppoll takes a nanosecond timespec, so a window of, say, 1500 µs is not rounded to whole
// milliseconds as poll would do.
std::string ChildProcess::ReceiveFor(std::chrono::microseconds window) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + window;
  char buffer[4096];
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // Splits the nanoseconds left into seconds and the remainder, for example 1,250,000,000 ns
    // gives {1, 250000000}.
    const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd pfd{from_child_, POLLIN, 0};
    const int ready = ::ppoll(&pfd, 1, &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = ::read(from_child_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

// Blocking reads with no timeout, until end of file. That comes only when every write end of the
// pipe is closed, normally when the child exits.
std::string ChildProcess::ReceiveRest() {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(from_child_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

void ChildProcess::Kill() {
  // Does nothing once the child is reaped, so a pid the system has since reused is never
  // signalled.
  if (!reaped_ && pid_ > 0) ::kill(pid_, SIGKILL);
}

// Checks waitpid without blocking every millisecond until the child ends or the deadline passes.
// At the deadline it sets timed_out, kills the child and waits blocking, so the child is still
// reaped. Later calls return the stored status.
ChildProcess::Status ChildProcess::Wait(int timeout_ms) {
  if (reaped_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int raw = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) break;
    // Any waitpid failure other than an interruption returns the status as it stands, without
    // marking the child reaped.
    if (r < 0 && errno != EINTR) return status_;
    if (std::chrono::steady_clock::now() >= deadline) {
      status_.timed_out = true;
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reaped_ = true;
  if (WIFEXITED(raw)) {
    status_.exited = true;
    status_.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status_.signal = WTERMSIG(raw);
  }
  return status_;
}

std::string ChildProcess::Status::Describe() const {
  // timed_out is checked first because a child killed at the deadline also ends by a signal.
  if (timed_out) return "the child did not finish in time";
  if (exited) return "the child exited with " + std::to_string(code);
  return "the child died of signal " + std::to_string(signal);
}

}  // namespace testing_support
