// A full disk for one process, without root or a special file system: a forked child whose
// files cannot grow past a size limit, so every write beyond it fails (EFBIG) as it would on
// a disk with no room left, while the rest of the machine carries on.
#pragma once

#include <functional>

#include "support/ChildProcess.h"

namespace testing_support {

// `body` for a ChildProcess, run after the child's files were limited to `limit` bytes:
//   ChildProcess child(OnFullDisk(0, [&](ParentLink& parent) { ...; return 0; }));
std::function<int(ParentLink&)> OnFullDisk(long limit, std::function<int(ParentLink&)> body);

}  // namespace testing_support
