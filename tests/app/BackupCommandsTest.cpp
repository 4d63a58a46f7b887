// The File menu's Back Up Data and Restore Data: their windows, and a restored report
// definitions file reaching the report window's list.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/TMain.h"
#include "backup/TMyBackup.h"
#include "backup/TMyRestore.h"
#include "reports/TMyReport.h"
#include "support/Modal.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

TEST(BackupCommandsTest, ARestoredReportFileIsWhatTheReportWindowLists) {
  TempDir dir;
  // Pointing XDG_CONFIG_HOME into the temporary folder keeps the settings the program reads and
  // writes out of the user's own configuration.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(dir.File("config"))));
  const QString home = QString::fromStdString(dir.File("home"));
  const QString backups = QString::fromStdString(dir.File("backups"));
  QDir().mkpath(home);
  QDir().mkpath(backups);
  ScriptedDialogs dialogs;
  // The second argument, false, starts the window outside browse mode, the same flag
  // GridOptionsTest's Start passes as browse.
  TMain window(home, false, dialogs);
  ASSERT_TRUE(window.Start());
  // An ASSERT inside this lambda returns only from the lambda, so a missing action is recorded as
  // a failure while the test goes on.
  auto trigger = [&window](const char* name) {
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr);
    action->trigger();
  };

  // Back Up Data copies the five built-in reports away.
  testing_support::OnNextModal([&](QWidget* modal) {
    // The handler is registered before the menu action fires because the backup window is modal
    // and blocks inside trigger() until it closes.
    auto* shown = qobject_cast<backup::TMyBackup*>(modal);
    ASSERT_NE(shown, nullptr);
    shown->ChooseFolder(backups);
    shown->kind_buttons_[3]->setChecked(true);
    shown->StartButton->click();
    // Cancel after Start closes the modal window so that trigger() can return.
    shown->CancelButton->click();
  });
  trigger("MenuBackup");
  const QByteArray five = testing_support::ReadBytes(backups + u"/VOVIVUZ.URP"_s);
  // An empty read means the backup wrote no report file, and every later step would then test
  // nothing.
  ASSERT_FALSE(five.isEmpty());
  // The backup gains a sixth report, a copy of the first.
  testing_support::WriteBytes(backups + u"/VOVIVUZ.URP"_s, five + five.left(five.size() / 5));

  // The appended part is the first size / 5 bytes: a 500-byte backup gains bytes 0 to 99 and grows
  // to 600. Queuing the file name answers the file question that Restore asks with this backup.
  dialogs.QueueFileName(backups + u"/VOVIVUZ.URP"_s);
  testing_support::OnNextModal([](QWidget* modal) {
    auto* shown = qobject_cast<backup::TMyRestore*>(modal);
    ASSERT_NE(shown, nullptr);
    shown->kind_buttons_[3]->setChecked(true);
    shown->StartButton->click();
    // The Cancel button reads &Close only after the restore has run, so this shows that Start
    // finished before the window is closed.
    EXPECT_EQ(shown->CancelButton->text(), u"&Close"_s);
    shown->CancelButton->click();
  });
  trigger("MenuRestore");

  // The value stays -1 if the report window never opens, so the count check below fails visibly
  // instead of reading a stale number.
  int reports = -1;
  testing_support::OnNextModal([&reports](QWidget* modal) {
    auto* shown = qobject_cast<reports::TMyReport*>(modal);
    ASSERT_NE(shown, nullptr);
    reports = shown->ReportBox->count();
    shown->ExitButton->click();
  });
  trigger("MenuReports");
  EXPECT_EQ(reports, 6);
  // Texts records every message shown, in order, and the test expects exactly one notice from each
  // command and nothing else.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::pair<QString, QString>>{
                                 {u"Notice"_s, u"Backup completed successfully."_s},
                                 {u"Notice"_s, u"Restore completed successfully."_s}}));
}

}  // namespace
}  // namespace app
