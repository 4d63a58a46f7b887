/*
 * Tests the report window TMyReport: its list of definitions and sort order label, the export
 * scope choice, the View, Print and File commands with their errors, the designer and printer
 * dialogs it opens, and preview runs that print a page range. Each SetUp builds a 20-coin
 * database, readies the definitions file, opens the workspace table and makes a fresh window. A
 * modal that a click opens blocks that click, so its handler is registered with OnNextModal, or
 * FinishNextRun for a run's status dialog, before the click. TPrintRange's page checks are tested
 * on their own at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "reports/ReportFile.h"
#include "reports/ReportTesting.h"
#include "reports/TMyPreview.h"
#include "reports/TMyReport.h"
#include "reports/TPrintRange.h"
#include "reports/TPrintSelect.h"
#include "reports/TReportForm.h"
#include "reports/TUserReport.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::OnNextModal;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

const QString kNoReport = u"No Report has been selected.  Please choose one."_s;

class TMyReportTest : public ::testing::Test {
 protected:
  // The table handle lives in its own block, so it is gone before ReportFile and the workspace
  // open the same MASTER.DBF.
  void SetUp() override {
    home_ = QString::fromStdString(dir_.path());
    const QString master = home_ + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    {
      const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
      table->BeginBulk();
      // Even rows are Canada and odd rows Peru, so 20 coins give 10 of each, the counts the search
      // test relies on; years run from 1900 to 1919.
      for (int i = 0; i < coins_; ++i) {
        table->Insert();
        table->SetText("Country", i % 2 == 0 ? "Canada" : "Peru");
        table->SetText("Year", std::to_string(1900 + i % 100));
        table->SetText("Quantity", "1");
        table->Post();
      }
      table->EndBulk();
    }
    // Readies the definitions file in home_, VOVIVUZ.URP, which the tests read, compare and
    // remove.
    ReportFile(home_, quiet).MakeReady();
    workspace_ = std::make_unique<store::RecordingWorkspace>(home_, false);
    workspace_->set_current_database_path(master);
    workspace_->OpenTable();
    window_ = std::make_unique<TMyReport>(*workspace_, dialogs_);
  }
  void TearDown() override {
    // The window is hidden before it is destroyed; then dialogs_ checks the scripted answers the
    // test queued.
    if (window_) window_->hide();
    window_.reset();
    dialogs_.ExpectAllUsed();
  }

  TMyReport& Show() {
    window_->Prepare();
    // Made active so that shortcuts such as Ctrl+S and Ctrl+F sent to ReportBox reach the window.
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }
  // A search that keeps the coins of Peru.
  void SearchPeru() {
    // With this search on, only the 10 Peru coins are in view, as InView counts.
    workspace_->SetSearchFilter(
        [](const dbase::RecordView& record) { return record.Text("Country") == "Peru"; });
    workspace_->EnableEndSearch();
  }
  int InView() const {
    dbase::Table& table = *workspace_->MyTable();
    int n = 0;
    // Walks the table from First to eof and counts the records; IsEmpty ends the loop at once on
    // an empty view. The walk moves the table's cursor.
    for (table.First(); !table.IsEmpty() && !table.eof(); table.Next()) ++n;
    return n;
  }
  void ChoosePdfPrinter() {
    workspace_->settings().database.default_printer = false;
    workspace_->settings().database.printer_index =
        static_cast<int>(TBaseReport::Printers().size()) - 1;
  }

  int coins_ = 20;
  TempDir dir_;
  QString home_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  std::unique_ptr<TMyReport> window_;
};

TEST_F(TMyReportTest, ShowsTheReportsTheSortOrderAndTheLastReport) {
  workspace_->settings().database.last_report = 2;
  // Levels 1 and 3 name Country and Year; the zero levels add nothing, so the label reads
  // "Country, Year".
  workspace_->set_sort_levels({1, 0, 3, 0});
  TMyReport& window = Show();
  ASSERT_EQ(window.ReportBox->count(), 5);
  EXPECT_EQ(window.ReportBox->item(0)->text(), u"Simple List Report"_s);
  EXPECT_EQ(window.ReportBox->currentRow(), 2);
  EXPECT_EQ(window.SortOrderLabel->text(), u"Country, Year"_s);
  EXPECT_TRUE(window.ExportEntire->isChecked());
  // With no search on, only Entire can be chosen, and it is checked.
  EXPECT_FALSE(window.ExportSearch->isEnabled());
  // Exit stores the selected row, here 4, as last_report.
  window.ReportBox->setCurrentRow(4);
  window.ExitButton->click();
  EXPECT_EQ(workspace_->settings().database.last_report, 4);
  workspace_->set_sort_levels({});
  EXPECT_EQ(TMyReport::SortOrderText({}, workspace_->settings().database),
            u"No Sort Order Selected"_s);
}

TEST_F(TMyReportTest, LastReportBeyondTheListSelectsNothingAndEveryRunSaysSo) {
  // Row 7 is past the five listed reports, so nothing is selected and each of View, Print and File
  // shows the same error and beeps: three texts, three beeps.
  workspace_->settings().database.last_report = 7;
  TMyReport& window = Show();
  EXPECT_TRUE(window.ReportBox->selectedItems().isEmpty());
  window.ViewButton->click();
  window.PrintButton->click();
  // Print To File asks for the file first.
  dialogs_.QueueFileName(InTemp(dir_, "OUT.TXT"));
  window.FileButton->click();
  const std::pair<QString, QString> said{u"Error"_s, kNoReport};
  EXPECT_EQ(dialogs_.Texts(), (std::vector{said, said, said}));
  EXPECT_EQ(dialogs_.beeps(), 3);
  ASSERT_EQ(dialogs_.file_dialogs().size(), 1u);
  EXPECT_FALSE(QFile::exists(InTemp(dir_, "OUT.TXT")));
}

TEST_F(TMyReportTest, AMissingDefinitionsFileIsReported) {
  TMyReport& window = Show();
  window.ReportBox->setCurrentRow(0);
  // The definitions file is removed after the window was prepared, so only the View click can meet
  // its absence.
  ASSERT_TRUE(QFile::remove(home_ + u"/VOVIVUZ.URP"_s));
  window.ViewButton->click();
  const std::pair<QString, QString> said{u"Error"_s, u"Report format could not be located."_s};
  EXPECT_EQ(dialogs_.Texts(), std::vector{said});
}

TEST_F(TMyReportTest, NewAndModifyOpenTheDesignerAndCancelChangesNothing) {
  TMyReport& window = Show();
  window.ReportBox->setCurrentRow(1);
  // Cancel in the designer must leave the definitions file byte for byte as it was.
  const QByteArray before = ReadBytes(home_ + u"/VOVIVUZ.URP"_s);
  struct Case {
    const char* name;
    QPushButton* button;
    QString report_name;
    bool can_delete;
  };
  const Case cases[] = {
      {"new", window.NewButton, QString(), false},
      {"modify", window.ModifyButton, u"Simple List Plus Values Report"_s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool shown = false;
    // The handler runs inside c.button->click(), while the designer's own loop runs, so it can
    // refer to c and shown by reference; shown proves the designer came up.
    OnNextModal([&](QWidget* modal) {
      auto* designer = qobject_cast<TUserReport*>(modal);
      ASSERT_NE(designer, nullptr);
      shown = true;
      Activate(designer);
      EXPECT_EQ(designer->windowTitle(), u"Report Definition"_s);
      EXPECT_EQ(designer->ReportName->text(), c.report_name);
      EXPECT_EQ(designer->DeleteButton->isEnabled(), c.can_delete);
      EXPECT_EQ(QApplication::focusWidget(), designer->ReportName);
      designer->CancelButton->click();
    });
    c.button->click();
    EXPECT_TRUE(shown);
  }
  EXPECT_EQ(window.ReportBox->count(), 5);
  EXPECT_EQ(window.ReportBox->currentRow(), 1);
  EXPECT_EQ(ReadBytes(home_ + u"/VOVIVUZ.URP"_s), before);
  EXPECT_TRUE(dialogs_.Texts().empty());
  // Help writes its topic to the workspace log, checked by its last entry.
  window.HelpButton->click();
  EXPECT_EQ(workspace_->log.back(), u"ShowHelp Report Window"_s);
}

TEST_F(TMyReportTest, PrinterSetupKeepsTheChoiceForTheNextRuns) {
  TMyReport& window = Show();
  const int pdf = static_cast<int>(TBaseReport::Printers().size()) - 1;
  OnNextModal([pdf](QWidget* modal) {
    auto* select = qobject_cast<TPrintSelect*>(modal);
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->DefaultRadio->isChecked());
    select->OtherRadio->setChecked(true);
    select->PrinterList->setCurrentIndex(pdf);
    select->OkButton->click();
  });
  // Ctrl+S on the list opens the printer selection; the handler picks the PDF row and confirms
  // with Ok.
  QTest::keyClick(window.ReportBox, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(workspace_->settings().database.default_printer);
  EXPECT_EQ(workspace_->settings().database.printer_index, pdf);
}

TEST_F(TMyReportTest, MenuKeysRunTheirCommandsAndACancelledFileDialogDoesNothing) {
  TMyReport& window = Show();
  window.ReportBox->setCurrentRow(0);
  // A null file name stands for a cancelled file dialog: Ctrl+F asks once, under the title checked
  // next, and nothing further happens.
  dialogs_.QueueFileName(std::nullopt);
  QTest::keyClick(window.ReportBox, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.file_dialogs().size(), 1u);
  EXPECT_EQ(dialogs_.file_dialogs()[0].title, u"Save Report As a Text File"_s);
  EXPECT_TRUE(dialogs_.Texts().empty());
  bool designer_shown = false;
  OnNextModal([&](QWidget* modal) {
    auto* designer = qobject_cast<TUserReport*>(modal);
    ASSERT_NE(designer, nullptr);
    designer_shown = true;
    designer->CancelButton->click();
  });
  QTest::keyClick(window.ReportBox, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(designer_shown);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(TMyReportTest, EntireRunDuringASearchLeavesTheSearchOnAsBefore) {
  SearchPeru();
  ASSERT_EQ(InView(), 10);
  TMyReport& window = Show();
  EXPECT_TRUE(window.ExportSearch->isEnabled());
  EXPECT_TRUE(window.ExportSearch->isChecked());
  window.ReportBox->setCurrentRow(0);
  struct Case {
    const char* name;
    QRadioButton* choice;
    int canada, peru;
  };
  // With the search on, Entire still prints all 20 coins, 10 of each country, while Search prints
  // only the 10 Peru coins; after each run the search is still on with 10 in view.
  const Case cases[] = {{"entire", window.ExportEntire, 10, 10},
                        {"search", window.ExportSearch, 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.choice->setChecked(true);
    const QString file = InTemp(dir_, c.name);
    dialogs_.QueueFileName(file);
    // Registered before the click, since the click stays inside the status dialog until the
    // handler presses OK.
    FinishNextRun();
    window.FileButton->click();
    const QString text = QString::fromUtf8(ReadBytes(file));
    EXPECT_EQ(text.count(u"Canada"_s), c.canada);
    EXPECT_EQ(text.count(u"Peru"_s), c.peru);
    EXPECT_TRUE(workspace_->search_on());
    EXPECT_EQ(InView(), 10);
  }
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(TMyReportTest, ACancelledPreviewShowsNoPreview) {
  // Enough coins for a run of many pages, so Cancel comes while it runs.
  dbase::Table& table = *workspace_->MyTable();
  table.BeginBulk();
  for (int i = 0; i < 3000; ++i) {
    table.Insert();
    table.SetText("Country", "Chile");
    table.Post();
  }
  table.EndBulk();
  bool preview_shown = false;
  TMyReport& window = Show();
  window.ReportBox->setCurrentRow(2);
  FinishNextRun(/*cancel=*/true);
  // Should a preview come up, it is noted and closed.
  QTimer watch;
  watch.setInterval(5);
  // A preview left open would keep the View click from returning; the timer stops when watch goes
  // out of scope at the end of the test.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* preview = qobject_cast<TMyPreview*>(QApplication::activeModalWidget())) {
      preview_shown = true;
      preview->accept();
    }
  });
  watch.start();
  window.ViewButton->click();
  EXPECT_FALSE(preview_shown);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(TMyReportTest, PreviewShowsThePagesAndPrintsASinglePageRange) {
  ChoosePdfPrinter();
  TMyReport& window = Show();
  window.ReportBox->setCurrentRow(2);  // three lines a coin: 20 coins fill two pages
  const QString pdf = InTemp(dir_, "RANGE.PDF");
  const QString whole = InTemp(dir_, "WHOLE.PDF");
  // Queued in the order they are asked for: PrintRange in the handler below takes RANGE.PDF, then
  // PrintReport takes WHOLE.PDF.
  dialogs_.QueueFileName(pdf);
  dialogs_.QueueFileName(whole);
  int pages = 0;
  FinishNextRun();
  // Answers false until the status dialog has closed and the preview is the active modal with a
  // page shown. It then drives the preview from inside its loop and ends it with accept, which
  // lets the View click return.
  PollUntil([&] {
    auto* preview = qobject_cast<TMyPreview*>(QApplication::activeModalWidget());
    if (preview == nullptr || preview->preview().CurrentPage() == 0) return false;
    pages = preview->preview().Pages();
    EXPECT_EQ(preview->windowTitle(), u"Three Line Report"_s);
    EXPECT_EQ(preview->PageLabel->text(), u"Page 1 of %1"_s.arg(pages));
    EXPECT_EQ(preview->ZoomEdit->text(), u"100.0"_s);
    preview->PageEdit->setText(u"2"_s);
    emit preview->PageEdit->editingFinished();
    EXPECT_EQ(preview->PageLabel->text(), u"Page 2 of %1"_s.arg(pages));
    OnNextModal([](QWidget* modal) {
      auto* range = qobject_cast<TPrintRange*>(modal);
      ASSERT_NE(range, nullptr);
      // The spaces around 2 are tolerated: the range printed is page 2 alone.
      range->StartPage->setText(u" 2 "_s);
      range->EndPage->setText(u"2"_s);
      range->PrintButton->click();
    });
    preview->PrintRange();
    preview->PrintReport();
    preview->accept();
    return true;
  });
  window.ViewButton->click();
  ASSERT_GE(pages, 2);
  const std::vector<QStringList> printed = testing_support::PdfPages(pdf);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(printed[0].filter(u"Page 2"_s).size() == 1) << printed[0].join(u'\n').toStdString();
  // Printing the whole report gives one PDF page for each preview page.
  EXPECT_EQ(testing_support::PdfPages(whole).size(), static_cast<size_t>(pages));
}

TEST(TPrintRangeTest, AcceptsARangeWithinThePagesAndNamesTheWrongEnd) {
  struct Case {
    const char* name;
    const char16_t* start;
    const char16_t* end;
    const char16_t* message;  // nothing: accepted
  };
  // With 3 pages: a start of 0, past 3, or not a number names the starting page; an end before the
  // start or past 3 names the ending page. A start of 4 is refused even with a matching end.
  const Case cases[] = {
      {"a single page", u"2", u"2", nullptr},
      {"the whole report", u"1", u"3", nullptr},
      {"start past the end of the report", u"4", u"4",
       u"Invalid Starting Page specified. Please correct."},
      {"start not a number", u"x", u"3", u"Invalid Starting Page specified. Please correct."},
      {"start zero", u"0", u"3", u"Invalid Starting Page specified. Please correct."},
      {"end before start", u"3", u"2", u"Invalid Ending Page specified.  Please correct."},
      {"end past the report", u"1", u"9", u"Invalid Ending Page specified.  Please correct."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    TPrintRange range(dialogs, 3);
    EXPECT_EQ(range.EndPage->text(), u"3"_s);
    range.StartPage->setText(QString::fromUtf16(c.start));
    range.EndPage->setText(QString::fromUtf16(c.end));
    // Calls the button's slot directly; an accepted range sets the result to Accepted and gives
    // the first and last pages.
    range.PrintButtonClick();
    if (c.message == nullptr) {
      EXPECT_EQ(range.result(), QDialog::Accepted);
      EXPECT_EQ(range.first(), QString::fromUtf16(c.start).toInt());
      EXPECT_EQ(range.last(), QString::fromUtf16(c.end).toInt());
      EXPECT_TRUE(dialogs.Texts().empty());
    } else {
      const std::pair<QString, QString> said{u"Error"_s, QString::fromUtf16(c.message)};
      EXPECT_EQ(dialogs.Texts(), std::vector{said});
    }
  }
}

}  // namespace
}  // namespace reports
