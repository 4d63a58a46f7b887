// Report generation on a large collection of generated coins: the simple list report into a
// text file, and the complete report (eight lines a coin, grouped by country) into a text file
// and into a recorded page stream, with the time the preview takes to show the first page of
// that recording.
//
//   generation_bench [--quick] [--coins N] [--reps N] [--keep]
//
//   simple list records per second of the simple list report written to its text file, and
//               pages per second of it printed to the "PDF file" printer;
//   text file   pages per second written to the text file (the run with its page geometry);
//   record      pages per second recorded for the preview;
//   preview     milliseconds from starting the preview to its first page on screen.
// Each step runs --reps times (default 3) and the best run counts. Targets: at least 50,000
// records/s and 30 PDF pages/s for the simple list, at least 200 pages/s to the text file, at least
// 100 pages/s recorded, the first page within 1,000 ms. Other options of ./quill bench (--sizes,
// --data) are accepted and ignored.
//
// The exit status is 1 when a run fails, not when a figure misses its target.

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "coin_data.h"
#include "dbase/Table.h"
#include "letter_recorder.h"
#include "quiet_dialogs.h"
#include "reports/ReportGenerator.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "reports/TStreamPreview.h"
#include "store/CollectionTable.h"
#include "store/Dialogs.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// A collection table of `count` generated coins (the date left blank).
bool MakeCollection(const QString& path, uint64_t count, store::Dialogs& dialogs) {
  if (!store::MakeNewDB(dialogs, path)) return false;
  const auto table = dbase::Table::Open(path.toStdString(), dbase::OpenAccess::kShared);
  bench::CoinGenerator coins(bench::kDefaultSeed);
  bench::CoinRecord record;
  table->BeginBulk();
  for (uint64_t i = 0; i < count; ++i) {
    coins.Next(&record);
    table->Insert();
    for (int f = 0; f < bench::kCoinFieldCount; ++f) {
      const bench::CoinColumn& column = bench::CoinColumns()[static_cast<size_t>(f)];
      if (column.kind == dbase::FieldKind::kDate || record[f].empty()) continue;
      if (column.kind == dbase::FieldKind::kCharacter) {
        table->SetText(f, record[f]);
      } else {
        table->SetNumber(f, std::atof(record[f].c_str()));
      }
    }
    table->Post();
  }
  table->EndBulk();
  return true;
}

// One run of `definition` over `table` in `mode`; the seconds and the pages, or -1 seconds.
std::pair<double, int> Generate(const reports::ReportDefinition& definition,
                                reports::OutputMode mode, const QString& text_file,
                                dbase::Table& table, QTemporaryFile* stream,
                                store::Dialogs& dialogs) {
  stream->resize(0);
  stream->seek(0);
  bench::LetterRecorder recorder(dialogs);
  recorder.Stream = stream;
  reports::ReportRunSetup setup;
  setup.mode = mode;
  setup.text_file_name = text_file;
  for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
  setup.sort_levels = {1, 0, 0, 0};
  setup.today = u"12/13/2026"_s;
  reports::ReportGenerator generator(definition, table, setup);
  generator.Attach(recorder);
  const auto start = bench::Clock::now();
  try {
    if (!recorder.Run()) return {-1, 0};
  } catch (const reports::ReportWriteError& error) {
    std::fprintf(stderr, "generation_bench: %s\n", error.what());
    return {-1, 0};
  }
  return {bench::Seconds(bench::Clock::now() - start), recorder.PageNumber()};
}

// One run of `definition` over `table` to the "PDF file" printer, written to `pdf`; the
// seconds and the pages, or -1 seconds.
std::pair<double, int> GeneratePdf(const reports::ReportDefinition& definition, const QString& pdf,
                                   dbase::Table& table, store::Dialogs& dialogs) {
  reports::TPagePrinter printer(dialogs);
  if (!printer.SelectPrinter(static_cast<int>(reports::TBaseReport::Printers().size()) - 1)) {
    return {-1, 0};
  }
  printer.PdfFileName = pdf;
  reports::ReportRunSetup setup;
  setup.mode = reports::OutputMode::kPrint;
  for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
  setup.sort_levels = {1, 0, 0, 0};
  setup.today = u"12/13/2026"_s;
  reports::ReportGenerator generator(definition, table, setup);
  generator.Attach(printer);
  const auto start = bench::Clock::now();
  if (!printer.Run()) return {-1, 0};
  return {bench::Seconds(bench::Clock::now() - start), printer.PageNumber()};
}

// Milliseconds from Start to the first page shown.
double OpenPreview(QTemporaryFile* stream, store::Dialogs& dialogs) {
  stream->seek(0);
  QScrollArea area;
  area.resize(800, 600);
  reports::TStreamPreview preview(dialogs);
  preview.Stream = stream;
  preview.ScrollBox = &area;
  const auto start = bench::Clock::now();
  if (!preview.Start()) return -1;
  QApplication::processEvents();
  const double ms = bench::Seconds(bench::Clock::now() - start) * 1000;
  preview.Finish();
  return ms;
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: generation_bench [--quick] [--coins N] [--reps N] [--keep]\n"
               "  --quick      2,000 coins (default 20,000)\n"
               "  --coins N    the collection's size\n"
               "  --reps N     runs of each step; the best counts (default 3)\n"
               "  --keep       keep the collection and the text file\n");
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t coins = 20000;
  int reps = 3;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      coins = 2000;
    } else if (a == "--keep") {
      keep = true;
    } else if ((a == "--coins" || a == "--reps" || a == "--sizes" || a == "--data") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (a == "--coins") coins = std::strtoull(value.c_str(), nullptr, 10);
      if (a == "--reps") reps = std::atoi(value.c_str());
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (coins < 1 || reps < 1) return Usage(stderr), 2;

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const auto folder = bench::MakeTempFolder("generation_bench", "quill-generation");
  if (!folder) return 1;
  const QString dir = QString::fromStdString(*folder);
  bench::StderrDialogs dialogs("generation_bench");
  bench::Progress("making " + bench::WithCommas(coins) + " coins");
  if (!MakeCollection(dir + u"/MASTER.DBF"_s, coins, dialogs)) return 1;
  const auto table =
      dbase::Table::Open((dir + u"/MASTER.DBF"_s).toStdString(), dbase::OpenAccess::kShared);

  const auto built_in = reports::BuiltInReportDefinitions();
  const reports::ReportDefinition& simple = built_in[0];
  const reports::ReportDefinition& complete = built_in[3];
  double best_text = 1e300, best_record = 1e300, best_open = 1e300, best_list = 1e300;
  double best_pdf = 1e300;
  int pages = 0, list_pages = 0;
  // A scratch file, as the report window records into.
  QTemporaryFile stream;
  if (!stream.open()) return 1;
  for (int rep = 0; rep < reps; ++rep) {
    bench::Progress("simple list to a text file, run " + std::to_string(rep + 1));
    const double list_seconds = Generate(simple, reports::OutputMode::kTextFile,
                                         dir + u"/LIST.TXT"_s, *table, &stream, dialogs)
                                    .first;
    if (list_seconds < 0) return 1;
    best_list = std::min(best_list, list_seconds);
    bench::Progress("simple list to a PDF file, run " + std::to_string(rep + 1));
    const auto [pdf_seconds, pdf_pages] =
        GeneratePdf(simple, dir + u"/LIST.PDF"_s, *table, dialogs);
    if (pdf_seconds < 0) return 1;
    best_pdf = std::min(best_pdf, pdf_seconds);
    list_pages = pdf_pages;
    bench::Progress("text file, run " + std::to_string(rep + 1));
    const auto [text_seconds, text_pages] = Generate(
        complete, reports::OutputMode::kTextFile, dir + u"/REPORT.TXT"_s, *table, &stream, dialogs);
    if (text_seconds < 0) return 1;
    best_text = std::min(best_text, text_seconds);
    bench::Progress("recording, run " + std::to_string(rep + 1));
    const auto [record_seconds, record_pages] =
        Generate(complete, reports::OutputMode::kPreview, QString(), *table, &stream, dialogs);
    if (record_seconds < 0) return 1;
    best_record = std::min(best_record, record_seconds);
    pages = record_pages;
    const double open_ms = OpenPreview(&stream, dialogs);
    if (open_ms < 0) return 1;
    best_open = std::min(best_open, open_ms);
  }

  std::printf(
      "generation_bench: %s coins; simple list %d pages, complete report %d pages; %s; load %s\n",
      bench::WithCommas(coins).c_str(), list_pages, pages, bench::CpuModel().c_str(),
      bench::LoadAverage().c_str());
  bench::PrintTable(
      {"step", "result", "target"},
      {{"simple list, text file",
        bench::Format("%.0f records/s", static_cast<double>(coins) / best_list), ">= 50000"},
       {"simple list, PDF file", bench::Format("%.0f pages/s", list_pages / best_pdf), ">= 30"},
       {"text file", bench::Format("%.0f pages/s", pages / best_text), ">= 200"},
       {"record", bench::Format("%.0f pages/s", pages / best_record), ">= 100"},
       {"preview", bench::Format("%.0f ms to page 1", best_open), "<= 1000"},
       {"peak memory", bench::Format("%.1f MB", bench::PeakResidentBytes() / 1e6),
        "flat as the report grows"}},
      {0});
  if (!keep) QDir(dir).removeRecursively();
  return 0;
}
