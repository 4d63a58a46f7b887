/*
 * Drives the Backup and Restore windows through their keyboard accelerators and buttons, over the
 * fixture's MASTER.DBF. The tests check the captions, which kind is chosen and where focus goes.
 * They follow a table backup to its end and cancel a slowed copy while it runs. They also restore
 * the report definitions and check the ReportsRestored signal. folder_ is handed to each window,
 * and after a run it holds the folder that was chosen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "BackupFixture.h"
#include "backup/TMyBackup.h"
#include "backup/TMyRestore.h"
#include "support/QtFiles.h"

namespace backup {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Texts = std::vector<std::pair<QString, QString>>;

class BackupWindowsTest : public BackupTest {
 protected:
  // Shows `window` the way exec() would, without waiting in it.
  static void Present(QDialog& window) {
    window.show();
    window.activateWindow();
    // Waiting for the window to become active makes sure the key clicks that follow reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Alt and a letter; a button so chosen clicks itself a moment later, as it shows the click.
  static void Accelerator(QWidget& window, Qt::Key key) {
    QTest::keyClick(window.windowHandle(), key, Qt::AltModifier);
    // The pause lets the delayed click of a chosen button land before the test checks its effect.
    QTest::qWait(250);
  }
  static QStringList Captions(const TCopyWindow& window) {
    QStringList captions;
    // kind_buttons_ are listed in the order table, lists, settings, reports, going by the captions
    // the tests expect.
    for (const QRadioButton* radio : window.kind_buttons_) {
      captions << radio->objectName() + u' ' + radio->text();
    }
    return captions;
  }

  QString folder_;
};

TEST_F(BackupWindowsTest, TheBackupWindowCopiesTheTableIntoTheChosenFolderWithItsProgress) {
  folder_ = Backups();
  TMyBackup window(*workspace_, dialogs_, ui::WindowLook{}, folder_, nullptr, io_);
  Present(window);
  EXPECT_EQ(window.windowTitle(), u"Backup"_s);
  EXPECT_EQ(window.WhatPanel->title(), u"What To Back Up"_s);
  EXPECT_EQ(window.WherePanel->title(), u"&Where To Back Up To"_s);
  EXPECT_EQ(Captions(window), (QStringList{u"BackDBF Current &Database (*.DBF)"_s,
                                           u"BackLST Data &Lists of Current Database (*.0xx)"_s,
                                           u"BackINI Config &File of Current Database (*.INI)"_s,
                                           u"BackURP Global &Report Definitions (*.URP)"_s}));
  EXPECT_TRUE(window.kind_buttons_[0]->isChecked());
  EXPECT_EQ(window.ChosenFolder(), Backups());
  EXPECT_EQ(window.FolderLabel->text(), Backups());
  EXPECT_EQ(window.StartButton->text(), u"&Start Back Up"_s);

  // The accelerators choose the kind and reach the folder tree; Enter starts.
  Accelerator(window, Qt::Key_W);
  EXPECT_EQ(QApplication::focusWidget(), window.DirBox);
  Accelerator(window, Qt::Key_R);
  EXPECT_EQ(window.ChosenKind(), FileKind::kReports);
  Accelerator(window, Qt::Key_D);
  EXPECT_EQ(window.ChosenKind(), FileKind::kTable);
  // Return starts the backup, and the copy has finished by the time keyClick returns.
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);

  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, u"Backup completed successfully."_s}}));
  EXPECT_TRUE(ReadBytes(Backups() + u"/MASTER.DBF"_s) == ReadBytes(Master()));
  EXPECT_EQ(window.CopyGauge->value(), window.CopyGauge->maximum());
  EXPECT_EQ(window.CancelButton->text(), u"&Close"_s);
  // On success Cancel turns into Close and takes focus, while the window stays open for another
  // run.
  EXPECT_EQ(QApplication::focusWidget(), window.CancelButton);
  EXPECT_TRUE(window.StartButton->isEnabled());
  EXPECT_TRUE(window.isVisible());
  ASSERT_NE(workspace_->MyTable(), nullptr);

  // A refused run keeps the caption it has.
  TMyBackup again(*workspace_, dialogs_, ui::WindowLook{}, folder_, nullptr, io_);
  Present(again);
  again.ChooseFolder(Home());
  dialogs_.ClearShown();
  again.StartButton->click();
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(again.CancelButton->text(), u"&Cancel"_s);
  // Even though the run was refused, the window has written the folder it was given back into
  // folder_.
  EXPECT_EQ(folder_, Home());
}

TEST_F(BackupWindowsTest, TheWindowAnswersDuringATableCopyAndCancelStopsIt) {
  folder_ = Backups();
  // Each block waits 600 ms, so the timer at 150 ms fires during the copy. That is possible only
  // because the window keeps handling events while it copies.
  io_.block_delay_ms = 600;
  TMyBackup window(*workspace_, dialogs_, ui::WindowLook{}, folder_, nullptr, io_);
  Present(window);
  bool answered = false;
  QTimer::singleShot(150, &window, [&] {
    answered = true;
    EXPECT_TRUE(window.copying());
    EXPECT_FALSE(window.StartButton->isEnabled());
    EXPECT_FALSE(window.DirBox->isEnabled());
    EXPECT_TRUE(window.CancelButton->isEnabled());
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  });
  window.StartButton->click();
  // answered shows the timer callback ran inside StartButton->click(), that is, while the copy was
  // under way.
  EXPECT_TRUE(answered);
  EXPECT_FALSE(window.copying());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(dialogs_.Texts().empty());
  // Escape cancels the copy and leaves neither a partial file nor a message behind.
  EXPECT_TRUE(FilesIn(Backups()).isEmpty());
  EXPECT_EQ(window.CancelButton->text(), u"&Cancel"_s);
  EXPECT_TRUE(window.StartButton->isEnabled());
  ASSERT_NE(workspace_->MyTable(), nullptr);
  EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared);
}

TEST_F(BackupWindowsTest, TheRestoreWindowRestoresTheReportDefinitionsAndSaysSo) {
  folder_ = Backups();
  WriteBytes(Backups() + u"/VOVIVUZ.URP"_s, "restored");
  TMyRestore window(*workspace_, dialogs_, ui::WindowLook{}, folder_, nullptr, io_);
  int restored = 0;
  QObject::connect(&window, &TMyRestore::ReportsRestored, [&] { ++restored; });
  Present(window);
  EXPECT_EQ(window.windowTitle(), u"Restore"_s);
  EXPECT_EQ(window.WhatPanel->title(), u"What To Restore"_s);
  EXPECT_EQ(Captions(window), (QStringList{u"RestoreDBF &Database File (*.DBF)"_s,
                                           u"RestoreLST Data &Lists of a Database (*.0xx)"_s,
                                           u"RestoreINI Config &File of a Database (*.INI)"_s,
                                           u"RestoreURP Global &Report Definitions (*.URP)"_s}));
  EXPECT_EQ(window.StartButton->text(), u"&Start Restore"_s);

  Accelerator(window, Qt::Key_H);
  // Alt+H opens help on the shared backup-and-restore topic.
  EXPECT_EQ(workspace_->log.last(), u"ShowHelp Backup and Restore"_s);
  Accelerator(window, Qt::Key_R);
  // The queued name answers the file dialog that starting the restore opens.
  dialogs_.QueueFileName(Backups() + u"/VOVIVUZ.URP"_s);
  Accelerator(window, Qt::Key_S);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(ReadBytes(Home() + u"/VOVIVUZ.URP"_s), "restored");
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, u"Restore completed successfully."_s}}));
  EXPECT_EQ(window.CancelButton->text(), u"&Close"_s);
  // After a completed restore, Return closes the window.
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace backup
