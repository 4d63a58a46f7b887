#include "ui/PrintJob.h"

#include <atomic>

namespace ui {

namespace {

// Printing happens on the window thread, but a flag that can be read from anywhere costs
// nothing and keeps the claim honest should a job ever be written from elsewhere.
std::atomic<bool> job_claimed{false};

}  // namespace

PrintJob::PrintJob() : owner_(!job_claimed.exchange(true)) {}

PrintJob::~PrintJob() {
  if (owner_) job_claimed.store(false);
}

bool PrintJob::InProgress() { return job_claimed.load(); }

std::unique_ptr<QPrinter> MakePrinter(const store::PrintChoice& choice) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!choice.pdf_file.isEmpty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(choice.pdf_file);
  } else if (!choice.printer_name.isEmpty()) {
    printer->setPrinterName(choice.printer_name);
  }
  printer->setCopyCount(1);
  return printer;
}

}  // namespace ui
