// Runs a function in a forked copy of the test process: another program holding a table
// open, or one that is killed at an arbitrary instant. Parent and child talk through two
// pipes. The child leaves with _exit, so nothing of the test framework runs twice.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace testing_support {

// The child's ends of the pipes.
class ParentLink {
 public:
  ParentLink(int from_parent, int to_parent) : from_parent_(from_parent), to_parent_(to_parent) {}
  // A message of up to PIPE_BUF bytes arrives whole, even when the child dies right after.
  void Send(const void* data, size_t n);
  void Send(char byte) { Send(&byte, 1); }
  // Blocks for n bytes; false when the parent closed its end.
  bool Receive(void* out, size_t n);
  // Blocks for one byte from the parent.
  bool Wait() {
    char c;
    return Receive(&c, 1);
  }

 private:
  int from_parent_;
  int to_parent_;
};

class ChildProcess {
 public:
  // Forks; the child runs `body` and exits with the number it returns (99 when an exception
  // escapes it).
  explicit ChildProcess(std::function<int(ParentLink&)> body);
  // Kills a child that is still running, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  void Send(char byte);
  // Reads exactly n bytes, waiting at most timeout_ms; false on timeout or when the child
  // closed its end first.
  bool Receive(void* out, size_t n, int timeout_ms);
  // Whatever the child sends within `window` (less when it closes its end first).
  std::string ReceiveFor(std::chrono::microseconds window);
  // Reads what the child still has in the pipe, up to its end (the child must be gone).
  std::string ReceiveRest();

  void Kill();

  struct Status {
    bool exited = false;  // normal exit, with `code`
    int code = -1;
    int signal = 0;  // killed by this signal
    bool timed_out = false;
    std::string Describe() const;
  };
  // Waits for the child to end; kills it when it is still running after timeout_ms.
  Status Wait(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool reaped_ = false;
  Status status_;
};

}  // namespace testing_support
