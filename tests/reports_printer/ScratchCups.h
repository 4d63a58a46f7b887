// A CUPS scheduler of the tests' own: a cupsd with its configuration, spool and state in a
// temporary folder, listening on a socket there, with one queue ("QuillTest") whose backend
// writes each job to a file. Point CUPS_SERVER at socket() before anything asks for the
// printers, and the program prints to a real queue through the system's print path.
//
// cupsd only runs as root (it changes to its own user for the backends): elsewhere, and where
// cupsd is not installed, Start fails and says why.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class ScratchCups {
 public:
  ScratchCups() = default;
  // Stops the scheduler (by its process id) and removes its folder.
  ~ScratchCups();
  ScratchCups(const ScratchCups&) = delete;
  ScratchCups& operator=(const ScratchCups&) = delete;

  // Starts the scheduler and adds the queue; an empty string, or why not.
  std::string Start();

  static constexpr const char* kQueue = "QuillTest";
  const std::string& socket() const { return socket_; }
  // Where the queue writes a finished job (the file appears whole, when the job is done).
  std::string output() const { return folder_ + "/out/job.prn"; }
  // Waits up to `timeout_ms` for a finished job in output(); true when one is there.
  bool WaitForJob(int timeout_ms) const;

 private:
  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
