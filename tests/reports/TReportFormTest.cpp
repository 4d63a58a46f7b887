/*
 * Tests the status dialog of a report run: it shows the page being made, its Cancel stops the run
 * after that page, and its button then reads OK. The complete built-in report runs over 1000 coins
 * into memory while form.exec() holds the dialog open; a 1 ms timer watches the label, presses
 * Cancel at page 3 and presses OK once finished() is true.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "reports/TPageRecorder.h"
#include "reports/TReportForm.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

TEST(TReportFormTest, ShowsThePageBeingMadeAndCancelEndsTheRunAfterThatPage) {
  TempDir dir;
  const QString home = QString::fromStdString(dir.path());
  const QString master = home + u"/MASTER.DBF"_s;
  ScriptedDialogs dialogs;
  ASSERT_TRUE(store::MakeNewDB(dialogs, master));
  {
    const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
    table->BeginBulk();
    for (int i = 0; i < 1000; ++i) {
      table->Insert();
      table->SetText("Country", "Chile");
      table->Post();
    }
    table->EndBulk();
  }
  store::RecordingWorkspace workspace(home, false);
  workspace.set_current_database_path(master);
  workspace.OpenTable();

  TPageRecorder recorder(dialogs);
  recorder.StreamMode = TStreamMode::smMemory;
  const ReportDefinition complete = BuiltInReportDefinitions()[3];
  TReportForm form(workspace, dialogs, complete, OutputMode::kPreview, recorder);
  EXPECT_EQ(form.windowTitle(), u"Report Status Screen"_s);
  EXPECT_EQ(form.BitBtn1->text(), u"Cancel"_s);

  // Cancel is pressed while the label shows the third page being made.
  QString shown_at_cancel;
  // Each string, once set, keeps its branch from running again, so Cancel and OK are each pressed
  // once.
  QString shown_at_end;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (shown_at_cancel.isEmpty() && form.StatusLabel->text().startsWith(u"Printing Page 3"_s)) {
      shown_at_cancel = form.StatusLabel->text();
      form.BitBtn1->click();
    }
    if (form.finished() && shown_at_end.isEmpty()) {
      shown_at_end = form.StatusLabel->text();
      EXPECT_EQ(form.BitBtn1->text(), u"OK"_s);
      form.BitBtn1->click();
    }
  });
  poll.start();
  form.exec();
  EXPECT_EQ(shown_at_cancel, u"Printing Page 3\n\n"_s);
  EXPECT_EQ(shown_at_end, u"\nReport Canceled!"_s);
  EXPECT_TRUE(form.cancelled());
  // The page being made when Cancel came is finished and no page follows: three pages in all.
  EXPECT_EQ(recorder.PageNumber(), 3);
  // The run leaves the table's controls enabled again.
  EXPECT_FALSE(workspace.MyTable()->ControlsDisabled());
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace
}  // namespace reports
