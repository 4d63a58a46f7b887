#include "support/FullDisk.h"

#include <sys/resource.h>

#include <csignal>
#include <utility>

namespace testing_support {

std::function<int(ParentLink&)> OnFullDisk(long limit, std::function<int(ParentLink&)> body) {
  return [limit, body = std::move(body)](ParentLink& parent) {
    // Without this the first write past the limit would kill the child instead of failing.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 98;
    return body(parent);
  };
}

FullDiskHere::FullDiskHere() : handler_before_(std::signal(SIGXFSZ, SIG_IGN)) {
  if (getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
  // Only the soft limit: the hard one stays, so the old limit can be put back.
  const rlimit none{0, before_.rlim_max};
  ok_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
}

FullDiskHere::~FullDiskHere() {
  if (ok_) setrlimit(RLIMIT_FSIZE, &before_);
  std::signal(SIGXFSZ, handler_before_);
}

}  // namespace testing_support
