/*
 * Runs BackupRun for each kind of file against the fixture's MASTER.DBF and checks exactly which
 * dialogs it shows. The tests cover a target that is the source folder, a table held by another
 * process, too little free space and a write that fails partway. The file checks show that a
 * refused or failed run leaves any older backup byte for byte. After every run the workspace's
 * table must be open again, shared, as it was before. The expected texts must match character for
 * character, double spaces included.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "BackupFixture.h"
#include "backup/BackupRun.h"
#include "store/DatabasePaths.h"
#include "support/QtFiles.h"

namespace backup {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Texts = std::vector<std::pair<QString, QString>>;

// The message constants below are the exact texts the run must pass to the dialogs.
const QString kSucceeded = u"Backup completed successfully."_s;
const QString kFailed = u"An error occurred during backup.  Backup not completed."_s;
const QString kIdentical =
    u"Destination File and Source File are identical.  You cannot copy a file  over top of "
    u"itself.  Please choose a different directory/folder to backup to."_s;
const QString kExclusiveUse =
    u"Backing up the database requires exclusive use of the DBase File.  Make sure that the "
    u"DBase File is not in use by another program  or that no other users are running the "
    u"software or that no other copies of the software are in use."_s;
const QString kNoRoom =
    u"There is not enough room on the destination drive to perform a backup.  If you are "
    u"already using blank empty media, then you will need to use the ASCII Delimited "
    u"Import/Export functions for backup and restore purposes."_s;

class BackupRunTest : public BackupTest {
 protected:
  // Each call builds a fresh BackupRun over the fixture's workspace, dialogs and io_, so io_
  // settings changed between calls take effect on the next run.
  bool Run(FileKind kind, const QString& folder) {
    BackupRun run(*workspace_, dialogs_, io_);
    return run.Run(kind, folder);
  }
  QString Backup(const char* name) const { return Backups() + u'/' + QString::fromLatin1(name); }
};

TEST_F(BackupRunTest, ATableBackupCopiesTheTableAndLeavesItOpenAsItWas) {
  workspace_->EnableEndSearch();
  // Clearing the log here means the SetViewerOptions entry checked below can only come from the
  // backup run.
  workspace_->log.clear();
  EXPECT_TRUE(Run(FileKind::kTable, Backups()));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kSucceeded}}));
  // The success notice must not be shown under the wait state.
  EXPECT_FALSE(dialogs_.shown()[0].under_wait);
  EXPECT_TRUE(ReadBytes(Backup("MASTER.DBF")) == ReadBytes(Master()));
  // The index is never copied.
  EXPECT_EQ(FilesIn(Backups()), QStringList{u"MASTER.DBF"_s});
  ASSERT_NE(workspace_->MyTable(), nullptr);
  EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared);
  EXPECT_TRUE(workspace_->search_on());
  EXPECT_TRUE(workspace_->log.contains(u"SetViewerOptions"_s));
  // Records still come back in their natural order, so the table is reopened without any index
  // order left applied.
  EXPECT_EQ(Countries(*workspace_->MyTable()), (QStringList{u"Peru"_s, u"Chile"_s, u"Austria"_s}));
}

TEST_F(BackupRunTest, BackingUpIntoTheDatabasesOwnFolderCopiesNothing) {
  // Gives the lists and settings kinds a file to copy, so that each of them is refused for the
  // folder rather than for having nothing to copy.
  WriteBytes(Home() + u"/MASTER.001"_s, "Peru\r\n");
  WriteBytes(Home() + u"/MASTER.INI"_s, "[Sort]\r\n");
  for (FileKind kind : {FileKind::kTable, FileKind::kLists, FileKind::kSettings}) {
    const QStringList before = FilesIn(Home());
    dialogs_.ClearShown();
    EXPECT_FALSE(Run(kind, Home()));
    EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kIdentical}}));
    EXPECT_EQ(FilesIn(Home()), before);
  }
  // The same folder reached by another path is the same folder.
  dialogs_.ClearShown();
  // Backups()/../home resolves to Home(), so the paths are compared after resolving, not as text.
  EXPECT_FALSE(Run(FileKind::kTable, Backups() + u"/../home"_s));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kIdentical}}));
  ASSERT_NE(workspace_->MyTable(), nullptr);
}

TEST_F(BackupRunTest, ATableAnotherProcessHoldsIsNotBackedUpAndTheSearchStaysOn) {
  const TableHolder holder(*workspace_, Master());
  ASSERT_TRUE(holder.holding());
  // Enabled after the holder starts, since TableHolder closes and reopens the workspace's table.
  workspace_->EnableEndSearch();

  EXPECT_FALSE(Run(FileKind::kTable, Backups()));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kExclusiveUse}}));
  EXPECT_FALSE(dialogs_.shown()[0].under_wait);
  EXPECT_TRUE(FilesIn(Backups()).isEmpty());
  ASSERT_NE(workspace_->MyTable(), nullptr);
  EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared);
  EXPECT_TRUE(workspace_->search_on());
  // Even a refused run ends by restoring the viewer options.
  EXPECT_EQ(workspace_->log.last(), u"SetViewerOptions"_s);
}

TEST_F(BackupRunTest, ATableBackupNeedsRoomForTheWholeTable) {
  const uint64_t size = static_cast<uint64_t>(QFileInfo(Master()).size());
  struct Case {
    const char* name;
    uint64_t free;
    qsizetype older;  // an older backup's size, -1 for none
    bool backed_up;
  };
  const Case cases[] = {
      {"not enough room and no older copy", size - 1, -1, false},
      // The older copy stays until the new one is complete: it makes no room.
      {"not enough room beside an older copy", size - 1, 10, false},
      {"just enough room beside an older copy", size, 10, true},
  };
  for (const Case& c : cases) {
    QFile::remove(Backup("MASTER.DBF"));
    // An older value of -1 gives an empty array that is never written, so that case starts with no
    // backup file.
    const QByteArray older(std::max<qsizetype>(c.older, 0), 'o');
    if (c.older >= 0) WriteBytes(Backup("MASTER.DBF"), older);
    io_.free_space = c.free;
    dialogs_.ClearShown();
    EXPECT_EQ(Run(FileKind::kTable, Backups()), c.backed_up) << c.name;
    EXPECT_EQ(dialogs_.Texts(), (Texts{c.backed_up ? std::pair{u"Notice"_s, kSucceeded}
                                                   : std::pair{u"Error"_s, kNoRoom}}))
        << c.name;
    if (c.backed_up) {
      EXPECT_TRUE(ReadBytes(Backup("MASTER.DBF")) == ReadBytes(Master())) << c.name;
    } else if (c.older >= 0) {
      EXPECT_TRUE(ReadBytes(Backup("MASTER.DBF")) == older) << c.name;
    } else {
      EXPECT_FALSE(QFile::exists(Backup("MASTER.DBF"))) << c.name;
    }
    ASSERT_NE(workspace_->MyTable(), nullptr) << c.name;
    EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared) << c.name;
  }
}

TEST_F(BackupRunTest, AFailedWriteLeavesTheOldBackupIntact) {
  const QByteArray older = "an older backup";
  for (FileKind kind :
       {FileKind::kTable, FileKind::kLists, FileKind::kSettings, FileKind::kReports}) {
    const QString name = kind == FileKind::kTable      ? u"MASTER.DBF"_s
                         : kind == FileKind::kLists    ? u"MASTER.001"_s
                         : kind == FileKind::kSettings ? u"MASTER.INI"_s
                                                       : u"VOVIVUZ.URP"_s;
    if (kind != FileKind::kTable) WriteBytes(Home() + u'/' + name, QByteArray(5000, 'n'));
    WriteBytes(Backups() + u'/' + name, older);
    // A fresh FaultIo resets written_ to 0, so the 100-byte limit applies to each kind anew.
    io_ = FaultIo();
    // With buffered set the copy goes through Write. Write stops short after 100 bytes, well
    // before the 5000-byte sources end.
    io_.buffered = true;
    io_.full_after = 100;
    dialogs_.ClearShown();
    EXPECT_FALSE(Run(kind, Backups())) << name.toStdString();
    EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kFailed}})) << name.toStdString();
    EXPECT_TRUE(ReadBytes(Backups() + u'/' + name) == older) << name.toStdString();
    // No file whose name contains "." followed by the target name, such as a partial copy, may be
    // left behind.
    EXPECT_EQ(FilesIn(Backups()).filter(u"."_s + name).size(), 0) << name.toStdString();
    ASSERT_NE(workspace_->MyTable(), nullptr);
  }
}

TEST_F(BackupRunTest, ListsAreSavedFirstAndThoseThatExistAreCopied) {
  // Only the Country list exists (lower case, as another tool may have made it).
  WriteBytes(Home() + u"/MASTER.001"_s, "Peru\r\nChile\r\n");
  EXPECT_TRUE(Run(FileKind::kLists, Backups()));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kSucceeded}}));
  // The pick lists are saved under the base path, which has no extension, before anything is
  // copied.
  EXPECT_EQ(workspace_->log.first(), u"SavePickLists "_s + Home() + u"/MASTER"_s);
  EXPECT_EQ(FilesIn(Backups()), QStringList{u"MASTER.001"_s});
  EXPECT_EQ(ReadBytes(Backup("MASTER.001")), "Peru\r\nChile\r\n");
}

TEST_F(BackupRunTest, SettingsAreSavedFirstAndCopiedWhenThereIsAFile) {
  // With no MASTER.INI in the home folder, the run still reports success but copies nothing.
  EXPECT_TRUE(Run(FileKind::kSettings, Backups()));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kSucceeded}}));
  EXPECT_EQ(workspace_->log.first(), u"SaveDatabaseSettings "_s + Home() + u"/MASTER.INI"_s);
  EXPECT_TRUE(FilesIn(Backups()).isEmpty());

  WriteBytes(Home() + u"/MASTER.INI"_s, "[Sort]\r\nPrimary=3\r\n");
  dialogs_.ClearShown();
  EXPECT_TRUE(Run(FileKind::kSettings, Backups()));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kSucceeded}}));
  EXPECT_EQ(ReadBytes(Backup("MASTER.INI")), "[Sort]\r\nPrimary=3\r\n");
}

// The reports backup has its own wording for both refusals: "directory" alone in the
// identical-folder text, and the file's name in the no-room text.
TEST_F(BackupRunTest, TheReportDefinitionsHaveTheirOwnMessages) {
  WriteBytes(Home() + u"/VOVIVUZ.URP"_s, QByteArray(3000, 'r'));
  EXPECT_FALSE(Run(FileKind::kReports, Home()));
  // The report file is 3000 bytes, so 2999 free bytes are too few and 3000 are exactly enough.
  io_.free_space = 2999;
  EXPECT_FALSE(Run(FileKind::kReports, Backups()));
  EXPECT_FALSE(QFile::exists(Backup("VOVIVUZ.URP")));
  io_.free_space = 3000;
  EXPECT_TRUE(Run(FileKind::kReports, Backups()));
  EXPECT_EQ(ReadBytes(Backup("VOVIVUZ.URP")), QByteArray(3000, 'r'));
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s,
                    u"Destination File and Source File are identical.  You cannot copy a file  "
                    u"over top of itself.  Please choose a different directory to backup to."_s},
                   {u"Error"_s,
                    u"There is not enough room on the destination drive to backup this file.  "
                    u"You will need to free up space on the destination drive or use an "
                    u"alternative method to backup the \"VOVIVUZ.URP\" file."_s},
                   {u"Notice"_s, kSucceeded}}));
}

}  // namespace
}  // namespace backup
