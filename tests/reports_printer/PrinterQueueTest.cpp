// Printing to a real CUPS queue: a scheduler of the test's own (ScratchCups.h) takes the job
// from Qt's print path as it takes any application's, and its backend keeps the document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "ScratchCups.h"
#include "reports/ReportGenerator.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "reports/TStreamPrinter.h"
#include "store/CollectionTable.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// Set by main to the scheduler that lives on main's stack for the whole run; the tests dereference
// it only after seeing scheduler_trouble empty.
testing_support::ScratchCups* scheduler = nullptr;
// Empty when Start succeeded, otherwise Start's reason, which each test gives as its skip message.
std::string scheduler_trouble;

// What a reader sees of the lines, blanks aside; the dash lines of the text file's group
// captions are rules on paper.
QString Ink(const QStringList& lines) {
  // Collects every non-space character of every line, so line breaks, indentation and column
  // padding can differ between the PDF text and the text file. For example, {"Austria    2", "
  // ---- "} gives "Austria2".
  QString ink;
  for (const QString& line : lines) {
    // A line that is only dashes once trimmed (" ---- " trims to "----": 4 dashes out of 4
    // characters) is dropped whole. A blank line also passes this test, but it adds no ink anyway.
    if (!line.isEmpty() && line.trimmed().count(u'-') == line.trimmed().size()) continue;
    for (const QChar c : line) {
      if (!c.isSpace()) ink += c;
    }
  }
  return ink;
}

TEST(PrinterQueueTest, AReportPrintedToACupsQueueHoldsTheLinesOfItsTextFile) {
  if (!scheduler_trouble.empty()) GTEST_SKIP() << scheduler_trouble;
  testing_support::TempDir dir;
  const QString master = testing_support::InTemp(dir, "MASTER.DBF");
  ScriptedDialogs dialogs;
  ASSERT_TRUE(store::MakeNewDB(dialogs, master));
  const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
  // Two rows share "Austria", so the report sorted on field 1 has more than one row under one
  // value.
  for (const char* country : {"Austria", "Austria", "Belgium"}) {
    table->Insert();
    table->SetText("Country", country);
    table->SetText("Year", "1950");
    table->SetText("Quantity", "2");
    table->SetText("MarketValu", "1.25");
    table->Post();
  }
  // The simple list with cells wide enough for every column title in the printer's font too.
  reports::ReportDefinition simple = reports::BuiltInReportDefinitions()[0];
  const std::pair<int, int> cells[] = {{1, 20}, {3, 8}, {13, 10}, {7, 15}};
  for (size_t i = 0; i < std::size(cells); ++i) {
    reports::ReportItem& item = simple.Lines[0][i];
    // Name and FieldNo come from the same field number, so the item's title and its data agree.
    item.Name = store::FieldName(cells[i].first);
    item.FieldNo = static_cast<uint8_t>(cells[i].first);
    item.Width = static_cast<int16_t>(cells[i].second);
  }
  simple.Lines[0][4].Width = 0;
  reports::ReportRunSetup setup;
  // Field titles are indexed from 1 up to and including kFieldCount.
  for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
  setup.sort_levels = {1, 0, 0, 0};
  // A fixed date, so the text-file run and the print run render the same header.
  setup.today = u"12/13/2026"_s;

  // The first run writes the text file that the printed page is checked against.
  setup.mode = reports::OutputMode::kTextFile;
  setup.text_file_name = testing_support::InTemp(dir, "REPORT.TXT");
  {
    reports::TPageRecorder recorder(dialogs);
    recorder.StreamMode = reports::TStreamMode::smMemory;
    reports::ReportGenerator generator(simple, *table, setup);
    generator.Attach(recorder);
    ASSERT_TRUE(recorder.Run());
  }
  // The file is read as UTF-8 and split on CRLF at the comparison below.
  const QString text = QString::fromUtf8(testing_support::ReadBytes(setup.text_file_name));

  const QStringList printers = reports::TBaseReport::Printers();
  // indexOf gives -1 when the queue is not listed; the assertion then prints every printer name.
  // SelectPrinter takes this index, not the name.
  const int queue = static_cast<int>(printers.indexOf(QString::fromLatin1(scheduler->kQueue)));
  ASSERT_GE(queue, 0) << printers.join(u", "_s).toStdString();
  reports::TPagePrinter printer(dialogs);
  ASSERT_TRUE(printer.SelectPrinter(queue));
  // The second run uses the same definition, table and setup; only the mode changes.
  setup.mode = reports::OutputMode::kPrint;
  reports::ReportGenerator generator(simple, *table, setup);
  generator.Attach(printer);
  ASSERT_TRUE(printer.Run());
  // The backend renames the job into place, so once the file exists it holds the whole job. The
  // wait is at most 30 s.
  ASSERT_TRUE(scheduler->WaitForJob(30000)) << "no job reached the queue";
  const QString job = QString::fromStdString(scheduler->output());
  // The queue is raw, so the file holds what Qt's print path sent, read here as PDF pages of text
  // lines.
  const std::vector<QStringList> pages = testing_support::PdfPages(job);
  // Three records fit on one page.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Ink(pages[0]), Ink(text.split(u"\r\n"_s))) << pages[0].join(u'\n').toStdString();
  // Neither run showed a dialog.
  EXPECT_TRUE(dialogs.Texts().empty());
}

// A recording of three pages or more played to the queue: all of it gives as many pages there,
// a range 2-3 gives two; the printer list offers the queue and, last, "PDF file".
TEST(PrinterQueueTest, ARecordedReportPrintsWholeOrAsARangeToTheQueue) {
  if (!scheduler_trouble.empty()) GTEST_SKIP() << scheduler_trouble;
  testing_support::TempDir dir;
  const QString master = testing_support::InTemp(dir, "MASTER.DBF");
  ScriptedDialogs dialogs;
  ASSERT_TRUE(store::MakeNewDB(dialogs, master));
  const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
  for (int i = 0; i < 150; ++i) {
    table->Insert();
    table->SetText("Country", "Country " + std::to_string(i));
    table->Post();
  }
  reports::ReportRunSetup setup;
  for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
  setup.mode = reports::OutputMode::kPreview;
  setup.today = u"12/13/2026"_s;
  QBuffer stream;
  // ReadWrite lets the recorder write the buffer and the printers read it back.
  stream.open(QIODevice::ReadWrite);
  int recorded = 0;
  {
    reports::TPageRecorder recorder(dialogs);
    // With smUser the recorder writes to the caller's Stream instead of a stream of its own.
    recorder.StreamMode = reports::TStreamMode::smUser;
    recorder.Stream = &stream;
    const reports::ReportDefinition simple = reports::BuiltInReportDefinitions()[0];
    reports::ReportGenerator generator(simple, *table, setup);
    generator.Attach(recorder);
    ASSERT_TRUE(recorder.Run());
    // After Run, PageNumber is the number of the last recorded page, i.e. the page count.
    recorded = recorder.PageNumber();
  }
  ASSERT_GE(recorded, 3);

  const QStringList printers = reports::TBaseReport::Printers();
  const int queue = static_cast<int>(printers.indexOf(QString::fromLatin1(scheduler->kQueue)));
  ASSERT_GE(queue, 0) << printers.join(u", "_s).toStdString();
  EXPECT_EQ(printers.back(), u"PDF file"_s);

  struct Case {
    int first, last;  // 0, 0: every page
    int pages;
  };
  // The first case plays the whole recording and expects every recorded page; the second plays
  // pages 2 to 3 and expects 2.
  for (const Case& c : {Case{0, 0, recorded}, Case{2, 3, 2}}) {
    SCOPED_TRACE(c.first);
    // Removing the previous job's file makes WaitForJob wait for this job, not find the last one.
    QFile::remove(QString::fromStdString(scheduler->output()));
    reports::TStreamPrinter printer(dialogs);
    ASSERT_TRUE(printer.SelectPrinter(queue));
    // Each play reads the buffer to its end, so each case rewinds it first.
    stream.seek(0);
    printer.Stream = &stream;
    ASSERT_TRUE(c.first == 0 ? printer.Print() : printer.PrintRange(c.first, c.last));
    ASSERT_TRUE(scheduler->WaitForJob(30000)) << "no job reached the queue";
    EXPECT_EQ(testing_support::PdfPages(QString::fromStdString(scheduler->output())).size(),
              static_cast<size_t>(c.pages));
  }
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests runs no test, so no scheduler is started.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QTemporaryDir config;
  // Configuration read from XDG_CONFIG_HOME goes to an empty temporary folder, which is removed
  // when config goes out of scope at the end of main.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  // cups outlives RUN_ALL_TESTS; its destructor stops the scheduler after the last test.
  testing_support::ScratchCups cups;
  scheduler = &cups;
  scheduler_trouble = cups.Start();
  // Before anything asks for the printers: the CUPS library reads it once.
  if (scheduler_trouble.empty()) qputenv("CUPS_SERVER", QByteArray::fromStdString(cups.socket()));
  // The offscreen platform, unless the caller chose one, lets the tests run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication is created only after every environment variable above is set.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
