/*
 * Tests the printout of one record. RecordPrintLines turns field titles and texts into "title:
 * value" lines, and PrintRecord asks the dialogs for a printer and prints those lines to a PDF.
 * The PDF is read back with pdfinfo and pdftotext, so the page count, document title, text and
 * line positions are checked as actually printed. Further tests cover refusing while another
 * PrintJob exists, a cancelled print dialog, and a file that cannot be written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <cmath>

#include "edit/RecordPrintout.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "ui/PrintJob.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::PdfPages;
using testing_support::RunTool;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// Field numbers count from 1 and index the array from 0.
FieldTexts DefaultTitles() {
  FieldTexts titles;
  for (int number = 1; number <= store::kFieldCount; ++number) {
    titles[number - 1] = store::DefaultTitle(number);
  }
  return titles;
}

// A coin as the edit window would show it; each text names its field so a line printed
// with another field's value shows.
FieldTexts SampleTexts() {
  FieldTexts texts;
  for (int number = 1; number <= store::kFieldCount; ++number) {
    texts[number - 1] = u"value %1"_s.arg(number);
  }
  // Field 1 gets a real country. Fields 15 and 16 get the yes/no text their check boxes show.
  texts[0] = u"Canada"_s;
  texts[14] = YesNo(true);
  texts[15] = YesNo(false);
  return texts;
}

TEST(RecordPrintLinesTest, UserFieldsComeBeforeTheCheckBoxes) {
  const QStringList lines = RecordPrintLines(DefaultTitles(), SampleTexts());
  // Fields 15 and 16, the yes/no fields, move to the end after user fields 17 to 20. Every other
  // field prints in field order.
  const QStringList expected = {
      u"Country: Canada"_s,
      u"Face Value: value 2"_s,
      u"Year: value 3"_s,
      u"Condition: value 4"_s,
      u"Mint Mark: value 5"_s,
      u"Purchase Price: value 6"_s,
      u"Market Value: value 7"_s,
      u"Premium Value: value 8"_s,
      u"Topic: value 9"_s,
      u"Description: value 10"_s,
      u"Purch Date: value 11"_s,
      u"Miscellaneous: value 12"_s,
      u"Quantity: value 13"_s,
      u"Comment: value 14"_s,
      u"User Defined 1: value 17"_s,
      u"User Defined 2: value 18"_s,
      u"User Defined 3: value 19"_s,
      u"User Defined 4: value 20"_s,
      u"Approx Year: Yes"_s,
      u"Wanted: No"_s,
  };
  EXPECT_EQ(lines, expected);
}

TEST(RecordPrintLinesTest, TitlesAreTheOnesGivenAndEmptyValuesStillPrint) {
  FieldTexts titles = DefaultTitles();
  // Field 17, at index 16, prints as the fifteenth line (index 14), because the two yes/no fields
  // move after it.
  titles[16] = u"Grade"_s;
  FieldTexts texts;
  // Every value is empty, yet each field still gives a line ending in ": ".
  texts.fill(QString());
  const QStringList lines = RecordPrintLines(titles, texts);
  ASSERT_EQ(lines.size(), store::kFieldCount);
  EXPECT_EQ(lines[14], u"Grade: "_s);
  EXPECT_EQ(lines[0], u"Country: "_s);
}

// Runs pdfinfo and returns the text after "key:" on the matching line, trimmed, or an empty string
// if no line matches.
QString PdfInfo(const QString& pdf, const QString& key) {
  const QString info = RunTool(u"pdfinfo"_s, {pdf});
  const QRegularExpression line(u"^"_s + key + u":\\s*(.*)$"_s,
                                QRegularExpression::MultilineOption);
  return line.match(info).captured(1).trimmed();
}

class PrintRecordTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScriptedDialogs dialogs_;
  const QStringList lines_ = RecordPrintLines(DefaultTitles(), SampleTexts());
  const QString pdf_ = InTemp(dir_, "record.pdf");
};

TEST_F(PrintRecordTest, EachCopyIsAPageOfTheTwentyLines) {
  // Each pass reuses the fixture's PDF path, so the file is removed at the end of a pass.
  for (int copies : {1, 2}) {
    SCOPED_TRACE(copies);
    dialogs_.QueuePrinter(store::PrintChoice{QString(), pdf_, copies});
    PrintRecord(dialogs_, lines_);
    dialogs_.ExpectAllUsed();
    EXPECT_TRUE(dialogs_.shown().empty());
    EXPECT_EQ(dialogs_.wait_depth(), 0);
    // Once PrintRecord returns, no dialog has been shown, no wait is left open, and the PrintJob
    // is released.
    EXPECT_FALSE(ui::PrintJob::InProgress());

    EXPECT_EQ(PdfInfo(pdf_, u"Pages"_s), QString::number(copies));
    EXPECT_EQ(PdfInfo(pdf_, u"Title"_s), u"Quillbury Coins 97"_s);
    const std::vector<QStringList> pages = PdfPages(pdf_);
    ASSERT_EQ(pages.size(), static_cast<size_t>(copies));
    for (const QStringList& page : pages) EXPECT_EQ(page, lines_);
    ASSERT_TRUE(QFile::remove(pdf_));
  }
}

// Where pdftotext finds each line's first word, in points from the page's top left corner.
std::vector<QPointF> LineStarts(const QString& pdf) {
  // -bbox prints each word with its box as HTML, and -f 1 -l 1 limits the output to page one.
  const QString html =
      RunTool(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
  const QRegularExpression word(
      uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"_s);
  std::vector<QPointF> starts;
  for (const QRegularExpressionMatch& match : word.globalMatch(html)) {
    const QPointF at(match.captured(1).toDouble(), match.captured(2).toDouble());
    // A line's first word is the leftmost one at a new height.
    if (starts.empty() || at.y() > starts.back().y() + 1) starts.push_back(at);
  }
  return starts;
}

TEST_F(PrintRecordTest, LinesStandAtTheMarginsTheirTextHeightApart) {
  dialogs_.QueuePrinter(store::PrintChoice{QString(), pdf_, 1});
  PrintRecord(dialogs_, lines_);

  // The same printer again, to measure in its device pixels.
  const std::unique_ptr<QPrinter> printer = ui::MakePrinter({QString(), pdf_, 1});
  // Resolution is in dots per inch and a PDF point is 1/72 inch, so a device-pixel distance times
  // this gives points.
  const double points_per_pixel = 72.0 / printer->resolution();
  const QRectF paper_area = printer->pageLayout().paintRectPoints();
  const QFontMetrics metrics(QFont(u"Arial"_s, 10), printer.get());
  // The expected line spacing is the height of a sample text in the 10-point printout font on this
  // printer, times 1.1, rounded to whole pixels.
  const int line_height = static_cast<int>(
      std::lround(metrics.size(Qt::TextSingleLine, u"ABCDEWjky"_s).height() * 1.1));

  const std::vector<QPointF> starts = LineStarts(pdf_);
  ASSERT_EQ(starts.size(), 20u);
  // The margins are a seventeenth of the page width and a twenty-second of its height. They are
  // taken in device pixels with integer division and measured from the corner of the paintable
  // area.
  const double left = paper_area.left() + (printer->width() / 17) * points_per_pixel;
  const double top = paper_area.top() + (printer->height() / 22) * points_per_pixel;
  for (size_t n = 0; n < starts.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(starts[n].x(), left, 1.0);
    // Line n starts n line heights below the top margin.
    EXPECT_NEAR(starts[n].y(), top + n * line_height * points_per_pixel, 1.5);
  }
}

TEST_F(PrintRecordTest, RefusedWhileAnotherJobPrints) {
  // While this PrintJob exists, InProgress stays true, so PrintRecord has to refuse before asking
  // for a printer.
  const ui::PrintJob running;
  PrintRecord(dialogs_, lines_);  // no print dialog is queued: asking for one fails
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::pair<QString, QString>>{
                                  {u"Error"_s, u"Other print job currently in progress."_s}}));
  EXPECT_FALSE(QFile::exists(pdf_));
  EXPECT_TRUE(ui::PrintJob::InProgress());
}

TEST_F(PrintRecordTest, ACancelledPrintDialogPrintsNothing) {
  dialogs_.QueuePrinter(std::nullopt);
  PrintRecord(dialogs_, lines_);
  dialogs_.ExpectAllUsed();
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(dialogs_.wait_depth(), 0);
  EXPECT_FALSE(ui::PrintJob::InProgress());
  // Nothing was written into the temporary folder, not even an empty PDF.
  EXPECT_TRUE(QDir(QString::fromStdString(dir_.path())).isEmpty());
}

TEST_F(PrintRecordTest, AFileThatCannotBeWrittenIsReportedOutsideTheWait) {
  const QString unwritable = InTemp(dir_, "missing/record.pdf");
  dialogs_.QueuePrinter(store::PrintChoice{QString(), unwritable, 1});
  PrintRecord(dialogs_, lines_);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
  EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(
      u"The PDF file %1 could not be written: "_s.arg(unwritable)))
      << dialogs_.shown()[0].text.toStdString();
  // The error is shown only after the wait has ended, not while it is open.
  EXPECT_FALSE(dialogs_.shown()[0].under_wait);
  EXPECT_FALSE(ui::PrintJob::InProgress());
}

}  // namespace
}  // namespace edit
