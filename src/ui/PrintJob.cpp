#include "ui/PrintJob.h"

#include <atomic>

#include "ui/PdfOutput.h"

using namespace Qt::Literals::StringLiterals;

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

void PrintWithDialog(store::Dialogs& dialogs,
                     const std::function<bool(QPrinter& printer, int copies)>& paint) {
  const PrintJob job;
  if (job.busy()) {
    dialogs.ShowMessage(u"Error"_s, u"Other print job currently in progress."_s,
                        store::MessageIcon::kError);
    return;
  }
  const std::optional<store::PrintChoice> choice = dialogs.ChoosePrinter();
  if (!choice) return;
  store::WaitCursor wait(dialogs);
  std::optional<PdfOutput> pdf;
  store::PrintChoice target = *choice;
  if (!choice->pdf_file.isEmpty()) {
    pdf.emplace(choice->pdf_file);
    target.pdf_file = pdf->scratch_path();
  }
  bool printed = false;
  // Without a scratch file there is nothing to write a PDF into; Finish says why.
  if (!pdf || !pdf->scratch_path().isEmpty()) {
    const std::unique_ptr<QPrinter> printer = MakePrinter(target);
    printed = paint(*printer, choice->copies);
  }  // the printer lets go of a PDF file before it is checked
  if (pdf && (printed || pdf->scratch_path().isEmpty())) {
    if (const std::optional<QString> why = pdf->Finish()) {
      wait.End();
      dialogs.ShowMessage(u"Error"_s, pdf->NotSavedMessage(*why), store::MessageIcon::kError);
    }
  } else if (!printed) {
    wait.End();
    QString where = choice->pdf_file.isEmpty() ? choice->printer_name : choice->pdf_file;
    if (where.isEmpty()) where = u"the default printer"_s;
    dialogs.ShowMessage(u"Error"_s, u"Unable to print to %1."_s.arg(where),
                        store::MessageIcon::kError);
  }
}

}  // namespace ui
