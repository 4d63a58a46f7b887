/*
 * Tests the report preview window against one long recorded report, and the printer selection
 * dialog. SetUpTestSuite builds a 2000-coin database once, records built-in report 3 on letter
 * pages into a heap byte array and keeps the last page number as the page count. Each test's SetUp
 * opens a new workspace and a new TMyPreview reading that recording. The tests drive the preview
 * through its named QActions, its menus and its page and zoom edits, and check the page, zoom and
 * labels after each step.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "reports/ReportGenerator.h"
#include "reports/TMyPreview.h"
#include "reports/TPageRecorder.h"
#include "reports/TPrintSelect.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// Pins the recorded job page to 8.5 by 11 inches, so the page count in pages_ comes from a fixed
// page size.
class LetterRecorder : public TPageRecorder {
 public:
  using TPageRecorder::TPageRecorder;

 protected:
  QSizeF JobPageInches() const override { return {8.5, 11}; }
};

// A long report (the complete report of 2000 coins, several hundred pages) recorded once for
// every test.
class TMyPreviewTest : public ::testing::Test {
 protected:
  // Runs once for the suite and keeps its results in static members, so every test reads the same
  // recording rather than rebuilding hundreds of pages. Years cycle from 1800 to 1999 (i % 200).
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const QString home = QString::fromStdString(dir_->path());
    const QString master = home + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
    table->BeginBulk();
    for (int i = 0; i < 2000; ++i) {
      table->Insert();
      table->SetText("Country", "Chile");
      table->SetText("Year", std::to_string(1800 + i % 200));
      table->Post();
    }
    table->EndBulk();
    // On the heap because it must outlive this function: the local QBuffer only writes into it,
    // each SetUp copies it, and TearDownTestSuite frees it.
    recording_ = new QByteArray;
    QBuffer buffer(recording_);
    buffer.open(QIODevice::ReadWrite);
    LetterRecorder recorder(quiet);
    recorder.Stream = &buffer;
    ReportRunSetup setup;
    setup.mode = OutputMode::kPreview;
    const ReportDefinition complete = BuiltInReportDefinitions()[3];
    ReportGenerator generator(complete, *table, setup);
    generator.Attach(recorder);
    // On failure this returns from SetUpTestSuite with pages_ still 0, which the first test's
    // ASSERT_GT(pages_, 200) then reports.
    ASSERT_TRUE(recorder.Run());
    pages_ = recorder.PageNumber();
  }
  static void TearDownTestSuite() {
    delete recording_;
    delete dir_;
  }

  // Seeds the stored report window place, so the exit test can see width 700 and height 500
  // replaced by the 650 by 460 it resizes to.
  void SetUp() override {
    workspace_ =
        std::make_unique<store::RecordingWorkspace>(QString::fromStdString(dir_->path()), false);
    workspace_->settings().database.report_window_left = 30;
    workspace_->settings().database.report_window_top = 40;
    workspace_->settings().database.report_window_width = 700;
    workspace_->settings().database.report_window_height = 500;
    // Every test reads the recording from the start through its own buffer; setData copies the
    // QByteArray and the buffer is read-only, so recording_ itself is not changed.
    stream_.setData(*recording_);
    stream_.open(QIODevice::ReadOnly);
    preview_ = std::make_unique<TMyPreview>(*workspace_, dialogs_, stream_, u"Complete"_s, -1);
  }

  // Shows the preview and waits for its first page; how long that took.
  qint64 Show() {
    // The clock covers Prepare, show and reaching page 1; if page 1 never comes, qWaitFor gives up
    // after 5000 ms and about that much is returned, failing the time check too.
    QElapsedTimer clock;
    clock.start();
    preview_->Prepare();
    preview_->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview_->preview().CurrentPage() == 1; }, 5000));
    return clock.elapsed();
  }
  QAction* Command(const char* name) const {
    return preview_->findChild<QAction*>(QString::fromLatin1(name));
  }

  static TempDir* dir_;
  static QByteArray* recording_;
  static int pages_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  QBuffer stream_;
  std::unique_ptr<TMyPreview> preview_;
};

TempDir* TMyPreviewTest::dir_ = nullptr;
QByteArray* TMyPreviewTest::recording_ = nullptr;
int TMyPreviewTest::pages_ = 0;

TEST_F(TMyPreviewTest, ALongReportOpensOnItsFirstPageWithinASecond) {
  ASSERT_GT(pages_, 200);
  EXPECT_LT(Show(), 1000);
  EXPECT_EQ(preview_->PageLabel->text(), u"Page 1 of %1"_s.arg(pages_));
  EXPECT_EQ(preview_->PageEdit->text(), u"1"_s);
  EXPECT_EQ(preview_->ZoomEdit->text(), u"100.0"_s);
  EXPECT_EQ(preview_->windowTitle(), u"Complete"_s);
}

TEST_F(TMyPreviewTest, NavigationCommandsMoveThroughThePages) {
  Show();
  struct Step {
    const char* command;
    int page;
  };
  // A page of -1 stands for the last page, pages_; Next on the last page and Previous on page 1
  // must leave the page where it is.
  const Step steps[] = {{"MenuNext", 2},  {"MenuNext", 3},  {"MenuPrevious", 2}, {"MenuLast", -1},
                        {"MenuNext", -1}, {"MenuFirst", 1}, {"MenuPrevious", 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    Command(step.command)->trigger();
    const int page = step.page < 0 ? pages_ : step.page;
    EXPECT_EQ(preview_->preview().CurrentPage(), page);
    EXPECT_EQ(preview_->PageEdit->text(), QString::number(page));
    EXPECT_EQ(preview_->PageLabel->text(), u"Page %1 of %2"_s.arg(page).arg(pages_));
  }
  // A typed page is taken when it is a page; other text changes nothing.
  for (const auto& [typed, page] : {std::pair{u"7"_s, 7}, {u"x"_s, 7}, {u"100000"_s, 7}}) {
    // setText does not emit editingFinished, so the signal is sent by hand. "x" is not a number
    // and "100000" is past the few hundred pages, so both leave page 7 and the edit is set back to
    // "7".
    preview_->PageEdit->setText(typed);
    emit preview_->PageEdit->editingFinished();
    EXPECT_EQ(preview_->preview().CurrentPage(), page) << typed.toStdString();
    EXPECT_EQ(preview_->PageEdit->text(), QString::number(page));
  }
}

TEST_F(TMyPreviewTest, ZoomCommandsSetTheZoomAndShowIt) {
  Show();
  const auto zoom_out = preview_->findChildren<QMenu*>();
  struct Step {
    QString edit;  // typed into ZoomEdit, when not empty
    double zoom;
  };
  // "abc" is refused: the zoom stays 50 and the edit is rewritten as "50.0", the factor with one
  // decimal.
  for (const Step& step : {Step{u"50"_s, 50}, Step{u"abc"_s, 50}, Step{u"200"_s, 200}}) {
    preview_->ZoomEdit->setText(step.edit);
    emit preview_->ZoomEdit->editingFinished();
    EXPECT_DOUBLE_EQ(preview_->preview().ZoomFactor(), step.zoom);
    EXPECT_EQ(preview_->ZoomEdit->text(), QString::number(step.zoom, 'f', 1));
  }
  Command("MenuZoomPageWidth")->trigger();
  EXPECT_DOUBLE_EQ(preview_->preview().ZoomFactor(), preview_->preview().ZoomPageWidthFactor());
  Command("MenuZoomWholePage")->trigger();
  EXPECT_DOUBLE_EQ(preview_->preview().ZoomFactor(), preview_->preview().ZoomPageFactor());
  EXPECT_LT(preview_->preview().ZoomPageFactor(), preview_->preview().ZoomPageWidthFactor());
  // The Zoom In and Zoom Out menus: 1:1 and 2:1, then 1:1 to 1:5.
  std::vector<QString> zooms;
  for (QMenu* menu : zoom_out) {
    if (menu->title() != u"Zoom In"_s && menu->title() != u"Zoom Out"_s) continue;
    for (QAction* action : menu->actions()) {
      action->trigger();
      zooms.push_back(preview_->ZoomEdit->text());
    }
  }
  // Each ratio a:b shows 100 × a / b with one decimal: 1:3 is 33.333…, shown as "33.3", and 1:5 is
  // "20.0".
  EXPECT_EQ(zooms, (std::vector<QString>{u"100.0"_s, u"200.0"_s, u"100.0"_s, u"50.0"_s, u"33.3"_s,
                                         u"25.0"_s, u"20.0"_s}));
}

TEST_F(TMyPreviewTest, ClosingWhileAnEditFieldHoldsTypedTextLeavesTheTextUntaken) {
  // Runs once for each edit through a pointer to member; the second pass builds a new preview
  // because the first pass ended by destroying it.
  for (QLineEdit* TMyPreview::*field : {&TMyPreview::ZoomEdit, &TMyPreview::PageEdit}) {
    if (!preview_) {
      preview_ = std::make_unique<TMyPreview>(*workspace_, dialogs_, stream_, u"Complete"_s, -1);
    }
    Show();
    preview_->activateWindow();
    QLineEdit* edit = (*preview_).*field;
    SCOPED_TRACE(edit->objectName().toStdString());
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
    QTest::keyClicks(edit, u"3"_s);
    // Destroying the window hides it, and only then does the field lose the focus.
    preview_.reset();
    // No message box came up while the window was destroyed with an unconfirmed 3 in the field.
    EXPECT_TRUE(dialogs_.Texts().empty());
  }
}

TEST_F(TMyPreviewTest, UseColorTogglesMonochromeAndClosingStoresThePlace) {
  Show();
  EXPECT_TRUE(preview_->MenuUseColor->isChecked());
  Command("MenuUseColor")->trigger();
  EXPECT_TRUE(preview_->preview().Monochrome());
  EXPECT_FALSE(preview_->MenuUseColor->isChecked());
  Command("MenuUseColor")->trigger();
  EXPECT_FALSE(preview_->preview().Monochrome());
  preview_->resize(650, 460);
  // MenuExit hides the window and writes its size into the settings, replacing the 700 by 500 from
  // SetUp.
  Command("MenuExit")->trigger();
  EXPECT_FALSE(preview_->isVisible());
  EXPECT_EQ(workspace_->settings().database.report_window_width, 650);
  EXPECT_EQ(workspace_->settings().database.report_window_height, 460);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST(TPrintSelectTest, ShowsAndKeepsThePrinterChoice) {
  ScriptedDialogs dialogs;
  store::DatabaseSettings settings;
  const QStringList printers = TBaseReport::Printers();
  ASSERT_FALSE(printers.isEmpty());
  EXPECT_EQ(printers.back(), u"PDF file"_s);
  settings.default_printer = true;
  // Index 99 is past the end of the list, so Prepare selects no row, currentIndex -1, while
  // Default stays checked.
  settings.printer_index = 99;
  TPrintSelect select(settings, dialogs);
  EXPECT_EQ(select.windowTitle(), u"Printer Selection"_s);
  select.Prepare();
  EXPECT_TRUE(select.DefaultRadio->isChecked());
  EXPECT_EQ(select.PrinterList->count(), printers.size());
  EXPECT_EQ(select.PrinterList->currentIndex(), -1);
  select.OtherRadio->setChecked(true);
  select.PrinterList->setCurrentIndex(static_cast<int>(printers.size()) - 1);
  select.OkButton->click();
  EXPECT_FALSE(settings.default_printer);
  EXPECT_EQ(settings.printer_index, printers.size() - 1);
  // Cancel keeps the settings as they are; the row is kept whichever radio is chosen.
  TPrintSelect again(settings, dialogs);
  again.Prepare();
  EXPECT_TRUE(again.OtherRadio->isChecked());
  EXPECT_EQ(again.PrinterList->currentIndex(), printers.size() - 1);
  again.DefaultRadio->setChecked(true);
  again.CancelButton->click();
  EXPECT_FALSE(settings.default_printer);
  // Ok with Default checked turns default_printer on and leaves printer_index at the PDF row
  // stored earlier.
  TPrintSelect third(settings, dialogs);
  third.Prepare();
  third.DefaultRadio->setChecked(true);
  third.OkButton->click();
  EXPECT_TRUE(settings.default_printer);
  EXPECT_EQ(settings.printer_index, printers.size() - 1);
}

}  // namespace
}  // namespace reports
