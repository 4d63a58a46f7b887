// The printer output: a run's pages printed on the selected printer, or written to a PDF file
// by the "PDF file" printer (real text with its fonts embedded, so it can be searched).
#pragma once

#include <QPrinter>
#include <memory>
#include <optional>

#include "reports/TCanvasReport.h"
#include "ui/PdfOutput.h"
#include "ui/PrintJob.h"

namespace reports {

class TPagePrinter : public TCanvasReport {
 public:
  explicit TPagePrinter(store::Dialogs& dialogs);
  ~TPagePrinter() override;

  // The file the "PDF file" printer writes; when empty, the run asks for one first.
  QString PdfFileName;

 protected:
  bool BeginJob() override;
  QPainter* BeginPage() override;
  void EndPage() override;
  bool EndJob() override;
  void AbortJob() override;

  // Tells the user the printer failed; the rest of the job is drawn but not printed.
  void Fail();

  // The printer the job prints on (valid during a run).
  QPrinter* printer() const { return printer_.get(); }

 private:
  // Valid during a run.
  std::optional<ui::PrintJob> job_;
  std::unique_ptr<QPrinter> printer_;
  std::optional<ui::PdfOutput> pdf_;  // with the "PDF file" printer
  QString where_;                     // the printer's name or the PDF file, for messages
  bool first_page_ = true;
  bool failed_ = false;  // a page could not be printed; told once
};

}  // namespace reports
