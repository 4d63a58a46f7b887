// Runs a long copy on a thread of its own while the window that started it keeps handling
// its events: it repaints, moves its progress bar and can be told to stop.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "backup/FileCopy.h"

namespace backup {

class BackgroundCopy {
 public:
  // Called on the calling thread a few times a second while the copy runs, and once at its
  // end, with the bytes copied and the source's size.
  using Shown = std::function<void(uint64_t done, uint64_t total)>;

  explicit BackgroundCopy(CopyIo& io = CopyIo::System()) : io_(io) {}

  // StagedCopy::Stage of `source` for `destination` on a worker thread; returns when it is
  // over, having run the calling thread's event loop meanwhile.
  CopyResult Stage(const QString& source, const QString& destination, const Shown& shown,
                   StagedCopy* staged);
  // From an event handler during Stage: the copy stops after the block it is on, and Stage
  // returns kCancelled.
  void Cancel() { cancel_ = true; }
  bool running() const { return running_; }

 private:
  CopyIo& io_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
};

}  // namespace backup
