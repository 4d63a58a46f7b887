/*
 * Drives one print job through the TCanvasReport hooks. BeginJob claims a print job, resolves the
 * selected printer (asking for a file when the PDF printer has no PdfFileName) and creates the
 * QPrinter. BeginPage records each page, and EndPage plays it onto the printer. EndJob or AbortJob
 * then release the printer, the PDF output and the job. After the first failure, failed_ stops
 * further printing, so the user is told only once.
 */
#include "reports/TPagePrinter.h"

#include <QDir>

namespace reports {

using namespace Qt::Literals::StringLiterals;

TPagePrinter::TPagePrinter(store::Dialogs& dialogs) : TCanvasReport(dialogs) {}

TPagePrinter::~TPagePrinter() = default;

bool TPagePrinter::BeginJob() {
  job_.emplace();
  // A job that is already busy is dropped at once, so no printer is created.
  if (job_->busy()) {
    job_.reset();
    Tell(u"Invalid method call.  Device already printing."_s);
    return false;
  }
  const QString name = SelectedPrinterName();
  QString pdf_file;
  if (name == QStringView(kPdfPrinterName)) {
    pdf_file = PdfFileName;
    if (pdf_file.isEmpty()) {
      const std::optional<QString> chosen = dialogs().SaveFileName(
          u"Save Report As a PDF File"_s, QDir::homePath(), u"PDF Files (*.PDF)"_s, u"PDF"_s, true);
      if (!chosen) {
        job_.reset();
        return false;
      }
      pdf_file = *chosen;
    }
  }
  if (!pdf_file.isEmpty()) {
    pdf_.emplace(pdf_file);
    // An empty scratch path means the PDF output could not start; Finish supplies the reason for
    // the message.
    if (pdf_->scratch_path().isEmpty()) {
      Tell(pdf_->NotSavedMessage(pdf_->Finish().value_or(QString())));
      pdf_.reset();
      job_.reset();
      return false;
    }
  }
  printer_ = MakeSelectedPrinter(pdf_ ? pdf_->scratch_path() : QString());
  if (!printer_) {
    pdf_.reset();
    job_.reset();
    return false;
  }
  where_ = pdf_file.isEmpty() ? name : pdf_file;
  printer_->setDocName(Title);
  first_page_ = true;
  failed_ = false;
  return true;
}

QPainter* TPagePrinter::BeginPage() {
  // newPage is called only between pages, never before the first page, and not at all once the job
  // has failed.
  if (!first_page_ && !failed_ && !printer_->newPage()) Fail();
  first_page_ = false;
  return RecordPage();
}

void TPagePrinter::EndPage() {
  // Plays the page at the printer's resolution on both axes.
  if (!failed_ && !PlayPageOn(printer_.get(), printer_->resolution(), printer_->resolution())) {
    Fail();
  }
}

void TPagePrinter::Fail() {
  failed_ = true;
  Tell(u"Unable to print to %1."_s.arg(where_));
}

bool TPagePrinter::EndJob() {
  const bool ended = StopPainting();
  // StopPainting's failure is reported only if nothing failed before, so there is a single
  // message.
  if (!ended && !failed_) Fail();
  // The printer lets go of the PDF file before it is checked and put in place.
  printer_.reset();
  if (pdf_ && !failed_) {
    if (const std::optional<QString> why = pdf_->Finish()) {
      failed_ = true;
      Tell(pdf_->NotSavedMessage(*why));
    }
  }
  pdf_.reset();
  job_.reset();
  return !failed_;
}

void TPagePrinter::AbortJob() {
  // Nothing is reported to the user; each part is released if it exists.
  if (printer_) printer_->abort();
  StopPainting();
  printer_.reset();
  pdf_.reset();
  job_.reset();
}

}  // namespace reports
