// The page output engine on a long report: a run of dense pages (60 lines of 3 ruled tabs
// each) recorded as a page stream in memory, then that stream played to the "PDF file"
// printer.
//
//   report_bench [--quick] [--pages N] [--reps N] [--keep]
//
//   record      pages recorded per second (the run with its events, into a memory stream),
//               and the stream's size per page;
//   to PDF      pages written to the PDF file per second (TStreamPrinter::Print);
//   memory      the peak resident size of the process, and its growth over what the process
//               held before the first run (the application, fonts).
// Each step runs --reps times (default 3) and the best run counts. Targets: at least 200
// pages/s recorded, at least 50 pages/s to PDF, peak memory under 200 MB for 2,000 pages.
// Other options of ./quill bench (--sizes, --data) are accepted and ignored.
//
// The exit status is 1 when a run fails, not when a figure misses its target.

#include <sys/resource.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "letter_recorder.h"
#include "quiet_dialogs.h"
#include "reports/TPageRecorder.h"
#include "reports/TStreamPrinter.h"
#include "store/Dialogs.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kLinesPerPage = 60;

double PeakMegabytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Records `pages` dense pages into `stream`; the seconds it took, or a negative number.
double Record(int pages, QBuffer* stream, store::Dialogs& dialogs) {
  stream->close();
  stream->setData(QByteArray());
  stream->open(QIODevice::ReadWrite);
  bench::LetterRecorder recorder(dialogs);
  recorder.Stream = stream;
  recorder.OnPrintHeader = [](reports::TBaseReport& r) {
    r.SetSection(0.5, 1.25);
    r.SelectFont(u"Arial"_s, 12);
    r.WriteCentered(u"Coin Collection"_s, r.PageWidth() / 2);
  };
  recorder.OnPrintPage = [pages](reports::TBaseReport& r, int page) {
    r.SetSection(1.25, r.PageHeight() - 1.0);
    r.SelectFont(u"Arial"_s, 8);
    r.ResetTabs();
    using reports::TPrintJustify;
    r.AddTab(TPrintJustify::pjLeft, reports::blAll, reports::kTabAfterPrevious, 3.5, 2);
    r.AddTab(TPrintJustify::pjLeft, reports::blAll, reports::kTabAfterPrevious, 1.5, 2);
    r.AddTab(TPrintJustify::pjRight, reports::blAll, reports::kTabAfterPrevious, 2.5, 2);
    for (int line = 0; line < kLinesPerPage; ++line) {
      r.WriteText(u"\tCanada %1, Victoria one cent piece\t%2\t%3.25"_s.arg(page)
                      .arg(1858 + line)
                      .arg(line * 13 + page));
      r.EndLine();
    }
    return page < pages;
  };
  recorder.OnPrintFooter = [](reports::TBaseReport& r) {
    r.SetSection(r.PageHeight() - 1.0, r.PageHeight() - 0.5);
    r.SelectFont(u"Arial"_s, 10);
    r.WriteFooter(u"Page %1"_s.arg(r.PageNumber()), reports::TPrintJustify::pjLeft);
    r.WriteFooter(u"12/13/2026"_s, reports::TPrintJustify::pjRight);
  };
  const auto start = bench::Clock::now();
  if (!recorder.Run()) return -1;
  return bench::Seconds(bench::Clock::now() - start);
}

double ToPdf(QBuffer* stream, const QString& pdf, store::Dialogs& dialogs) {
  reports::TStreamPrinter printer(dialogs);
  printer.Stream = stream;
  if (!printer.SelectPrinter(static_cast<int>(reports::TBaseReport::Printers().size()) - 1)) {
    return -1;
  }
  printer.PdfFileName = pdf;
  const auto start = bench::Clock::now();
  if (!printer.Print()) return -1;
  return bench::Seconds(bench::Clock::now() - start);
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: report_bench [--quick] [--pages N] [--reps N] [--keep]\n"
               "  --quick      200 pages (default 2,000)\n"
               "  --pages N    the report's length\n"
               "  --reps N     runs of each step; the best counts (default 3)\n"
               "  --keep       keep the PDF and the folder it is in\n");
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 2000;
  int reps = 3;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      pages = 200;
    } else if (a == "--keep") {
      keep = true;
    } else if ((a == "--pages" || a == "--reps" || a == "--sizes" || a == "--data") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (a == "--pages") pages = std::atoi(value.c_str());
      if (a == "--reps") reps = std::atoi(value.c_str());
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (pages < 1 || reps < 1) return Usage(stderr), 2;

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const auto folder = bench::MakeTempFolder("report_bench", "quill-report");
  if (!folder) return 1;
  const QString pdf = QString::fromStdString(*folder) + u"/report.pdf"_s;
  bench::StderrDialogs dialogs("report_bench");
  const double baseline = PeakMegabytes();

  double best_record = 1e300;
  double best_pdf = 1e300;
  qint64 stream_bytes = 0;
  QBuffer stream;
  for (int rep = 0; rep < reps; ++rep) {
    bench::Progress("recording " + std::to_string(pages) + " pages, run " +
                    std::to_string(rep + 1));
    const double seconds = Record(pages, &stream, dialogs);
    if (seconds < 0) return 1;
    best_record = std::min(best_record, seconds);
    stream_bytes = stream.size();
    bench::Progress("writing the PDF, run " + std::to_string(rep + 1));
    const double pdf_seconds = ToPdf(&stream, pdf, dialogs);
    if (pdf_seconds < 0) return 1;
    best_pdf = std::min(best_pdf, pdf_seconds);
  }
  const double peak = PeakMegabytes();
  const qint64 pdf_bytes = QFile(pdf).size();

  std::printf("report_bench: %d pages of %d lines x 3 tabs; %s; load %s\n", pages, kLinesPerPage,
              bench::CpuModel().c_str(), bench::LoadAverage().c_str());
  std::printf("  record   %8.0f pages/s   (target >= 200)   stream %s bytes, %s per page\n",
              pages / best_record, bench::WithCommas(stream_bytes).c_str(),
              bench::WithCommas(stream_bytes / pages).c_str());
  std::printf("  to PDF   %8.0f pages/s   (target >= 50)    PDF %s bytes\n", pages / best_pdf,
              bench::WithCommas(pdf_bytes).c_str());
  std::printf(
      "  memory   %8.1f MB peak   (target < 200)    %.1f MB over the %.1f MB before the "
      "first run\n",
      peak, peak - baseline, baseline);
  if (!keep) {
    QFile::remove(pdf);
    std::remove(folder->c_str());
  }
  return dialogs.messages == 0 ? 0 : 1;
}
