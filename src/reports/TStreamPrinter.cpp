/*
 * Prints a recorded page stream through TPagePrinter's job: OpenStream reads the stream's header
 * and page list, PrintRange checks the range and then drives Run with an OnPrintPage handler that
 * swaps in one recorded page per job page. BeginJob and JobPageInches make the printer use the
 * recording's paper size and orientation instead of its own settings.
 */
#include "reports/TStreamPrinter.h"

#include <QPageSize>
#include <QPainter>
#include <algorithm>

namespace reports {

using namespace Qt::Literals::StringLiterals;

TStreamPrinter::TStreamPrinter(store::Dialogs& dialogs) : TPagePrinter(dialogs) {}

TStreamPrinter::~TStreamPrinter() = default;

QSizeF TStreamPrinter::JobPageInches() const {
  // Before a stream is open there is no recording to measure, so the base printer's page size
  // answers.
  return reader_.is_open() ? reader_.page_inches() : TPagePrinter::JobPageInches();
}

bool TStreamPrinter::BeginJob() {
  if (!TPagePrinter::BeginJob()) return false;
  const QSizeF drawn = reader_.page_inches();
  // The paper is always given short side first, with orientation set separately: a recording drawn
  // 11 by 8.5 inches becomes paper 8.5 by 11, landscape.
  const QSizeF paper(std::min(drawn.width(), drawn.height()),
                     std::max(drawn.width(), drawn.height()));
  printer()->setPageSize(QPageSize(paper, QPageSize::Inch));
  printer()->setPageOrientation(reader_.orientation() == PageOrientation::kLandscape
                                    ? QPageLayout::Landscape
                                    : QPageLayout::Portrait);
  return true;
}

bool TStreamPrinter::OpenStream() {
  if (Stream == nullptr) {
    Tell(u"StreamMode is smUser but Stream is nil"_s);
    return false;
  }
  const QString error = reader_.Open(Stream);
  if (!error.isEmpty()) {
    Tell(error);
    return false;
  }
  return true;
}

bool TStreamPrinter::Print() {
  if (!OpenStream()) return false;
  // PrintRange opens the stream again; this first open only supplies the page count that makes the
  // range cover every page.
  return PrintRange(1, reader_.page_count());
}

bool TStreamPrinter::PrintRange(int first, int last) {
  if (Printing()) {
    Tell(u"Invalid method call.  Device already printing."_s);
    return false;
  }
  if (!OpenStream()) return false;
  // Example: a 5-page recording accepts 2..5 but refuses 0..3, 4..2 and 3..6.
  if (first < 1 || last < first || last > reader_.page_count()) {
    Tell(u"The report has no pages %1 to %2."_s.arg(first).arg(last));
    return false;
  }
  Orientation = reader_.orientation() == PageOrientation::kLandscape ? TOrientation::poLandScape
                                                                     : TOrientation::poPortrait;
  SetStatusRange(first, last);
  bool damaged = false;
  // Only OnPrintPage may draw; any header, footer or other handler left from earlier use would add
  // to the recorded pages.
  OnBeforePrint = nullptr;
  OnPrintHeader = nullptr;
  OnPrintFooter = nullptr;
  OnAfterPrint = nullptr;
  OnPrintPage = [&](TBaseReport&, int page) {
    // `page` counts from 1 within this job, so with first = 3 job page 2 plays recorded page 4;
    // returning false after page `last` ends the job.
    const int n = first + page - 1;
    std::optional<QPicture> recording = reader_.Page(n);
    if (!recording || !reader_.PageIsSound(n)) {
      damaged = true;
      // A missing or unsound page stops the job; the user is told once, after Run has returned.
      return false;
    }
    ReplacePage(std::move(*recording));
    return n < last;
  };
  const bool ok = Run();
  // The handler captures locals by reference, so it must not outlive this call.
  OnPrintPage = nullptr;
  if (damaged) Tell(QString::fromUtf16(kUnexpectedCodeMessage));
  return ok && !damaged;
}

}  // namespace reports
