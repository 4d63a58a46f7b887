// The recording output: a run's pages written into a page stream (PageStream.h) instead of
// being printed, for the preview and for printing later.
#pragma once

#include <QBuffer>
#include <QPainter>
#include <QPicture>
#include <memory>

#include "reports/PageStream.h"
#include "reports/TBaseReport.h"

namespace reports {

// smMemory: the recorder keeps its own memory stream (MemoryStream()); smUser: the program
// supplies Stream, an open, writable, seekable device.
enum class TStreamMode { smMemory, smUser };

class TPageRecorder : public TBaseReport {
 public:
  explicit TPageRecorder(store::Dialogs& dialogs);
  ~TPageRecorder() override;

  TStreamMode StreamMode = TStreamMode::smUser;
  QIODevice* Stream = nullptr;

  // The stream of smMemory.
  QBuffer& MemoryStream() { return memory_; }

 protected:
  bool BeginJob() override;
  QPainter* BeginPage() override;
  void EndPage() override;
  bool EndJob() override;
  void AbortJob() override;

 private:
  // Valid during a run.
  QIODevice* target_ = nullptr;
  PageStreamWriter writer_;
  bool write_failed_ = false;
  std::unique_ptr<QPicture> page_;
  QPainter painter_;

  QBuffer memory_;
};

}  // namespace reports
