// Start-up offers the databases of earlier versions found in the data folder, once the
// current database is open, and shows their records in the viewer at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "app/CoinGrid.h"
#include "app/TConvertProgress.h"
#include "app/TMain.h"
#include "store/CollectionTable.h"
#include "store/LegacyConversion.h"
#include "store/LegacyTables.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// Each test gets its own configuration folder through XDG_CONFIG_HOME and an empty home folder for
// its data.
class ConversionStartupTest : public ::testing::Test {
 protected:
  ConversionStartupTest() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(dir_.File("config"))));
    QDir().mkpath(home_);
  }

  // Returns the count label's text, the number of records the main window reports.
  QString Count(const TMain& window) const {
    return window.findChild<QLabel*>(u"CountLabel"_s)->text();
  }

  TempDir dir_;
  const QString home_ = QString::fromStdString(dir_.File("home"));
  ScriptedDialogs dialogs_;
};

TEST_F(ConversionStartupTest, TheOldRecordsAreInTheViewerWhenTheWindowFirstShows) {
  // A table in the 2.X layout with two records, placed in the home folder where start-up looks for
  // older databases.
  store::MakeTable(home_ + u"/R2OVO.DBF"_s, store::V2Fields(),
                   {{{"COUNTRY", "Peru"}}, {{"COUNTRY", "Chile"}}});
  // The queued yes answers the Convert question that start-up asks.
  dialogs_.QueueAnswer(true);
  TMain window(home_, false, dialogs_);
  ASSERT_TRUE(window.Start());

  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0].first, u"Convert"_s);
  EXPECT_TRUE(dialogs_.Texts()[0].second.contains(u"(2.X)"_s));
  // The two converted records are in the count, the grid and the current record as soon as Start
  // returns, and the old file is gone.
  EXPECT_EQ(Count(window), u"2"_s);
  EXPECT_EQ(window.findChild<CoinGrid*>(u"ViewerGrid"_s)->collection()->rows(), 2);
  EXPECT_EQ(window.MyTable()->GetText("Country"), "Peru");
  EXPECT_FALSE(QFileInfo::exists(home_ + u"/R2OVO.DBF"_s));
  // wait_depth 0 means no wait indication is left open after the run.
  EXPECT_EQ(dialogs_.wait_depth(), 0);
}

TEST_F(ConversionStartupTest, AFailedConversionIsReportedAndTheProgramStartsAsBefore) {
  std::vector<dbase::FieldDef> fields = store::V1Fields();
  // Field 6, PURCHASEPR, becomes a 12-character text field, so the second record's n/a cannot be
  // converted.
  fields[6] = store::Def("PURCHASEPR", 'C', 12);
  store::MakeTable(home_ + u"/VIZO.DBF"_s, fields,
                   {{{"COUNTRY", "A"}}, {{"COUNTRY", "B"}, {"PURCHASEPR", "n/a"}}});
  dialogs_.QueueAnswer(true);
  TMain window(home_, false, dialogs_);
  ASSERT_TRUE(window.Start());

  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(dialogs_.Texts()[0].first, u"Convert"_s);
  EXPECT_EQ(dialogs_.Texts()[1].first, u"Error"_s);
  // The error is shown with no wait indication beneath it.
  EXPECT_FALSE(dialogs_.shown()[1].under_wait);
  // Nothing is imported, the old file stays for another try, and no progress window is left
  // behind.
  EXPECT_EQ(Count(window), u"0"_s);
  EXPECT_TRUE(QFileInfo::exists(home_ + u"/VIZO.DBF"_s));
  EXPECT_TRUE(window.findChildren<TConvertProgress*>().isEmpty());
}

TEST_F(ConversionStartupTest, TheProgressWindowComesOnlyForALongRun) {
  using Step = store::ConversionStep;
  TConvertProgress progress(ui::WindowLook{}, dialogs_, 0);
  // A run begins with the journal step, and the window stays hidden at first.
  progress.Observe(u"VIZO.DBF"_s, Step::kJournalWritten, 0, 0);
  QTest::qWait(60);
  // Nine tenths done: a window now would vanish as soon as it appeared.
  progress.Observe(u"VIZO.DBF"_s, Step::kRecordPosted, 95, 100);
  EXPECT_FALSE(progress.isVisible());

  QTest::qWait(60);
  // At 250 of 1000, after more time has passed, the window shows the file name, the gauge value
  // and the count.
  progress.Observe(u"VIZO.DBF"_s, Step::kRecordPosted, 250, 1000);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.windowTitle(), u"Convert"_s);
  EXPECT_EQ(progress.ConvertLabel->text(), u"Converting VIZO.DBF..."_s);
  EXPECT_EQ(progress.ConvertGauge->value(), 250);
  EXPECT_EQ(progress.CountLabel->text(), u"250 of 1000 coins"_s);

  // Escape does not close the window while a run is going on.
  QTest::keyClick(&progress, Qt::Key_Escape);
  EXPECT_TRUE(progress.isVisible());
  // The kRecordsPosted step ends the run and hides the window.
  progress.Observe(u"VIZO.DBF"_s, Step::kRecordsPosted, 0, 0);
  EXPECT_FALSE(progress.isVisible());
}

}  // namespace
}  // namespace app
