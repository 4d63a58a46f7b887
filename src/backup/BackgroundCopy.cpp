/*
 * Runs StagedCopy::Stage on a worker thread while a local event loop runs on the caller's thread.
 * Progress passes through atomics that a 100 ms timer reads and hands to `shown`. The worker quits
 * the loop when the copy ends.
 */
#include "backup/BackgroundCopy.h"

#include <QEventLoop>
#include <QTimer>
#include <thread>

namespace backup {

CopyResult BackgroundCopy::Stage(const QString& source, const QString& destination,
                                 const Shown& shown, StagedCopy* staged) {
  cancel_ = false;
  running_ = true;
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> total{0};
  CopyResult result = CopyResult::kFailed;
  QEventLoop loop;
  std::thread worker([&] {
    result = StagedCopy::Stage(
        source, destination, io_,
        [&](uint64_t so_far, uint64_t size) {
          done = so_far;
          total = size;
          // Returning false asks the copy to stop; `cancel_` is set by Cancel from an event
          // handler during the loop.
          return !cancel_;
        },
        staged);
    // Queued, so it also ends a loop that has not started yet.
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  QTimer ticker;
  ticker.setInterval(100);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (shown) shown(done, total);
  });
  ticker.start();
  loop.exec();
  // The join must come before returning, because the worker's lambda refers to `loop`, `done`,
  // `total` and `result` on this stack.
  worker.join();
  running_ = false;
  // Reports the final counts, even when the copy ended before the first tick.
  if (shown) shown(done, total);
  return result;
}

}  // namespace backup
