/*
 * Exercises the report page engine: the TBaseReport drawing calls, a recorder that writes pages
 * into a stream, a player that prints a stream to a PDF printer, and a preview that shows a
 * stream. WireSampleReport attaches header, page and footer callbacks, and the same wiring drives
 * a direct image run, a recording and PDF output so their results can be compared. A run calls
 * OnBeforePrint, then header, page and footer for each page, then OnAfterPrint. The page
 * callback's return value decides whether another page follows. PDF files are checked through the
 * text output of the pdfinfo, pdffonts and PdfPages helpers.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtEndian>
#include <stdexcept>
#include <vector>

#include "reports/PageStream.h"
#include "reports/TCanvasReport.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "reports/TStreamPreview.h"
#include "reports/TStreamPrinter.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::PdfPages;
using testing_support::RunTool;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// Draws every page into an image of its own at `dpi`: the direct run the recorded stream's
// playback is compared with.
class ImageReport : public TCanvasReport {
 public:
  // Each page is drawn through RecordPage and played at EndPage onto its own white image, 850 by
  // 1100 pixels at 100 dpi.
  ImageReport(store::Dialogs& dialogs, double dpi) : TCanvasReport(dialogs), dpi_(dpi) {}
  std::vector<QImage> pages;

 protected:
  QSizeF JobPageInches() const override { return {8.5, 11}; }
  bool BeginJob() override {
    // Cleared at the start of each job so a second Run does not append to the first run's images.
    pages.clear();
    return true;
  }
  QPainter* BeginPage() override {
    pages.emplace_back(static_cast<int>(8.5 * dpi_), static_cast<int>(11 * dpi_),
                       QImage::Format_RGB32);
    // Filled white because a new QImage's pixels are uninitialized, and the playback comparison
    // reads every pixel.
    pages.back().fill(Qt::white);
    return RecordPage();
  }
  void EndPage() override {
    PlayPageOn(&pages.back(), dpi_, dpi_);
    StopPainting();
  }
  bool EndJob() override { return true; }
  void AbortJob() override { StopPainting(); }

 private:
  double dpi_;
};

// A recorder on letter paper whatever printers the machine has.
class LetterRecorder : public TPageRecorder {
 public:
  using TPageRecorder::TPageRecorder;

 protected:
  QSizeF JobPageInches() const override { return {8.5, 11}; }
};

// Pages of a report with what the engine draws: titles, ruled and shaded tabs in the three
// alignments, styled and coloured fonts, a footer on both sides.
void WireSampleReport(TBaseReport& report, int pages) {
  report.OnPrintHeader = [](TBaseReport& r) {
    r.SetSection(0.5, 1.25);
    r.ResetCursor();
    r.SelectFont(u"Arial"_s, 14);
    r.SetBold(true);
    r.WriteCentered(u"Coin Collection"_s, r.PageWidth() / 2);
    r.EndLine();
  };
  report.OnPrintPage = [pages](TBaseReport& r, int page) {
    // The page section starts at 1.25 inches, where the header's section ends, and stops 1.25
    // inches above the bottom edge.
    r.SetSection(1.25, r.PageHeight() - 1.25);
    r.SelectFont(u"Arial"_s, 10);
    r.ResetTabs();
    // Three tabs follow one another: 2.5 wide ruled on all sides, 2 wide ruled top and bottom, and
    // 2.5 wide ruled left and right. The fifth argument is the inner margin in hundredths of an
    // inch, as TabTextWidth shows.
    r.AddTab(TPrintJustify::pjLeft, blAll, kTabAfterPrevious, 2.5, 2);
    r.AddTab(TPrintJustify::pjCenter, blTop | blBottom, kTabAfterPrevious, 2, 2, 20);
    r.AddTab(TPrintJustify::pjRight, blLeft | blRight, kTabAfterPrevious, 2.5, 2);
    for (int line = 1; line <= 12; ++line) {
      r.SetItalic(line % 3 == 0);
      r.SetUnderline(line % 4 == 0);
      r.SetFontColor(line % 5 == 0 ? 0x000000FFu : 0);
      r.WriteText(u"\tCanada %1-%2\t1867\t%3.50"_s.arg(page).arg(line).arg(line * 7));
      r.EndLine();
    }
    r.SelectFont(u"Courier New"_s, 8);
    // Two WriteText calls without EndLine continue at the cursor, so the PDF shows them as one
    // line.
    r.WriteText(u"Plain text at the cursor, then more"_s);
    r.WriteText(u" on the same line"_s);
    r.EndLine();
    // True asks for another page, so the run makes exactly `pages` pages.
    return page < pages;
  };
  report.OnPrintFooter = [](TBaseReport& r) {
    r.SetSection(r.PageHeight() - 1, r.PageHeight() - 0.5);
    r.SelectFont(u"Times New Roman"_s, 10);
    r.WriteFooter(u"Page %1"_s.arg(r.PageNumber()), TPrintJustify::pjLeft);
    r.WriteFooter(u"12/13/2026"_s, TPrintJustify::pjRight);
  };
}

// A recorded stream of the sample report.
QByteArray RecordSample(int pages, store::Dialogs& dialogs) {
  // Opened ReadWrite for the recorder; the returned data holds everything written.
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  LetterRecorder recorder(dialogs);
  // Without a Stream, Run refuses with "StreamMode is smUser but Stream is nil", as
  // MisusesOfTheEngine shows.
  recorder.Stream = &buffer;
  WireSampleReport(recorder, pages);
  EXPECT_TRUE(recorder.Run());
  return buffer.data();
}

class PageEngineTest : public ::testing::Test {
 protected:
  // The index of the "PDF file" printer.
  static int PdfPrinter() { return static_cast<int>(TBaseReport::Printers().size()) - 1; }
  QString Pdf(const char* name) const { return InTemp(dir_, name); }
  static int PdfPageCount(const QString& pdf) {
    const QString info = RunTool(u"pdfinfo"_s, {pdf});
    const QRegularExpressionMatch match = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    // -1 when pdfinfo prints no Pages line, so a missing or unreadable file fails any count
    // comparison.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  TempDir dir_;
  ScriptedDialogs dialogs_;
};

TEST_F(PageEngineTest, ATenPointFontGivesSixthOfAnInchLinesAndRemainingLinesCountsToTheBottom) {
  LetterRecorder recorder(dialogs_);
  recorder.StreamMode = TStreamMode::smMemory;
  std::vector<int> remaining;
  recorder.OnPrintPage = [&](TBaseReport& r, int) {
    r.SelectFont(u"Arial"_s, 10);
    // Line height is 1.2 times the point size at 72 points an inch: 10 * 1.2 / 72 = 1/6, and 12 *
    // 1.2 / 72 = 0.2.
    EXPECT_DOUBLE_EQ(r.LineHeight(), 1.0 / 6);
    r.SelectFont(u"Arial"_s, 12);
    EXPECT_DOUBLE_EQ(r.LineHeight(), 0.2);
    r.SelectFont(u"Arial"_s, 10);
    r.SetSection(1, 2);
    r.ResetCursor();
    // Read before each EndLine in a one-inch section: 6 down to 1, then 0, and it stays 0 once the
    // cursor is past the bottom.
    for (int line = 0; line < 8; ++line) {
      remaining.push_back(r.RemainingLines());
      r.EndLine();
    }
    return false;
  };
  ASSERT_TRUE(recorder.Run());
  // Six lines fit in the inch; the last one ends exactly at the section bottom.
  EXPECT_EQ(remaining, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 0}));
}

// Cancel on page 3 still lets that page's footer and OnAfterPrint run, and Run returns true. The
// stream keeps the 3 pages made.
TEST_F(PageEngineTest, ARunCancelledOnPageThreeEndsAfterItsFooterAndStillCallsAfterPrint) {
  LetterRecorder recorder(dialogs_);
  recorder.StreamMode = TStreamMode::smMemory;
  QStringList events;
  QStringList statuses;
  // %p is the page number, each \r becomes a line break, and %0 and %1 are the two empty status
  // lines, giving "Printing Page 1\n\n".
  recorder.StatusFormat = u"Printing Page %p\r%0\r%1"_s;
  recorder.StatusText = {QString(), QString()};
  recorder.StatusLabel = [&](const QString& text) { statuses.append(text); };
  recorder.OnBeforePrint = [&](TBaseReport&) { events.append(u"before"_s); };
  recorder.OnPrintHeader = [&](TBaseReport& r) {
    events.append(u"header %1"_s.arg(r.PageNumber()));
  };
  recorder.OnPrintPage = [&](TBaseReport& r, int page) {
    events.append(u"page %1"_s.arg(page));
    if (page == 3) r.Cancel();
    return true;  // more pages would follow
  };
  recorder.OnPrintFooter = [&](TBaseReport& r) {
    events.append(u"footer %1"_s.arg(r.PageNumber()));
  };
  recorder.OnAfterPrint = [&](TBaseReport& r) {
    events.append(u"after"_s);
    EXPECT_TRUE(r.Cancelled());
  };
  ASSERT_TRUE(recorder.Run());
  EXPECT_TRUE(recorder.Cancelled());
  EXPECT_FALSE(recorder.Printing());
  EXPECT_EQ(events, QStringList({u"before"_s, u"header 1"_s, u"page 1"_s, u"footer 1"_s,
                                 u"header 2"_s, u"page 2"_s, u"footer 2"_s, u"header 3"_s,
                                 u"page 3"_s, u"footer 3"_s, u"after"_s}));
  EXPECT_EQ(statuses, QStringList({u"Printing Page 1\n\n"_s, u"Printing Page 2\n\n"_s,
                                   u"Printing Page 3\n\n"_s}));
  PageStreamReader reader;
  recorder.MemoryStream().seek(0);
  ASSERT_EQ(reader.Open(&recorder.MemoryStream()), QString());
  EXPECT_EQ(reader.page_count(), 3);

  // The next run starts afresh.
  events.clear();
  // Removed because its check that the run was cancelled would fail on this uncancelled run.
  recorder.OnAfterPrint = nullptr;
  recorder.OnPrintPage = [&](TBaseReport&, int page) { return page < 2; };
  ASSERT_TRUE(recorder.Run());
  EXPECT_FALSE(recorder.Cancelled());
}

// StatusString(7) gives 7 for both %p and %P. %9 lies past the two status lines and comes out
// empty. %f gives 1 and the last page shows as "?".
TEST_F(PageEngineTest, StatusTextReplacesItsPercentCodes) {
  struct Case {
    const char* what;
    QString format;
    QString expected;
  };
  const Case cases[] = {
      {"the page in either case", u"Page %p of %P"_s, u"Page 7 of 7"_s},
      {"status lines, a missing one empty", u"[%0|%1|%9]"_s, u"[first|second|]"_s},
      {"a percent sign", u"100%% done"_s, u"100% done"_s},
      {"a carriage return breaks the line", u"a\rb"_s, u"a\nb"_s},
      {"an unknown letter is shown as an error", u"%x and %Q"_s, u"<ERROR-%x> and <ERROR-%Q>"_s},
      {"the first and last page of the range", u"%f to %L, %r"_s, u"1 to ?, 1-?"_s},
      {"a percent sign at the end stays", u"50%"_s, u"50%"_s},
  };
  LetterRecorder report(dialogs_);
  report.StatusText = {u"first"_s, u"second"_s};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report.StatusFormat = c.format;
    EXPECT_EQ(report.StatusString(7), c.expected);
  }
}

// TabTextWidth is the width less the margin on both sides: 2 - 2 * 0.05 = 1.9, 1.5 - 2 * 0.02 =
// 1.46, and 1 - 0 = 1. Tabs count from 1, so index 0, index 4 and any index after ResetTabs give
// 0.
TEST_F(PageEngineTest, TabsFollowEachOtherFromTheLeftMarginAndGiveTheirTextWidth) {
  LetterRecorder report(dialogs_);
  report.MarginLeft = 0.75;
  report.AddTab(TPrintJustify::pjLeft, blNone, kTabAfterPrevious, 2, 5);
  report.AddTab(TPrintJustify::pjRight, blAll, kTabAfterPrevious, 1.5, 2);
  report.AddTab(TPrintJustify::pjCenter, blNone, 6, 1, 0);
  EXPECT_EQ(report.TabCount(), 3);
  EXPECT_DOUBLE_EQ(report.TabTextWidth(1), 1.9);
  EXPECT_DOUBLE_EQ(report.TabTextWidth(2), 1.46);
  EXPECT_DOUBLE_EQ(report.TabTextWidth(3), 1);
  EXPECT_EQ(report.TabTextWidth(4), 0);
  EXPECT_EQ(report.TabTextWidth(0), 0);
  report.ResetTabs();
  EXPECT_EQ(report.TabTextWidth(1), 0);
  // Text is measured in the current font: wider in a larger size, in proportion.
  report.SelectFont(u"Arial"_s, 10);
  const double ten = report.MeasureText(u"Canada 1867"_s);
  report.SelectFont(u"Arial"_s, 20);
  EXPECT_NEAR(report.MeasureText(u"Canada 1867"_s), 2 * ten, 0.01);
  EXPECT_GT(ten, 0.5);
  EXPECT_LT(ten, 1.0);
}

// The direct run and the recorded stream are both drawn at 100 dpi on white images of the same
// size and compared pixel for pixel.
TEST_F(PageEngineTest, ARecordedStreamPlaysBackTheSamePagesAsADirectRun) {
  constexpr double kDpi = 100;
  ImageReport direct(dialogs_, kDpi);
  WireSampleReport(direct, 3);
  ASSERT_TRUE(direct.Run());
  ASSERT_EQ(direct.pages.size(), 3u);

  QByteArray stream = RecordSample(3, dialogs_);
  QBuffer buffer(&stream);
  buffer.open(QIODevice::ReadOnly);
  PageStreamReader reader;
  ASSERT_EQ(reader.Open(&buffer), QString());
  ASSERT_EQ(reader.page_count(), 3);
  // The stream keeps LetterRecorder's 8.5 by 11 inch page.
  EXPECT_EQ(reader.page_inches(), QSizeF(8.5, 11));
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    QImage played(direct.pages[n - 1].size(), QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter painter(&played);
    // Playback gets antialiasing for shapes and text before the page is painted.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ASSERT_TRUE(reader.PaintPage(n, painter, kDpi, kDpi));
    painter.end();
    // Something was drawn, and it is the same.
    EXPECT_NE(played, QImage(played.size(), QImage::Format_RGB32));
    int differing = 0;
    for (int y = 0; y < played.height(); ++y) {
      for (int x = 0; x < played.width(); ++x) {
        if (played.pixel(x, y) != direct.pages[n - 1].pixel(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

// PdfPages returns each page's text as lines in page position order. The title comes first, then
// 12 tab rows whose columns are separated by white space, then the two WriteText pieces as one
// line, and last both footers on one line.
TEST_F(PageEngineTest, ThePdfPrinterWritesSearchableTextInTheOrderOfItsPositions) {
  TPagePrinter printer(dialogs_);
  ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
  EXPECT_EQ(printer.SelectedPrinterName(), u"PDF file"_s);
  printer.PdfFileName = Pdf("direct.pdf");
  WireSampleReport(printer, 2);
  ASSERT_TRUE(printer.Run());
  EXPECT_TRUE(dialogs_.shown().empty());

  const std::vector<QStringList> pages = PdfPages(Pdf("direct.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  const QStringList& first = pages[0];
  ASSERT_GE(first.size(), 15);
  EXPECT_EQ(first[0], u"Coin Collection"_s);
  const QRegularExpression row(u"^Canada 1-1\\s+1867\\s+7\\.50$"_s);
  EXPECT_TRUE(row.match(first[1]).hasMatch()) << first[1].toStdString();
  EXPECT_TRUE(QRegularExpression(u"^Canada 1-12\\s+1867\\s+84\\.50$"_s).match(first[12]).hasMatch())
      << first[12].toStdString();
  EXPECT_EQ(first[13], u"Plain text at the cursor, then more on the same line"_s);
  EXPECT_TRUE(QRegularExpression(u"^Page 1\\s+12/13/2026$"_s).match(first.back()).hasMatch())
      << first.back().toStdString();
  EXPECT_TRUE(QRegularExpression(u"^Page 2\\s+12/13/2026$"_s).match(pages[1].back()).hasMatch());

  // The fonts travel with the file.
  const QString fonts = RunTool(u"pdffonts"_s, {Pdf("direct.pdf")});
  // mid(2) skips pdffonts' two header lines; at least three font rows are needed, one for each of
  // the sample's Arial, Courier New and Times New Roman.
  const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_GE(rows.size(), 3);
  for (const QString& line : rows) {
    EXPECT_TRUE(line.contains(u" yes "_s)) << line.toStdString();
  }
}

// With no PdfFileName the printer asks for a file through the dialogs. The queued nullopt answers
// that request as cancelled, so the first Run returns false and only the second run writes a
// one-page PDF.
TEST_F(PageEngineTest, APdfPrinterWithoutAFileAsksForOneAndACancelPrintsNothing) {
  TPagePrinter printer(dialogs_);
  ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
  WireSampleReport(printer, 1);
  dialogs_.QueueFileName(std::nullopt);
  EXPECT_FALSE(printer.Run());
  dialogs_.QueueFileName(Pdf("asked.pdf"));
  EXPECT_TRUE(printer.Run());
  EXPECT_EQ(PdfPageCount(Pdf("asked.pdf")), 1);
  ASSERT_EQ(dialogs_.file_dialogs().size(), 2u);
  EXPECT_EQ(dialogs_.file_dialogs()[0].title, u"Save Report As a PDF File"_s);
  EXPECT_TRUE(dialogs_.shown().empty());
}

// The page callback throws on page 2. Run lets the exception through, yet neither the printer nor
// ui::PrintJob is left printing, so the next Run makes all 3 pages.
TEST_F(PageEngineTest, AnErrorInAnEventEndsTheJobAndLetsTheNextOneRun) {
  TPagePrinter printer(dialogs_);
  ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
  printer.PdfFileName = Pdf("failed.pdf");
  WireSampleReport(printer, 3);
  // The sample's page callback is kept, both to call it from the wrapper and to put it back
  // afterwards.
  const TBaseReport::PageEvent pages = printer.OnPrintPage;
  printer.OnPrintPage = [&](TBaseReport& r, int page) {
    if (page == 2) throw std::runtime_error("text file full");
    return pages(r, page);
  };
  EXPECT_THROW(printer.Run(), std::runtime_error);
  EXPECT_FALSE(printer.Printing());
  EXPECT_FALSE(ui::PrintJob::InProgress());

  printer.OnPrintPage = pages;
  printer.PdfFileName = Pdf("next.pdf");
  ASSERT_TRUE(printer.Run());
  EXPECT_EQ(PdfPageCount(Pdf("next.pdf")), 3);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(PageEngineTest, TheStreamPrinterPrintsAllPagesOrOnlyARange) {
  // One buffer over a five-page recording serves all three cases and the bad range after them.
  QByteArray stream = RecordSample(5, dialogs_);
  QBuffer buffer(&stream);
  buffer.open(QIODevice::ReadOnly);
  struct Case {
    const char* file;
    int first;
    int last;  // 0: all pages
    QStringList footers;
  };
  const Case cases[] = {
      {"all.pdf", 1, 0, {u"Page 1"_s, u"Page 2"_s, u"Page 3"_s, u"Page 4"_s, u"Page 5"_s}},
      {"range.pdf", 2, 4, {u"Page 2"_s, u"Page 3"_s, u"Page 4"_s}},
      {"single.pdf", 5, 5, {u"Page 5"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TStreamPrinter printer(dialogs_);
    printer.Stream = &buffer;
    ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
    printer.PdfFileName = Pdf(c.file);
    // last 0 means Print for all pages; otherwise PrintRange prints first to last, both included.
    ASSERT_TRUE(c.last == 0 ? printer.Print() : printer.PrintRange(c.first, c.last));
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(PdfPageCount(Pdf(c.file)), c.footers.size());
    // The recording's letter paper, whatever paper the PDF printer starts with.
    EXPECT_TRUE(RunTool(u"pdfinfo"_s, {Pdf(c.file)}).contains(u"Page size:       612 x 792"_s));
    const std::vector<QStringList> pages = PdfPages(Pdf(c.file));
    ASSERT_EQ(pages.size(), static_cast<size_t>(c.footers.size()));
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_TRUE(pages[p].back().startsWith(c.footers[p])) << pages[p].back().toStdString();
    }
  }
  TStreamPrinter printer(dialogs_);
  printer.Stream = &buffer;
  ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
  printer.PdfFileName = Pdf("bad.pdf");
  // Pages 5 and 6 are past the recording's 5 pages, so the whole range is refused and named in the
  // error.
  EXPECT_FALSE(printer.PrintRange(4, 6));
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::pair<QString, QString>>{
                                  {u"Error"_s, u"The report has no pages 4 to 6."_s}}));
}

// The recorder keeps the landscape orientation, with page inches wider than high. Printing its
// stream gives PDF pages whose width and height are each within 1 point of inches * 72.
TEST_F(PageEngineTest, ALandscapeRecordingKeepsItsPaperWhenPrinted) {
  TPageRecorder recorder(dialogs_);
  ASSERT_TRUE(recorder.SelectPrinter(PdfPrinter()));
  recorder.StreamMode = TStreamMode::smMemory;
  recorder.Orientation = TOrientation::poLandScape;
  WireSampleReport(recorder, 1);
  ASSERT_TRUE(recorder.Run());
  PageStreamReader reader;
  ASSERT_EQ(reader.Open(&recorder.MemoryStream()), QString());
  EXPECT_EQ(reader.orientation(), PageOrientation::kLandscape);
  EXPECT_GT(reader.page_inches().width(), reader.page_inches().height());

  TStreamPrinter printer(dialogs_);
  printer.Stream = &recorder.MemoryStream();
  ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
  printer.PdfFileName = Pdf("landscape.pdf");
  ASSERT_TRUE(printer.Print());
  const QRegularExpressionMatch size = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s)
                                           .match(RunTool(u"pdfinfo"_s, {Pdf("landscape.pdf")}));
  ASSERT_TRUE(size.hasMatch());
  EXPECT_NEAR(size.captured(1).toDouble(), reader.page_inches().width() * 72, 1);
  EXPECT_NEAR(size.captured(2).toDouble(), reader.page_inches().height() * 72, 1);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(PageEngineTest, ADamagedStreamIsRefusedWithTheEnginesMessages) {
  const QByteArray good = RecordSample(2, dialogs_);
  // Where the first page block starts and where its recording lies.
  constexpr int kFirstBlock = 36;
  // The first block is a one-byte code followed by a 4-byte little-endian length, so its recording
  // starts at 36 + 5 and the next block at 36 + 5 + length.
  const quint32 first_length = qFromLittleEndian<quint32>(good.constData() + kFirstBlock + 1);
  const int second_block = kFirstBlock + 5 + static_cast<int>(first_length);
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    QString message;  // the start of the message
  };
  const Case cases[] = {
      {"a block code the player does not know", [&](QByteArray& s) { s[second_block] = 'X'; },
       u"Unexpected code found in report file."_s},
      {"a page recording with a changed byte",
       [&](QByteArray& s) {
         // Flips the bits of one byte 40 bytes into the first page's recording.
         s[kFirstBlock + 5 + 40] = static_cast<char>(s[kFirstBlock + 5 + 40] ^ 0x5A);
       },
       u"Unexpected code found in report file."_s},
      {"a page that states a gigabyte unpacked: more than its packed bytes can give",
       [&](QByteArray& s) { qToBigEndian<quint32>(0x40000000, s.data() + kFirstBlock + 5); },
       u"Unexpected code found in report file."_s},
      {"no recorded report at all", [](QByteArray& s) { s = "%PDF-1.4 not a recording"; },
       u"Error initializing input stream: the data is not a recorded report."_s},
      {"a stream cut inside its second page", [&](QByteArray& s) { s.truncate(second_block + 20); },
       u"Error initializing input stream: the recorded report ends inside page 2."_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so each case must show exactly one error.
    dialogs_.ClearShown();
    QByteArray stream = good;
    c.damage(stream);
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    TStreamPrinter printer(dialogs_);
    printer.Stream = &buffer;
    ASSERT_TRUE(printer.SelectPrinter(PdfPrinter()));
    printer.PdfFileName = Pdf("damaged.pdf");
    EXPECT_FALSE(printer.Print());
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
    EXPECT_EQ(dialogs_.shown()[0].text, c.message);
  }
}

// Each misuse shows its error and refuses the call, in the order they are made. They are WriteText
// outside a run, Run without a stream, WriteText in OnBeforePrint before any page, a nested Run,
// and two printer indices outside the list.
TEST_F(PageEngineTest, MisusesOfTheEngineAreToldWithItsMessages) {
  using Texts = std::vector<std::pair<QString, QString>>;
  LetterRecorder recorder(dialogs_);
  // Drawing outside a run.
  recorder.WriteText(u"x"_s);
  // No stream to record into.
  EXPECT_FALSE(recorder.Run());
  // Drawing before a page exists, and a run started inside a run.
  recorder.StreamMode = TStreamMode::smMemory;
  recorder.OnBeforePrint = [](TBaseReport& r) { r.WriteText(u"too early"_s); };
  recorder.OnPrintPage = [](TBaseReport& r, int) {
    EXPECT_FALSE(r.Run());
    return false;
  };
  // The outer run still succeeds despite the two refused calls inside it.
  EXPECT_TRUE(recorder.Run());
  // A printer that is not in the list.
  EXPECT_FALSE(recorder.SelectPrinter(static_cast<int>(TBaseReport::Printers().size())));
  EXPECT_FALSE(recorder.SelectPrinter(-2));
  // Both refusals leave the printer index at -1.
  EXPECT_EQ(recorder.printer_index(), -1);
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s, u"Invalid method call.  PagePrinter is not printing."_s},
                   {u"Error"_s, u"StreamMode is smUser but Stream is nil"_s},
                   {u"Error"_s, u"Error!  Canvas not yet active."_s},
                   {u"Error"_s, u"Invalid method call.  PagePrinter already printing."_s},
                   {u"Error"_s, u"Invalid Printer"_s},
                   {u"Error"_s, u"Invalid Printer"_s}}));

  dialogs_.ClearShown();
  TStreamPrinter player(dialogs_);
  EXPECT_FALSE(player.Print());
  TStreamPreview preview(dialogs_);
  EXPECT_FALSE(preview.Start());
  // Shadows and monochrome exclude each other: each setter is refused while the other is in
  // effect. So monochrome stays off at shadow depth 3, turns on at depth 0, and then blocks the
  // later SetShadowDepth(3).
  preview.SetShadowDepth(3);
  preview.SetMonochrome(true);
  EXPECT_FALSE(preview.Monochrome());
  preview.SetShadowDepth(0);
  preview.SetMonochrome(true);
  preview.SetShadowDepth(3);
  EXPECT_TRUE(preview.Monochrome());
  EXPECT_EQ(preview.ShadowDepth(), 0);
  EXPECT_EQ(
      dialogs_.Texts(),
      (Texts{
          {u"Error"_s, u"StreamMode is smUser but Stream is nil"_s},
          {u"Error"_s, u"ScrollBox must be assigned for StreamPreview component"_s},
          {u"Error"_s,
           u"Monochrome not allowed while shadows are in effect.\nChange ShadowDepth to 0 first"_s},
          {u"Error"_s,
           u"Shadows not allowed while monochrome in effect.\nChange Monochrome to false first"_s}}));
}

TEST_F(PageEngineTest, ThePreviewShowsAPageAtATimeAndTellsOfPageAndZoomChanges) {
  QByteArray stream = RecordSample(3, dialogs_);
  QBuffer buffer(&stream);
  buffer.open(QIODevice::ReadOnly);
  QScrollArea area;
  area.resize(700, 500);
  area.show();
  TStreamPreview preview(dialogs_);
  preview.ScrollBox = &area;
  preview.Stream = &buffer;
  std::vector<int> page_changes;
  std::vector<double> zoom_changes;
  // OnPageChange fires for every page actually shown: Start gives 1, PrevPage on page 1 and the
  // third NextPage on page 3 add nothing, and GotoPage(1) gives 1 again.
  preview.OnPageChange = [&](TStreamPreview& p) { page_changes.push_back(p.CurrentPage()); };
  preview.OnZoomChange = [&](TStreamPreview& p) { zoom_changes.push_back(p.ZoomFactor()); };
  ASSERT_TRUE(preview.Start());
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_EQ(preview.Pages(), 3);
  preview.PrevPage();  // nothing before the first page
  preview.NextPage();
  preview.NextPage();
  preview.NextPage();  // nothing after the last
  preview.GotoPage(1);
  EXPECT_EQ(page_changes, (std::vector<int>{1, 2, 3, 1}));

  QWidget* pane = area.widget();
  ASSERT_NE(pane, nullptr);
  const int width_at_100 = pane->width();
  // Each zoom step is 10 from 100, with one OnZoomChange each: 110, 100, 90. At 90 the pane is
  // narrower than at 100.
  preview.ZoomIn();
  preview.ZoomOut();
  preview.ZoomOut();
  EXPECT_EQ(zoom_changes, (std::vector<double>{110, 100, 90}));
  EXPECT_LT(pane->width(), width_at_100);
  // Page-width zoom fits the viewport width within 30 pixels, and whole-page zoom fits the height
  // as well, so it is never the larger factor.
  preview.SetZoomFactor(preview.ZoomPageWidthFactor());
  EXPECT_LE(pane->width(), area.maximumViewportSize().width());
  EXPECT_GE(pane->width(), area.maximumViewportSize().width() - 30);
  preview.SetZoomFactor(preview.ZoomPageFactor());
  EXPECT_LE(pane->height(), area.maximumViewportSize().height());
  EXPECT_LE(preview.ZoomPageFactor(), preview.ZoomPageWidthFactor());

  // Monochrome shows no colour: the fifth line of the sample is red.
  preview.SetZoomFactor(100);
  preview.SetMonochrome(true);
  const QImage grey = pane->grab().toImage();
  bool coloured = false;
  // Every second pixel in each direction is read; any pixel whose red, green and blue differ
  // counts as colour.
  for (int y = 0; y < grey.height() && !coloured; y += 2) {
    for (int x = 0; x < grey.width(); x += 2) {
      const QColor c = grey.pixelColor(x, y);
      if (c.red() != c.green() || c.green() != c.blue()) {
        coloured = true;
        break;
      }
    }
  }
  EXPECT_FALSE(coloured);
  preview.SetMonochrome(false);
  const QImage colour = pane->grab().toImage();
  EXPECT_NE(colour, grey);
  preview.Finish();
  // Finish takes the page pane out of the scroll area.
  EXPECT_EQ(area.widget(), nullptr);
  EXPECT_TRUE(dialogs_.shown().empty());
}

}  // namespace
}  // namespace reports
