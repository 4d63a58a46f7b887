/*
 * Drives the TStatistics window over the StatsCollection fixture, whose eleven records produce the
 * totals checked here. The fixture opens the window with scripted dialogs and the report look,
 * then reads its total labels and table columns. After each test it requires that every queued
 * dialog answer was used. The tests cover the whole collection and a search result, a change of
 * measure, copying, saving a chart, printing to PDF, help, Enter handling and label widths.
 */
#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "stats/StatsFixture.h"
#include "stats/TStatistics.h"
#include "support/PdfText.h"

namespace stats {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

class StatisticsWindowTest : public ::testing::Test {
 protected:
  // The window is shown and exposed before any check that depends on layout, such as label widths
  // or chart drawing.
  TStatistics& Open() {
    window_ = std::make_unique<TStatistics>(
        collection_.workspace(), dialogs_,
        ui::LookOf(collection_.workspace(), ui::kReportColors, false));
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }
  // Fails any test that queued a dialog answer the window never asked for.
  void TearDown() override { dialogs_.ExpectAllUsed(); }

  QStringList TotalTexts() const {
    QStringList texts;
    for (const QLabel* value : window_->TotalValues) texts.append(value->text());
    return texts;
  }
  // Column `column` of the table on `page`.
  QStringList Column(int page, int column) const {
    // Page indexes Tables by tab: 0 is country, 1 is decade and 4 is year of purchase, as the
    // tests below use them.
    const QTableWidget* table = window_->Tables[static_cast<size_t>(page)];
    QStringList cells;
    for (int r = 0; r < table->rowCount(); ++r) cells.append(table->item(r, column)->text());
    return cells;
  }
  QString File(const char* name) const { return QString::fromStdString(out_.File(name)); }

  stats_test::StatsCollection collection_;
  ScriptedDialogs dialogs_;
  testing_support::TempDir out_;
  // Members are destroyed in reverse order, so window_ goes first and never outlives the workspace
  // or the dialogs it was given.
  std::unique_ptr<TStatistics> window_;
};

TEST_F(StatisticsWindowTest, TheWholeCollectionShowsItsTotalsAndBreakdowns) {
  TStatistics& window = Open();
  EXPECT_EQ(window.windowTitle(), u"Statistics - Whole Collection"_s);
  EXPECT_EQ(window.TitleLabel->text(), u"Whole Collection: MASTER.DBF"_s);
  // Wanted records 7 and 11 and deleted record 9 are left out of coins and money. Coins:
  // 2+1+1+3+1+0+5+1 = 14, where record 2's blank quantity counts as 1. Records is 10, every
  // undeleted record, Wanted ones included. Purchase adds each price once, whatever the quantity:
  // 10+4.25+1.10+300+50+2+20 = 387.35. Premium: 2+10+5.
  EXPECT_EQ(TotalTexts(), (QStringList{u"14"_s, u"10"_s, u"2"_s, u"387.35"_s, u"245.40"_s,
                                       u"17.00"_s, u"-141.95"_s}));
  // Record 3 has no price, record 5 no market value, and records 3 and 8 no purchase date.
  EXPECT_TRUE(window.NotesLabel->text().contains(
      u"1 coin record without a purchase price; 1 coin record without a market value; "
      u"2 coin records without a purchase date."_s));
  // Coins: the largest first, equal ones by name.
  EXPECT_EQ(Column(0, 0), (QStringList{u"Canada"_s, u"United States"_s, u"Cura\u00E7ao"_s,
                                       u"Greece"_s, u"Rome"_s, u"\u00D6sterreich"_s}));
  // "50 BC" and "5 BC" fall in the 50s BC and 0s BC. "ND" and "c1900" go to Unknown. Record 11's
  // year 2000 is on a Wanted record, so there is no 2000s row.
  EXPECT_EQ(Column(1, 0), (QStringList{u"50s BC"_s, u"0s BC"_s, u"1890s"_s, u"1960s"_s, u"1970s"_s,
                                       u"Unknown"_s}));
  // Approximate coins: record 5's 1 coin in the 50s BC, record 3 in the 1890s, and record 8's 5
  // coins in Unknown.
  EXPECT_EQ(Column(1, 2), (QStringList{u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"5"_s}));
  // Years 2020 and 2021 belong to Wanted records and 1999 to the deleted one, which leaves two
  // years.
  EXPECT_EQ(Column(4, 0), (QStringList{u"1995"_s, u"2001"_s}));
  EXPECT_EQ(window.StatsTabs->count(), 5);
  for (QChartView* chart : window.Charts) EXPECT_NE(chart->chart(), nullptr);

  // Another measure redraws the breakdowns.
  window.MeasureCombo->setCurrentIndex(static_cast<int>(Measure::kPurchase));
  EXPECT_EQ(window.Tables[0]->horizontalHeaderItem(1)->text(), u"Purchase Value"_s);
  EXPECT_EQ(Column(0, 0).front(), u"Rome"_s);
  // Rome leads by purchase with 300 + 50 = 350.00. Record 6's quantity of 0 does not drop its
  // price.
  EXPECT_EQ(Column(0, 1).front(), u"350.00"_s);
  const auto* bars = qobject_cast<QAbstractBarSeries*>(window.Charts[0]->chart()->series().front());
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->barSets().front()->label(), u"Purchase Value"_s);
  // The leading table row is the last value in the bar set, so the bars run opposite to the rows.
  EXPECT_EQ(bars->barSets().front()->at(bars->barSets().front()->count() - 1), 350);

  // The value by year of purchase has no measure to choose.
  window.StatsTabs->setCurrentIndex(4);
  // Tab 4 has fixed columns, so the measure choice is disabled there and enabled again when
  // leaving it.
  EXPECT_FALSE(window.MeasureCombo->isEnabled());
  window.StatsTabs->setCurrentIndex(0);
  EXPECT_TRUE(window.MeasureCombo->isEnabled());
}

TEST_F(StatisticsWindowTest, WhileASearchIsOnItShowsTheSearchResult) {
  // The filter is set before Open, so the window reads the search when it is built.
  collection_.SearchUnitedStates();
  TStatistics& window = Open();
  EXPECT_EQ(window.windowTitle(), u"Statistics - Search Result"_s);
  // Only records 1, 4 and 7 count. Coins 2+3; records 3, including Wanted record 7; purchase
  // 10+1.10; market 25.50+0.90; difference 26.40-11.10.
  EXPECT_EQ(TotalTexts(),
            (QStringList{u"5"_s, u"3"_s, u"1"_s, u"11.10"_s, u"26.40"_s, u"2.00"_s, u"15.30"_s}));
  EXPECT_EQ(Column(0, 0), (QStringList{u"United States"_s}));
  EXPECT_EQ(Column(4, 0), (QStringList{u"1995"_s, u"2001"_s}));
}

TEST_F(StatisticsWindowTest, ASearchThatFoundNothingShowsZerosAndStillPrints) {
  // A filter that rejects every record.
  collection_.workspace().SetSearchFilter([](const dbase::RecordView&) { return false; });
  collection_.workspace().EnableEndSearch();
  TStatistics& window = Open();
  EXPECT_EQ(TotalTexts(), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
                                       u"0.00"_s}));
  for (const QTableWidget* table : window.Tables) EXPECT_EQ(table->rowCount(), 0);
  dialogs_.QueuePrinter(store::PrintChoice{QString(), File("empty.pdf"), 1});
  window.PrintButtonClick();
  EXPECT_TRUE(dialogs_.shown().empty());
  // Even with no rows, printing writes the totals page plus one page per breakdown, six in all,
  // and shows no message.
  EXPECT_EQ(testing_support::PdfPages(File("empty.pdf")).size(), 6u);
}

TEST_F(StatisticsWindowTest, ChartsTakeTheReportWindowColours) {
  // Only the first report colour is set. It is stored with red in the low byte, so it comes out as
  // red 0x99, green 0x66, blue 0x33.
  collection_.workspace().settings().database.window_colors[ui::kReportColors][0] = 0x00336699;
  TStatistics& window = Open();
  for (QChartView* chart : window.Charts) {
    EXPECT_EQ(chart->chart()->backgroundBrush().color(), QColor(0x99, 0x66, 0x33));
  }
}

TEST_F(StatisticsWindowTest, CopyPutsEveryTableOnTheClipboard) {
  TStatistics& window = Open();
  QTest::mouseClick(window.CopyButton, Qt::LeftButton);
  const QString text = QApplication::clipboard()->text();
  // The Totals table comes first. Canada's share is 5/14 = 35.7%, and the 50s BC share is 1/14 =
  // 7.1%.
  EXPECT_TRUE(text.startsWith(u"Totals\nTotal\tValue\nCoins\t14\nRecords\t10\n"_s))
      << text.toStdString();
  const QString parts[] = {
      u"Coins by Country\nCountry\tCoins\tShare\nCanada\t5\t35.7%\n"_s,
      u"Coins by Decade\nDecade\tCoins\tApproximate\tShare\n50s BC\t1\t1\t7.1%\n"_s,
      u"Coins by Condition\n"_s,
      u"Coins by Topic\n"_s,
      u"Value by Year of Purchase\nYear\tCoins\tPurchase Value\tMarket Value\n"
      u"1995\t4\t34.25\t61.50\n"_s,
  };
  for (const QString& part : parts) EXPECT_TRUE(text.contains(part)) << part.toStdString();
}

TEST_F(StatisticsWindowTest, SaveChartWritesSvgOrPngAndSaysWhenItCannot) {
  TStatistics& window = Open();
  window.StatsTabs->setCurrentIndex(1);
  dialogs_.QueueFileName(File("decades.svg"));
  dialogs_.QueueFileName(File("decades.png"));
  dialogs_.QueueFileName(File("no-such-folder/decades.png"));
  dialogs_.QueueFileName(std::nullopt);
  // Four clicks use the four queued answers in order: SVG, PNG, a path into a folder that does not
  // exist, then a cancelled dialog.
  for (int i = 0; i < 4; ++i) window.SaveChartButtonClick();

  QFile svg(File("decades.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray drawing = svg.readAll();
  EXPECT_TRUE(drawing.contains("<svg")) << drawing.left(200).toStdString();
  EXPECT_TRUE(drawing.contains("Coins by Decade"));
  const QImage image(File("decades.png"));
  // The PNG is written at twice kSavedChartSize.
  EXPECT_EQ(image.size(), kSavedChartSize * 2);
  // Only the failed save shows a message; the cancelled one says nothing.
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::pair<QString, QString>>{
                                  {u"Error"_s, u"Unable to save the chart to "_s +
                                                   File("no-such-folder/decades.png") + u"."_s}}));
  ASSERT_EQ(dialogs_.file_dialogs().size(), 4u);
  EXPECT_EQ(dialogs_.file_dialogs()[0].filter, u"Chart Images (*.png *.svg)"_s);
  EXPECT_EQ(dialogs_.file_dialogs()[0].default_ext, u"png"_s);
}

TEST_F(StatisticsWindowTest, PrintWritesTheTotalsThenEachChartWithItsTableToAPdf) {
  TStatistics& window = Open();
  dialogs_.QueuePrinter(store::PrintChoice{QString(), File("stats.pdf"), 1});
  dialogs_.QueuePrinter(std::nullopt);  // cancelled: nothing printed, nothing said
  window.PrintButtonClick();
  window.PrintButtonClick();
  EXPECT_TRUE(dialogs_.shown().empty());
  // Printing leaves no wait state open, including after the cancelled dialog.
  EXPECT_EQ(dialogs_.wait_depth(), 0);

  const std::vector<QStringList> pages = testing_support::PdfPages(File("stats.pdf"));
  // Page one holds the totals. Each later page holds one breakdown's chart and its table.
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(pages[0].front(), u"Statistics - Whole Collection"_s);
  EXPECT_TRUE(pages[0].join(u'\n').contains(u"Market minus Purchase"_s));
  EXPECT_TRUE(pages[0].join(u'\n').contains(u"-141.95"_s));
  const char16_t* titles[] = {u"Coins by Country", u"Coins by Decade", u"Coins by Condition",
                              u"Coins by Topic", u"Value by Year of Purchase"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pages[i + 1].front(), QString::fromUtf16(titles[i])) << i;
  }
  // The country table under its chart, Windows-1252 names read right.
  EXPECT_TRUE(pages[1].join(u'\n').contains(u"\u00D6sterreich"_s));
}

TEST_F(StatisticsWindowTest, HelpOpensTheStatisticsSection) {
  TStatistics& window = Open();
  QTest::mouseClick(window.HelpButton, Qt::LeftButton);
  // Help is recorded in the workspace log rather than shown.
  EXPECT_EQ(collection_.workspace().log.back(), u"ShowHelp Statistics Window"_s);
}

TEST_F(StatisticsWindowTest, EnterPressesTheFocusedButtonAndNothingElse) {
  TStatistics& window = Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto enter_on = [](QWidget* control) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
  };
  QApplication::clipboard()->clear();
  // The log size is taken as a baseline, so any action that Enter triggers shows up as an added
  // entry.
  const qsizetype logged = collection_.workspace().log.size();
  // The measure and the tables take Enter for nothing: no button stands behind them.
  enter_on(window.MeasureCombo);
  enter_on(window.Tables[0]);
  // Enter on the combo and the table neither copied nor logged anything.
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  EXPECT_EQ(collection_.workspace().log.size(), logged);
  EXPECT_TRUE(window.isVisible());

  enter_on(window.HelpButton);
  ASSERT_EQ(collection_.workspace().log.size(), logged + 1);
  EXPECT_EQ(collection_.workspace().log.back(), u"ShowHelp Statistics Window"_s);
  enter_on(window.CopyButton);
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
  // Close only hides the window; window_ still owns it.
  enter_on(window.CloseButton);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(StatisticsWindowTest, EveryLabelShowsItsWholeTextInAPlainOrABoldLabelFont) {
  // The look is built afresh on each pass, so the bold flag is the only difference. The window is
  // a local and is destroyed at the end of each pass.
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "plain");
    ui::WindowLook look = ui::LookOf(collection_.workspace(), ui::kReportColors, false);
    look.label.bold = bold;
    TStatistics window(collection_.workspace(), dialogs_, look);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QLabel* label : window.findChildren<QLabel*>()) {
      // Wrapping labels are skipped because their width does not bound their text.
      if (label->wordWrap() || label->text().isEmpty()) continue;
      EXPECT_LE(label->sizeHint().width(), label->width())
          << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace stats
