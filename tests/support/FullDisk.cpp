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

}  // namespace testing_support
