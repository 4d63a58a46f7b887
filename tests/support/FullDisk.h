// A full disk for one process, without root or a special file system: a forked child whose
// files cannot grow past a size limit, so every write beyond it fails (EFBIG) as it would on
// a disk with no room left, while the rest of the machine carries on.
#pragma once

#include <sys/resource.h>

#include <functional>

#include "support/ChildProcess.h"

namespace testing_support {

// `body` for a ChildProcess, run after the child's files were limited to `limit` bytes:
//   ChildProcess child(OnFullDisk(0, [&](ParentLink& parent) { ...; return 0; }));
std::function<int(ParentLink&)> OnFullDisk(long limit, std::function<int(ParentLink&)> body);

// The same full disk for this process while it lives, for work that cannot run in a forked
// child: drawing, whose worker threads the child would not have and would wait for forever.
// Nothing else may write files meanwhile.
class FullDiskHere {
 public:
  FullDiskHere();
  ~FullDiskHere();
  FullDiskHere(const FullDiskHere&) = delete;
  FullDiskHere& operator=(const FullDiskHere&) = delete;

  // False when the limit could not be set: the test cannot run.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  rlimit before_{};
  void (*handler_before_)(int) = nullptr;
};

}  // namespace testing_support
