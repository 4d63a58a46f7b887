// Plays a recorded page stream (PageStream.h) to the selected printer: every page, or a range
// of them, in one copy. The page size and orientation are the recording's.
#pragma once

#include <QIODevice>

#include "reports/PageStream.h"
#include "reports/TPagePrinter.h"

namespace reports {

class TStreamPrinter : public TPagePrinter {
 public:
  explicit TStreamPrinter(store::Dialogs& dialogs);
  ~TStreamPrinter() override;

  // The recording, supplied by the program: an open, readable, seekable device.
  QIODevice* Stream = nullptr;

  // Every page. False when nothing or not all was printed (the user was told why, unless the
  // PDF file dialog was cancelled).
  bool Print();
  // Pages first..last (1-based, within the recording).
  bool PrintRange(int first, int last);

 protected:
  QSizeF JobPageInches() const override;
  // The printer takes the recording's paper, whatever its own is set to.
  bool BeginJob() override;
  // Reads the stream's header and page list; false after telling the user why not.
  bool OpenStream();
  const PageStreamReader& reader() const { return reader_; }

 private:
  PageStreamReader reader_;
};

}  // namespace reports
