// The one print job the program runs at a time, and the printer a print dialog's choice
// stands for. Every window that prints (the record edit window, the reports) claims the job
// first, so a second print started while one is still being written is refused instead of
// interleaving pages.
#pragma once

#include <QPrinter>
#include <functional>
#include <memory>

#include "store/Dialogs.h"

namespace ui {

// Claims the program's print job for its lifetime. Made while another PrintJob holds the
// claim, it is busy() and claims nothing (its end leaves the other's claim alone).
class PrintJob {
 public:
  PrintJob();
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Another job was in progress when this one was made; print nothing.
  bool busy() const { return !owner_; }

  // Some PrintJob holds the claim.
  static bool InProgress();

 private:
  bool owner_;
};

// A printer for `choice`: a PDF writer to choice.pdf_file when that is set, otherwise the
// system printer of that name (the default printer when the name is empty), at the printer's
// own resolution. Its copy count stays 1: the program prints every copy itself.
std::unique_ptr<QPrinter> MakePrinter(const store::PrintChoice& choice);

// A print command of a window: refused with a message while another job prints; otherwise the
// print dialog, then `paint` on the chosen printer with the copies asked for, under the wait
// cursor, and a message naming the printer (or PDF file) when `paint` answers false. A
// cancelled dialog prints nothing.
void PrintWithDialog(store::Dialogs& dialogs,
                     const std::function<bool(QPrinter& printer, int copies)>& paint);

}  // namespace ui
