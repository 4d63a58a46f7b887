/*
 * Tests ReportGenerator by building a small dBase collection table in a temporary directory and
 * running report definitions through a page recorder into a text file. The recorder pretends to
 * use letter paper. Each run follows the same path: MakeTable fills the table, Setup describes the
 * run, and RunText attaches the generator to the recorder, runs it and reads the file back. The
 * texts are compared against golden files or searched for expected lines, totals and page breaks.
 * Further tests print to a PDF and compare its text, and check that a write failure or a page too
 * small ends the run and re-enables the table's controls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <vector>

#include "reports/ReportGenerator.h"
#include "reports/ReportTesting.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "store/CollectionTable.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// A recorder on letter paper whatever printers the machine has, so the text file's pages break
// in the same places everywhere.
class LetterRecorder : public TPageRecorder {
 public:
  using TPageRecorder::TPageRecorder;

 protected:
  // The page size is fixed at 8.5 by 11 inches, so the text file breaks its pages in the same
  // places on every machine.
  QSizeF JobPageInches() const override { return {8.5, 11}; }
};

// Numbers are given as text. An empty string means the field is left unset, as for the 1950 Peru
// coin.
struct Coin {
  const char* country;
  const char* topic;
  const char* year;
  const char* quantity;
  const char* purchase;
  const char* market;
  const char* premium;
  const char* misc = "";
};

// Two countries, the second with two topics: grouped by country and by topic it breaks in
// both ways.
const std::vector<Coin> kSmallCollection = {
    {"Canada", "Birds", "1967", "3", "1.50", "2.00", "0.25"},
    {"Canada", "Birds", "1971", "1", "4.00", "5.50", ""},
    {"Peru", "Condor", "1935", "2", "10", "12.75", "1"},
    {"Peru", "Ships", "1950", "", "", "", ""},
    {"Peru", "Ships", "1989", "1", "1234.5", "2500", "100"},
};

class ReportGeneratorTest : public ::testing::Test {
 protected:
  // MakeNewDB creates the table file, which is then opened shared. Each coin is inserted, filled
  // in and posted as its own record.
  void MakeTable(const std::vector<Coin>& coins) {
    path_ = InTemp(dir_, "MASTER.DBF");
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, path_));
    table_ = dbase::Table::Open(path_.toStdString(), dbase::OpenAccess::kShared);
    for (const Coin& coin : coins) {
      table_->Insert();
      table_->SetText("Country", coin.country);
      table_->SetText("Topic", coin.topic);
      table_->SetText("Year", coin.year);
      table_->SetText("Miscellane", coin.misc);
      const std::pair<const char*, const char*> numbers[] = {{"Quantity", coin.quantity},
                                                             {"PurchasePr", coin.purchase},
                                                             {"MarketValu", coin.market},
                                                             {"PremiumVal", coin.premium}};
      for (const auto& [name, value] : numbers) {
        // Empty numbers are skipped, leaving that field as a new record has it.
        if (*value != '\0') table_->SetNumber(table_->FieldIndex(name), std::stod(value));
      }
      table_->Post();
    }
  }

  // The defaults sort by field 1 only and write to REPORT.TXT. They use the default field titles
  // and a fixed date, so the golden files stay stable.
  ReportRunSetup Setup(store::SortLevels levels = {1, 0, 0, 0}) const {
    ReportRunSetup setup;
    setup.mode = OutputMode::kTextFile;
    setup.text_file_name = InTemp(dir_, "REPORT.TXT");
    for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
    setup.sort_levels = levels;
    setup.today = u"12/13/2026"_s;
    return setup;
  }

  // Runs `definition` into the text file; the file's text, and the recorded page count.
  QString RunText(const ReportDefinition& definition, const ReportRunSetup& setup,
                  int* pages = nullptr) {
    // smMemory keeps the recorder's pages in memory. The run must succeed without stopping for
    // lack of room, and the page count is read from the recorder after Run.
    LetterRecorder recorder(dialogs_);
    recorder.StreamMode = TStreamMode::smMemory;
    ReportGenerator generator(definition, *table_, setup);
    generator.Attach(recorder);
    EXPECT_TRUE(recorder.Run());
    EXPECT_FALSE(generator.stopped_without_room());
    if (pages != nullptr) *pages = recorder.PageNumber();
    return QString::fromUtf8(ReadBytes(setup.text_file_name));
  }

  TempDir dir_;
  ScriptedDialogs dialogs_;
  QString path_;
  std::unique_ptr<dbase::Table> table_;
};

// A field item takes its name from store::FieldName and its number from the argument, with no
// label.
ReportItem Field(int number, int width) {
  return {store::FieldName(number), static_cast<uint8_t>(number), static_cast<int16_t>(width), {}};
}
ReportItem Label(const QString& text, int width) {
  return {QStringView(kLabelName).toString(), 0, static_cast<int16_t>(width), text};
}
ReportItem Filler(int width) {
  return {QStringView(kFillerName).toString(), 0, static_cast<int16_t>(width), {}};
}
// The totals names are indexed by totals field number 1 to 4. Entry 0 is a placeholder so that the
// numbers can index the array directly.
ReportItem Total(int number, int width) {
  static const char16_t* const kNames[] = {u"", u"Market Value", u"Purchase Price",
                                           u"Premium Value", u"Quantity"};
  return {QStringView(kNames[number]).toString(),
          static_cast<uint8_t>(number),
          static_cast<int16_t>(width),
          {}};
}
// The line starts from InitialLine, and its first item's width is zeroed before the given items
// are copied over the front. Slots after the given items keep their InitialLine values.
void SetLine(ReportLine& line, std::initializer_list<ReportItem> items) {
  line = InitialLine();
  line[0].Width = 0;
  int i = 0;
  for (const ReportItem& item : items) line[i++] = item;
}

// A one-line report of 60 characters with titles, column headers, rules and totals.
ReportDefinition OneLineReport() {
  ReportDefinition d = NewReportDefinition();
  d.ReportName = u"Countries"_s;
  d.CharsPerLine = 60;
  d.Title1 = u"My Coins"_s;
  d.Title3 = u"by country"_s;
  SetLine(d.Lines[0], {Field(1, 12), Filler(2), Field(3, 6), Label(u"qty"_s, 5), Field(13, 8),
                       Field(7, 14), Field(9, 13)});
  SetLine(d.TotalsLine,
          {Label(u"Coins:"_s, 8), Total(4, 6), Label(u"Market:"_s, 10), Total(1, 14), Filler(22)});
  return d;
}

TEST_F(ReportGeneratorTest, TextOutputMatchesTheGoldenFiles) {
  MakeTable(kSmallCollection);
  const auto builtins = BuiltInReportDefinitions();
  struct Case {
    const char* name;
    std::function<ReportDefinition()> definition;
    store::SortLevels sort;
  };
  // Each case names its golden file. A second sort level, field 9, is what lets Level2Group take
  // effect, and an all-zero sort order is expected to turn grouping off.
  const Case cases[] = {
      {"builtin0_simple_list", [&] { return builtins[0]; }, {1, 0, 0, 0}},
      {"builtin1_list_plus_values", [&] { return builtins[1]; }, {1, 0, 0, 0}},
      {"builtin2_three_line", [&] { return builtins[2]; }, {1, 0, 0, 0}},
      {"builtin3_complete", [&] { return builtins[3]; }, {1, 0, 0, 0}},
      {"builtin4_statistic_summary_no_record_lines", [&] { return builtins[4]; }, {1, 0, 0, 0}},
      {"one_line_headers_rules_titles", OneLineReport, {1, 0, 0, 0}},
      {"grouped_two_levels",
       [] {
         ReportDefinition d = OneLineReport();
         d.Level2Group = true;
         return d;
       },
       {1, 9, 0, 0}},
      {"not_grouped_without_sort_order", OneLineReport, {0, 0, 0, 0}},
      {"not_grouped_without_level1",
       [] {
         ReportDefinition d = OneLineReport();
         d.Level1Group = false;
         d.DateOnPage = false;
         return d;
       },
       {1, 0, 0, 0}},
      {"multi_line_without_totals_headers_ignored",
       [] {
         ReportDefinition d = OneLineReport();
         d.NumLines = 2;
         d.UseTotals = false;
         SetLine(d.Lines[1], {Label(u"Topic:"_s, 10), Filler(1), Field(9, 20), Field(8, 29)});
         return d;
       },
       {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectGolden(QString::fromLatin1(c.name), RunText(c.definition(), Setup(c.sort)));
  }
}

// With no records, the run still produces one page, and its totals are zero.
TEST_F(ReportGeneratorTest, EmptyTablePrintsOnePageWithZeroTotals) {
  MakeTable({});
  int pages = 0;
  const QString text = RunText(BuiltInReportDefinitions()[0], Setup(), &pages);
  EXPECT_EQ(pages, 1);
  ExpectGolden(u"empty_table"_s, text);
}

TEST_F(ReportGeneratorTest, MoneyFollowsTheUsOrTheSystemFormat) {
  MakeTable(kSmallCollection);
  ReportRunSetup setup = Setup();
  // This format must print 1234.5 as 1.234,50. A second run with the default setup must print
  // 1,234.50.
  setup.numbers = store::NumberDisplay(2, 2, store::IntlValues{u',', u'.'});
  const QString comma = RunText(BuiltInReportDefinitions()[1], setup);
  EXPECT_TRUE(comma.contains(u"1.234,50"_s)) << comma.toStdString();
  ExpectGolden(u"money_comma_decimals"_s, comma);
  const QString us = RunText(BuiltInReportDefinitions()[1], Setup());
  EXPECT_TRUE(us.contains(u"1,234.50"_s)) << us.toStdString();
}

// Totals multiply by quantity: 3 coins at 2.00 give 6.00. That line appears once under TOTALS and
// once under GRAND TOTALS.
TEST_F(ReportGeneratorTest, TotalsAreWeightedByQuantity) {
  MakeTable({{"Canada", "Birds", "1967", "3", "1.50", "2.00", "0.25"}});
  ReportDefinition d = OneLineReport();
  d.Level1Group = false;
  const QString text = RunText(d, Setup());
  // Quantity 3 at a market value of 2.00: 6.00 and 3 coins, in TOTALS and in GRAND TOTALS.
  const QString totals = u"  Coins:3        Market:6.00"_s;
  EXPECT_EQ(text.count(totals), 2) << text.toStdString();
  EXPECT_EQ(text.count(u"GRAND TOTALS"_s), 1);
}

// Group captions are centred in the 60-character line. The break before the first group prints no
// totals, so the first TOTALS falls between Canada and Peru. Its figures are 3 + 1 = 4 coins and 3
// × 2.00 + 1 × 5.50 = 11.50.
TEST_F(ReportGeneratorTest, FirstGroupBreakPrintsNoTotalsAndLaterBreaksDo) {
  MakeTable(kSmallCollection);
  const QStringList lines = RunText(OneLineReport(), Setup()).split(u"\r\n"_s);
  const auto at = [&](const QString& text) { return lines.indexOf(text); };
  const qsizetype canada = at(u"                           Canada"_s);
  const qsizetype peru = at(u"                            Peru"_s);
  ASSERT_GE(canada, 0);
  ASSERT_GT(peru, canada);
  const qsizetype first_totals = at(u"                           TOTALS"_s);
  EXPECT_GT(first_totals, canada);
  EXPECT_LT(first_totals, peru);
  // Canada: 3 + 1 coins worth 3 x 2.00 + 1 x 5.50.
  EXPECT_EQ(lines[first_totals + 1], u"  Coins:4        Market:11.50"_s.leftJustified(60, u' '));
}

// Sorting by field 12 makes the 100-character value the group caption. It is longer than the
// 60-character line, so it is printed unindented with a 100-dash rule.
TEST_F(ReportGeneratorTest, GroupCaptionLongerThanTheLineHasNoIndent) {
  const std::string misc(100, 'x');
  MakeTable({{"Canada", "Birds", "1967", "1", "1", "1", "1", misc.c_str()}});
  const QStringList lines = RunText(OneLineReport(), Setup({12, 0, 0, 0})).split(u"\r\n"_s);
  EXPECT_TRUE(lines.contains(QString::fromStdString(misc)));
  EXPECT_TRUE(lines.contains(QString(100, u'-')));
}

// 160 records, 40 per country, fill more than two pages. The form-feed count must equal the
// recorded page count, and each page must end with its number, the date and a form feed.
TEST_F(ReportGeneratorTest, TextPagesBreakWhereTheRecordedPagesBreak) {
  std::vector<Coin> many;
  static const char* const kCountries[] = {"Austria", "Belgium", "Chile", "Denmark"};
  for (int i = 0; i < 160; ++i)
    many.push_back({kCountries[i / 40], "Birds", "1900", "1", "1", "2", "3"});
  MakeTable(many);
  int pages = 0;
  const QString text = RunText(OneLineReport(), Setup(), &pages);
  EXPECT_GT(pages, 2);
  EXPECT_EQ(text.count(u'\f'), pages);
  // Every page ends with its number and a form feed; every record appears once.
  for (int p = 1; p <= pages; ++p) {
    EXPECT_TRUE(text.contains(u"Page %1          12/13/2026\f\r\n"_s.arg(p))) << p;
  }
  EXPECT_EQ(text.count(u"1900"_s), 160);
  EXPECT_EQ(text.count(u"GRAND TOTALS"_s), 1);
  EXPECT_TRUE(text.endsWith(u"\f\r\n"_s));
  // A page holds no more body lines than the letter page's body has room for.
  for (const QString& page : text.split(u'\f')) {
    // 3 + 1 + 56 + 2 + 1 = 63 is the most CRLF line ends one page may hold.
    EXPECT_LE(page.count(u"\r\n"_s), 3 + 1 + 56 + 2 + 1) << page.toStdString();
  }
}

// The text of a page as a reader sees it, blanks aside: the text file's lines without the dash
// lines under and over group captions (the printed page rules the caption instead).
QString Ink(const QStringList& lines) {
  QString ink;
  for (const QString& line : lines) {
    if (!line.isEmpty() && line.trimmed().count(u'-') == line.trimmed().size()) continue;
    for (const QChar c : line) {
      if (!c.isSpace()) ink += c;
    }
  }
  return ink;
}

TEST_F(ReportGeneratorTest, PrintedPdfHoldsTheLinesOfTheTextFile) {
  MakeTable(kSmallCollection);
  ReportDefinition two_levels = OneLineReport();
  two_levels.Level2Group = true;
  const ReportDefinition three_line = BuiltInReportDefinitions()[2];
  struct Case {
    const char* name;
    const ReportDefinition* definition;
    store::SortLevels sort;
  };
  const Case cases[] = {{"one line, grouped by two levels", &two_levels, {1, 9, 0, 0}},
                        {"three lines a coin", &three_line, {1, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = RunText(*c.definition, Setup(c.sort));
    TPagePrinter printer(dialogs_);
    // The last printer in TBaseReport::Printers() is selected, and PdfFileName sends the output to
    // a PDF file. The small collection must fit on a single PDF page.
    ASSERT_TRUE(printer.SelectPrinter(static_cast<int>(TBaseReport::Printers().size()) - 1));
    printer.PdfFileName = InTemp(dir_, "REPORT.PDF");
    ReportRunSetup setup = Setup(c.sort);
    setup.mode = OutputMode::kPrint;
    ReportGenerator generator(*c.definition, *table_, setup);
    generator.Attach(printer);
    ASSERT_TRUE(printer.Run());
    const std::vector<QStringList> pages = testing_support::PdfPages(printer.PdfFileName);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Ink(pages[0]), Ink(text.split(u"\r\n"_s))) << pages[0].join(u'\n').toStdString();
  }
}

TEST_F(ReportGeneratorTest, AFailedWriteEndsTheRunAndTheTableShowsAgain) {
  MakeTable(kSmallCollection);
  ReportRunSetup setup = Setup();
  // Every write to /dev/full fails for lack of space, so the generator's first write throws.
  setup.text_file_name = u"/dev/full"_s;
  {
    LetterRecorder recorder(dialogs_);
    recorder.StreamMode = TStreamMode::smMemory;
    const ReportDefinition definition = BuiltInReportDefinitions()[0];  // outlives the run
    ReportGenerator generator(definition, *table_, setup);
    generator.Attach(recorder);
    // The exception leaves Run, and the recorder must no longer be printing. After the scope ends,
    // the generator is gone and the table's controls must be enabled again.
    EXPECT_THROW(recorder.Run(), ReportWriteError);
    EXPECT_FALSE(recorder.Printing());
  }
  EXPECT_FALSE(table_->ControlsDisabled());
}

TEST_F(ReportGeneratorTest, LinesThatNeverFitOnAPageEndTheRunAfterOnePage) {
  MakeTable(kSmallCollection);
  ReportDefinition d = BuiltInReportDefinitions()[3];
  // A 72-point body font makes the eight record lines of the complete report taller than the page.
  // Run still returns true but flags stopped_without_room after page 1.
  d.BodyFont.Size = 72;  // 1.2 inch a line: eight record lines need more than the page has
  LetterRecorder recorder(dialogs_);
  recorder.StreamMode = TStreamMode::smMemory;
  ReportGenerator generator(d, *table_, Setup());
  generator.Attach(recorder);
  EXPECT_TRUE(recorder.Run());
  EXPECT_TRUE(generator.stopped_without_room());
  EXPECT_EQ(recorder.PageNumber(), 1);
}

TEST_F(ReportGeneratorTest, AFileThatCannotBeCreatedEndsTheRun) {
  MakeTable(kSmallCollection);
  ReportRunSetup setup = Setup();
  // The directory "missing" does not exist, so the text file cannot be created. The run throws,
  // stops printing and leaves the table's controls enabled.
  setup.text_file_name = InTemp(dir_, "missing/REPORT.TXT");
  LetterRecorder recorder(dialogs_);
  recorder.StreamMode = TStreamMode::smMemory;
  const ReportDefinition definition = BuiltInReportDefinitions()[0];  // outlives the run
  ReportGenerator generator(definition, *table_, setup);
  generator.Attach(recorder);
  EXPECT_THROW(recorder.Run(), ReportWriteError);
  EXPECT_FALSE(recorder.Printing());
  EXPECT_FALSE(table_->ControlsDisabled());
}

}  // namespace
}  // namespace reports
