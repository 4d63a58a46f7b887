// Start-up makes the report definitions ready: the built-ins in a new data folder, the reports
// of the older report file added and that file removed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QtEndian>
#include <cstring>

#include "app/TMain.h"
#include "reports/ReportFile.h"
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

// Builds one legacy report record by hand: byte 0 holds 3, the name "Old" follows, a little-endian
// 16-bit 90 sits at offset 31, and the rest stays zero. Constructing TMain alone, without Start,
// must remove KORVA.URP. It must also leave a report file that lists six names, the built-ins
// first and "Old" last.
TEST(ReportStartupTest, CreatingTheMainWindowMakesTheReportFileAndConvertsTheOldOne) {
  TempDir dir;
  // XDG_CONFIG_HOME points into the temporary folder, so the global settings file is written
  // there.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(dir.File("config"))));
  const QString home = QString::fromStdString(dir.File("home"));
  QDir().mkpath(home);
  QByteArray legacy(reports::kLegacyRecordSize, '\0');
  legacy[0] = 3;
  std::memcpy(legacy.data() + 1, "Old", 3);
  qToLittleEndian<int16_t>(90, legacy.data() + 31);
  testing_support::WriteBytes(home + u"/KORVA.URP"_s, legacy);

  ScriptedDialogs dialogs;
  { TMain window(home, false, dialogs); }
  // The window was destroyed at the closing brace above, so the report file is read only after the
  // window is gone.
  EXPECT_FALSE(QFileInfo::exists(home + u"/KORVA.URP"_s));
  ScriptedDialogs quiet;
  reports::ReportFile file(home, quiet);
  const QStringList names = file.ListReports();
  ASSERT_EQ(names.size(), 6);
  EXPECT_EQ(names.front(), u"Simple List Report"_s);
  EXPECT_EQ(names.back(), u"Old"_s);
}

TEST(ReportStartupTest, ReportsAndFilePrintShowTheReportWindow) {
  TempDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(dir.File("config"))));
  const QString home = QString::fromStdString(dir.File("home"));
  QDir().mkpath(home);
  ScriptedDialogs dialogs;
  TMain window(home, false, dialogs);
  ASSERT_TRUE(window.Start());
  for (const char16_t* command : {u"MenuReports", u"MenuPrint"}) {
    SCOPED_TRACE(QString::fromUtf16(command).toStdString());
    int reports = -1;
    // Both commands must open the report window; the callback counts its report list and exits so
    // that trigger() returns.
    testing_support::OnNextModal([&reports](QWidget* modal) {
      auto* shown = qobject_cast<reports::TMyReport*>(modal);
      ASSERT_NE(shown, nullptr);
      reports = shown->ReportBox->count();
      shown->ExitButton->click();
    });
    QAction* action = window.findChild<QAction*>(QString::fromUtf16(command));
    ASSERT_NE(action, nullptr);
    action->trigger();
    // A fresh data folder holds the built-in reports only: five of them.
    EXPECT_EQ(reports, 5);
  }
}

}  // namespace
}  // namespace app
