/*
 * Writes a run's pages into a page stream instead of printing them. BeginJob picks the target (its
 * own buffer for smMemory, Stream for smUser) and starts the PageStreamWriter. Each page is
 * painted into a QPicture and handed to the writer on EndPage, and EndJob finishes the stream.
 */
#include "reports/TPageRecorder.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

TPageRecorder::TPageRecorder(store::Dialogs& dialogs) : TBaseReport(dialogs) {}

TPageRecorder::~TPageRecorder() = default;

bool TPageRecorder::BeginJob() {
  if (StreamMode == TStreamMode::smMemory) {
    // Empties the buffer so that a second run does not add to the first run's pages.
    memory_.close();
    memory_.setData(QByteArray());
    memory_.open(QIODevice::ReadWrite);
    target_ = &memory_;
  } else {
    if (Stream == nullptr) {
      Tell(u"StreamMode is smUser but Stream is nil"_s);
      return false;
    }
    target_ = Stream;
  }
  write_failed_ = false;
  // The writer needs a writable device with random access, so sequential or read-only devices are
  // refused before anything is written.
  if (!target_->isWritable() || target_->isSequential() ||
      !writer_.Begin(target_, JobPageInches(),
                     Orientation == TOrientation::poLandScape ? PageOrientation::kLandscape
                                                              : PageOrientation::kPortrait)) {
    Tell(u"The report pages could not be recorded: the stream does not take them."_s);
    return false;
  }
  return true;
}

QPainter* TPageRecorder::BeginPage() {
  page_ = std::make_unique<QPicture>();
  if (!painter_.begin(page_.get())) return nullptr;
  // ScaleX and ScaleY are divided by 100 before they scale the painter.
  painter_.scale(ScaleX / 100, ScaleY / 100);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  return &painter_;
}

void TPageRecorder::EndPage() {
  painter_.end();
  // After a write fails, later pages are still painted but are not written; EndJob reports the
  // failure once.
  if (!write_failed_ && !writer_.AddPage(*page_)) write_failed_ = true;
  // Only the vector recording is kept, and only until it is in the stream.
  page_.reset();
}

bool TPageRecorder::EndJob() {
  if (write_failed_ || !writer_.Finish()) {
    Tell(u"The report pages could not be recorded: %1."_s.arg(target_->errorString()));
    return false;
  }
  return true;
}

void TPageRecorder::AbortJob() {
  // Does not finish the writer, so an aborted stream is left incomplete.
  if (painter_.isActive()) painter_.end();
  page_.reset();
}

}  // namespace reports
