/*
 * Tests RestoreRun, which brings a table, its pick lists, its settings file or the report
 * definitions back from a chosen backup, against a fixture workspace that records calls in a log
 * and scripted dialogs that record every message. Each test builds dBase tables in a backups
 * folder and a home data folder, and sets sort levels, FaultIo faults or other processes' holds.
 * It then calls From or Run and checks the shown messages, the files left in the folders, the
 * workspace paths and caption, and the records the reopened collection shows in its sort order.
 * The failure tests check that a refused or failed restore leaves the open table, its index and
 * its settings byte for byte as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "BackupFixture.h"
#include "backup/RestoreRun.h"
#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"
#include "support/IndexCheck.h"
#include "support/QtFiles.h"

namespace backup {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Texts = std::vector<std::pair<QString, QString>>;

// Message texts the dialogs must show word for word, double spaces included.
const QString kRestored = u"Restore completed successfully."_s;
const QString kFailed = u"An error occurred during restore.  Restore not completed."_s;
const QString kIdentical =
    u"Destination File and Source File are identical.  You cannot copy a file  over top of "
    u"itself.  Please choose a different directory/folder to restore from."_s;
const QString kUnable =
    u"Unable to restore the database.  Make sure the database is not in use by any other users "
    u"or by another copy of the software."_s;
const QString kNoRoom =
    u"There is not enough room on the destination drive to perform a restore.  You will need "
    u"to free up hard drive space before completing the restore."_s;
// Sort level value for the Country field; a level of 0 means no sort at that level.
constexpr int kCountry = 1;

class RestoreRunTest : public BackupTest {
 protected:
  bool Restore(FileKind kind, const QString& chosen) {
    // A fresh RestoreRun per call, with a callback that counts how many times the report
    // definitions were replaced, so tests can check the count never rises on failure.
    RestoreRun run(*workspace_, dialogs_, io_, {}, [this] { ++reports_replaced_; });
    return run.From(kind, chosen);
  }
  QString Backup(const char* name) const { return Backups() + u'/' + QString::fromLatin1(name); }
  QString InHome(const char* name) const { return Home() + u'/' + QString::fromLatin1(name); }
  // What the open collection shows, and that it is open for everyone.
  QStringList Shown() const {
    // A missing table is reported and gives an empty list, and an open table that is not shared
    // fails the check.
    EXPECT_NE(workspace_->MyTable(), nullptr);
    if (workspace_->MyTable() == nullptr) return {};
    EXPECT_EQ(workspace_->MyTable()->access(), dbase::OpenAccess::kShared);
    return Countries(*workspace_->MyTable());
  }
  // MASTER.DBF ordered by country through its NewIndex tag, as a database with a sort
  // order is.
  void SortMasterByCountry() {
    // The table is closed before the index is built on MASTER.DBF, then reopened so the new index
    // tag and sort order take effect; the index name comes back from ApplySortOrder.
    workspace_->CloseTable();
    workspace_->set_sort_levels({kCountry, 0, 0, 0});
    workspace_->set_sort_expression(store::SortExpression(workspace_->sort_levels()));
    workspace_->set_index_name(store::ApplySortOrder(Master(), workspace_->sort_expression()));
    workspace_->OpenTable();
  }
  QStringList HiddenFilesIn(const QString& folder) const {
    // Hidden names start with a dot, as scratch files do; any left in home means a copy did not
    // clean up.
    return FilesIn(folder).filter(QRegularExpression(u"^\\."_s));
  }

  int reports_replaced_ = 0;
};

TEST_F(RestoreRunTest, ATableRestoreOpensTheRestoredTableWithAFreshIndexAndItsOwnSettings) {
  struct Case {
    const char* name;
    store::SortLevels sort;
    QStringList shown;
    QStringList tags;
  };
  const Case cases[] = {
      {"sorted by country",
       {kCountry, 0, 0, 0},
       {u"Benin"_s, u"Chad"_s, u"Zambia"_s},
       {u"NEWINDEX"_s}},
      {"in record order", {0, 0, 0, 0}, {u"Zambia"_s, u"Benin"_s, u"Chad"_s}, {}},
  };
  // Each case starts over from an open MASTER, so the restore always switches from MASTER to
  // COINS.
  for (const Case& c : cases) {
    OpenMaster();
    MakeCollection(Backup("COINS.DBF"), {{"Zambia", "1970"}, {"Benin", "1980"}, {"Chad", "1990"}});
    // An older COINS in the data folder with an index of other records: both are replaced.
    MakeCollection(InHome("COINS.DBF"), {{"Old", "1900"}});
    // Builds an index on Year over the old records, so a restore that kept the old index would
    // sort the new records wrongly or report an index fault.
    store::ApplySortOrder(InHome("COINS.DBF"), "Upper(Left(Year,80))");
    // Sort settings are keyed by the settings file path and read back when the restored database's
    // settings are loaded, which decides its sort order.
    workspace_->sort_settings[InHome("COINS.INI")] = c.sort;
    dialogs_.ClearShown();
    workspace_->log.clear();

    EXPECT_TRUE(Restore(FileKind::kTable, Backup("COINS.DBF"))) << c.name;
    EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kRestored}})) << c.name;
    EXPECT_EQ(workspace_->caption, u"Quillbury Coins 97 (COINS)"_s) << c.name;
    EXPECT_EQ(workspace_->current_database_path(), InHome("COINS.DBF")) << c.name;
    EXPECT_EQ(workspace_->settings_file_path(), InHome("COINS.INI")) << c.name;
    // Zambia 1970, Benin 1980 and Chad 1990 come back as Benin, Chad, Zambia when sorted by
    // country and in entry order otherwise.
    EXPECT_EQ(Shown(), c.shown) << c.name;
    // The collection left keeps its settings and lists; the restored one brings its own.
    for (const QString& line :
         {u"SaveDatabaseSettings "_s + InHome("MASTER.INI"), u"SavePickLists "_s + InHome("MASTER"),
          u"LoadPickLists "_s + InHome("COINS"), u"ReadDatabaseSettings "_s + InHome("COINS.INI"),
          u"DoFileSpecific"_s}) {
      EXPECT_TRUE(workspace_->log.contains(line)) << c.name << ": " << line.toStdString();
    }
    // Closed before checking so the index file is read as the restore left it on disk.
    workspace_->CloseTable();
    const testing_support::IndexReport index =
        testing_support::CheckIndex(store::NativePath(InHome("COINS.DBF")));
    // A sort order means one NEWINDEX tag; record order means no index file at all, so the old
    // Year index must be gone.
    EXPECT_EQ(index.has_index, !c.tags.isEmpty()) << c.name;
    EXPECT_EQ(index.fault, "") << c.name;
    EXPECT_EQ(QString::fromStdString(index.tags.empty() ? "" : index.tags[0]),
              c.tags.isEmpty() ? QString() : c.tags[0])
        << c.name;
    EXPECT_TRUE(HiddenFilesIn(Home()).isEmpty()) << c.name;
    // The backup is still there and not empty after the restore.
    EXPECT_TRUE(ReadBytes(Backup("COINS.DBF")).size() > 0) << c.name;
  }
}

TEST_F(RestoreRunTest, RestoringTheOpenTablesBackupReplacesItsRecords) {
  SortMasterByCountry();
  MakeCollection(Backup("MASTER.DBF"), {{"Zambia", "1970"}, {"Benin", "1980"}});
  // The backup's settings also sort by country, so the records shown come back sorted.
  workspace_->sort_settings[InHome("MASTER.INI")] = {kCountry, 0, 0, 0};
  // A search in effect before the restore must be switched off after it.
  workspace_->EnableEndSearch();
  EXPECT_TRUE(Restore(FileKind::kTable, Backup("MASTER.DBF")));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kRestored}}));
  EXPECT_EQ(Shown(), (QStringList{u"Benin"_s, u"Zambia"_s}));
  EXPECT_FALSE(workspace_->search_on());
  EXPECT_EQ(workspace_->caption, u"Quillbury Coins 97 (MASTER)"_s);
  EXPECT_TRUE(HiddenFilesIn(Home()).isEmpty());
}

TEST_F(RestoreRunTest, TheOpenTableOrOneAlreadyInTheDataFolderIsNotRestoredOverItself) {
  MakeCollection(InHome("OTHER.DBF"), {{"Peru", "1990"}});
  for (const QString& chosen :
       {Master(), InHome("OTHER.DBF"), Backups() + u"/../home/MASTER.DBF"_s}) {
    dialogs_.ClearShown();
    EXPECT_FALSE(Restore(FileKind::kTable, chosen)) << chosen.toStdString();
    EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, kIdentical}})) << chosen.toStdString();
  }
  // None of the refused restores changed or reopened the open table.
  EXPECT_EQ(Shown(), (QStringList{u"Peru"_s, u"Chile"_s, u"Austria"_s}));
}

TEST_F(RestoreRunTest, ATableAnotherProcessHoldsIsNotReplaced) {
  MakeCollection(Backup("MASTER.DBF"), {{"Zambia", "1970"}});
  const QByteArray before = ReadBytes(Master());
  // Another holder keeps the table open for as long as holder lives, so the restore cannot take
  // it.
  const TableHolder holder(*workspace_, Master());
  ASSERT_TRUE(holder.holding());

  EXPECT_FALSE(Restore(FileKind::kTable, Backup("MASTER.DBF")));
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Quillbury Coins 97"_s, kUnable}}));
  // The refusal is shown on its own, not behind a wait dialog.
  EXPECT_FALSE(dialogs_.shown()[0].under_wait);
  EXPECT_TRUE(ReadBytes(Master()) == before);
  EXPECT_EQ(Shown(), (QStringList{u"Peru"_s, u"Chile"_s, u"Austria"_s}));
}

TEST_F(RestoreRunTest, ARestoreThatFailsLeavesTheOpenCollectionAsItWas) {
  SortMasterByCountry();
  // Both files are read after the sort has built MASTER.MDX, so the checks at the end cover the
  // index as well as the table.
  const QByteArray table_before = ReadBytes(Master());
  const QByteArray index_before = ReadBytes(InHome("MASTER.MDX"));
  ASSERT_FALSE(index_before.isEmpty());
  MakeCollection(Backup("MASTER.DBF"), {{"Zambia", "1970"}});
  MakeCollection(Backup("COINS.DBF"), {{"Zambia", "1970"}});
  // A table with the collection's field names whose Country is a number: it passes the
  // format check, but the sort order on Country cannot index it.
  std::vector<dbase::FieldDef> odd = store::CollectionFieldDefs();
  odd[0] = dbase::MakeFieldDef(odd[0].name, dbase::FieldKind::kInteger);
  dbase::Table::Create(store::NativePath(Backup("ODD.DBF")), odd);
  workspace_->sort_settings[InHome("ODD.INI")] = {kCountry, 0, 0, 0};
  // With free space one byte below the backup's size, the room check must fail.
  const uint64_t size = static_cast<uint64_t>(QFileInfo(Backup("MASTER.DBF")).size());

  struct Case {
    const char* name;
    const char* chosen;
    // 100 bytes into the write the fake disk fills up, well before the table is done.
    int64_t full_after;
    std::optional<uint64_t> free;
    std::pair<QString, QString> message;
  };
  const Case cases[] = {
      {"a failed write over the open table",
       "MASTER.DBF",
       100,
       std::nullopt,
       {u"Error"_s, kFailed}},
      {"a failed write of another table", "COINS.DBF", 100, std::nullopt, {u"Error"_s, kFailed}},
      {"no room for the table", "MASTER.DBF", -1, size - 1, {u"Error"_s, kNoRoom}},
  };
  for (const Case& c : cases) {
    io_ = FaultIo();
    // Buffered, so the disk-full fault goes through the buffered write path.
    io_.buffered = true;
    io_.full_after = c.full_after;
    io_.free_space = c.free;
    dialogs_.ClearShown();
    EXPECT_FALSE(Restore(FileKind::kTable, Backups() + u'/' + QString::fromLatin1(c.chosen)))
        << c.name;
    // Each case must show only its own message, since the dialogs are cleared first.
    EXPECT_EQ(dialogs_.Texts(), Texts{c.message}) << c.name;
  }
  // Clears the faults, so the ODD restore fails only because its index cannot be built.
  io_ = FaultIo();
  dialogs_.ClearShown();
  EXPECT_FALSE(Restore(FileKind::kTable, Backup("ODD.DBF")));
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  // The failure text only has to start with the standard message; anything more may follow it.
  EXPECT_TRUE(dialogs_.Texts()[0].second.startsWith(kFailed))
      << dialogs_.Texts()[0].second.toStdString();

  EXPECT_TRUE(ReadBytes(Master()) == table_before);
  EXPECT_TRUE(ReadBytes(InHome("MASTER.MDX")) == index_before);
  // No scratch file or other table may remain in home after any of the failures.
  EXPECT_EQ(FilesIn(Home()), (QStringList{u"MASTER.DBF"_s, u"MASTER.MDX"_s}));
  EXPECT_EQ(workspace_->current_database_path(), Master());
  EXPECT_EQ(workspace_->caption, u"Quillbury Coins 97 (MASTER)"_s);
  EXPECT_EQ(workspace_->sort_levels(), (store::SortLevels{kCountry, 0, 0, 0}));
  // The open collection is still sorted by country after every failure, since the sort levels and
  // index are untouched.
  EXPECT_EQ(Shown(), (QStringList{u"Austria"_s, u"Chile"_s, u"Peru"_s}));
}

// A damaged backup never replaces the collection: the restore refuses it before copying,
// with a message that says what is wrong, and the open collection stays as it was.
TEST_F(RestoreRunTest, ADamagedBackupIsRefusedAndTheOpenCollectionStaysAsItWas) {
  MakeCollection(Backup("MASTER.DBF"), {{"Zambia", "1970"}, {"Benin", "1980"}, {"Chad", "1990"}});
  const QByteArray good = ReadBytes(Backup("MASTER.DBF"));
  // Opened only to read the header and record lengths, which the damaged cases use to cut the file
  // at chosen offsets.
  const auto header =
      dbase::DbfFile::Open(dbase::Env::Default(), store::NativePath(Backup("MASTER.DBF")), false);
  const qsizetype start = header->header_length();
  const qsizetype length = header->record_length();
  // The dBase header keeps the record count as a little-endian 32-bit value at byte 4; the good
  // file counts 3, so replacing the low byte alone sets the whole count.
  const auto with_count = [&](uint8_t count) {
    QByteArray bytes = good;
    bytes[4] = static_cast<char>(count);
    return bytes;
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;  // in the message
  };
  const Case cases[] = {
      {"cut off inside a record", good.left(start + length + length / 2),
       "its header counts 3 records, but the file holds 1 and part of another"},
      {"cut off after whole records", good.left(start + 2 * length),
       "its header counts 3 records, but the file holds 2"},
      {"a header counting fewer records than the file holds", with_count(1),
       "its header counts 1 record, but the file holds 3"},
      {"a header counting more records than the file holds", with_count(200),
       "its header counts 200 records, but the file holds 3"},
      {"cut off inside its header", good.left(40), "does not fit the file"},
  };
  const QByteArray table_before = ReadBytes(Master());
  for (const Case& c : cases) {
    // Tags each assertion in the loop with the case name, since ASSERT_EQ inside the loop would
    // otherwise not say which case failed.
    SCOPED_TRACE(c.name);
    WriteBytes(Backup("MASTER.DBF"), c.bytes);
    dialogs_.ClearShown();
    EXPECT_FALSE(Restore(FileKind::kTable, Backup("MASTER.DBF")));
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts()[0].first, u"Error"_s);
    EXPECT_TRUE(dialogs_.Texts()[0].second.contains(QString::fromUtf8(c.says)))
        << dialogs_.Texts()[0].second.toStdString();
    EXPECT_TRUE(ReadBytes(Master()) == table_before);
    EXPECT_EQ(Shown(), (QStringList{u"Peru"_s, u"Chile"_s, u"Austria"_s}));
    // No scratch or extra file may be left in home after a refusal.
    EXPECT_EQ(FilesIn(Home()), QStringList{u"MASTER.DBF"_s});
  }
}

TEST_F(RestoreRunTest, ListsComeFromTheChosenFolderUnderTheOpenDatabasesName) {
  struct Case {
    const char* name;
    QStringList in_backup;
    Texts messages;
  };
  const Case cases[] = {
      {"all three",
       {u"MASTER.001"_s, u"MASTER.002"_s, u"MASTER.003"_s},
       {{u"Notice"_s, u"ALL proper \"Data List\" files restored successfully."_s}}},
      {"no Topic list",
       {u"MASTER.001"_s, u"MASTER.003"_s},
       {{u"Warning"_s,
         u"The following file \"MASTER.002\" could not be located on the specified source "
         u"drive."_s},
        {u"Notice"_s,
         u"One or more files were not restored.  Restore may not have completed "
         u"successfully."_s}}},
  };
  for (const Case& c : cases) {
    // The backups folder is emptied each case so a list file from the first case cannot show up in
    // the second.
    QDir(Backups()).removeRecursively();
    QDir().mkpath(Backups());
    for (const char* ext : {".001", ".002", ".003"}) {
      // Every list in home starts as "current\r\n", so a list that was not restored keeps that
      // text.
      WriteBytes(Home() + u"/MASTER"_s + QString::fromLatin1(ext), "current\r\n");
    }
    // Each backup list holds its own name as text, so the check can tell which file came from
    // where.
    for (const QString& name : c.in_backup) WriteBytes(Backups() + u'/' + name, name.toUtf8());
    // The chosen table's name does not matter: lists are looked up under the open database's name,
    // MASTER.
    MakeCollection(Backup("WHATEVER.DBF"), {});
    dialogs_.ClearShown();
    workspace_->log.clear();
    EXPECT_TRUE(Restore(FileKind::kLists, Backup("WHATEVER.DBF"))) << c.name;
    EXPECT_EQ(dialogs_.Texts(), c.messages) << c.name;
    for (const char* ext : {".001", ".002", ".003"}) {
      const QString name = u"MASTER"_s + QString::fromLatin1(ext);
      EXPECT_EQ(ReadBytes(Home() + u'/' + name),
                c.in_backup.contains(name) ? name.toUtf8() : QByteArray("current\r\n"))
          << c.name << ext;
    }
    // The lists are reloaded after they are copied.
    EXPECT_EQ(workspace_->log.last(), u"LoadPickLists "_s + InHome("MASTER")) << c.name;
  }
}

TEST_F(RestoreRunTest, ASettingsRestoreAppliesTheOpenDatabasesOwnFile) {
  // Both tables exist in the backup so either can be chosen, and only the chosen one's settings
  // file is copied.
  MakeCollection(Backup("MASTER.DBF"), {});
  MakeCollection(Backup("COINS.DBF"), {});
  // A settings file whose sort order is by country: read back by the recording workspace.
  WriteBytes(Backup("MASTER.INI"), "restored master");
  WriteBytes(Backup("COINS.INI"), "restored coins");
  workspace_->sort_settings[InHome("MASTER.INI")] = {kCountry, 0, 0, 0};

  EXPECT_TRUE(Restore(FileKind::kSettings, Backup("COINS.DBF")));
  EXPECT_EQ(ReadBytes(InHome("COINS.INI")), "restored coins");
  // COINS is not the open database, so its restored settings are written to disk but not read in.
  EXPECT_FALSE(workspace_->log.contains(u"ReadDatabaseSettings "_s + InHome("MASTER.INI")));

  EXPECT_TRUE(Restore(FileKind::kSettings, Backup("MASTER.DBF")));
  EXPECT_EQ(ReadBytes(InHome("MASTER.INI")), "restored master");
  EXPECT_TRUE(workspace_->log.contains(u"ReadDatabaseSettings "_s + InHome("MASTER.INI")));
  EXPECT_EQ(workspace_->log.last(), u"DoFileSpecific"_s);
  // The restored sort order is in force, with its index.
  EXPECT_EQ(Shown(), (QStringList{u"Austria"_s, u"Chile"_s, u"Peru"_s}));

  // Without COINS.INI in the backup, the third restore shows a warning naming the missing file;
  // the dialogs were not cleared, so all three messages are checked together.
  QFile::remove(Backup("COINS.INI"));
  EXPECT_TRUE(Restore(FileKind::kSettings, Backup("COINS.DBF")));
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Notice"_s, u"Configuration File restored successfully."_s},
                   {u"Notice"_s, u"Configuration File restored successfully."_s},
                   {u"Warning"_s,
                    u"The following file \"COINS.INI\" could not be located on the specified "
                    u"source drive."_s}}));
}

TEST_F(RestoreRunTest, ListsAndSettingsOfADatabaseOutsideTheDataFolderGoBesideIt) {
  const QString elsewhere = root_ + u"/elsewhere"_s;
  MakeCollection(elsewhere + u"/COINS.DBF"_s, {{"Peru", "1990"}});
  workspace_->CloseTable();
  // Points the workspace at a database outside home, so lists and settings must follow its own
  // folder, not the data folder.
  workspace_->set_current_database_path(elsewhere + u"/COINS.DBF"_s);
  workspace_->set_database_base_path(elsewhere + u"/COINS"_s);
  workspace_->set_settings_file_path(elsewhere + u"/COINS.INI"_s);
  workspace_->OpenTable();
  for (const char* name : {"COINS.001", "COINS.002", "COINS.003", "COINS.INI"}) {
    WriteBytes(Backup(name), name);
  }
  MakeCollection(Backup("COINS.DBF"), {});
  EXPECT_TRUE(Restore(FileKind::kLists, Backup("COINS.DBF")));
  EXPECT_TRUE(Restore(FileKind::kSettings, Backup("COINS.DBF")));
  EXPECT_EQ(FilesIn(elsewhere), (QStringList{u"COINS.001"_s, u"COINS.002"_s, u"COINS.003"_s,
                                             u"COINS.DBF"_s, u"COINS.INI"_s}));
  EXPECT_EQ(ReadBytes(elsewhere + u"/COINS.INI"_s), "COINS.INI");
  // Home is untouched: nothing restored for COINS lands there.
  EXPECT_EQ(FilesIn(Home()), QStringList{u"MASTER.DBF"_s});
  EXPECT_TRUE(workspace_->log.contains(u"LoadPickLists "_s + elsewhere + u"/COINS"_s));
  EXPECT_TRUE(workspace_->log.contains(u"ReadDatabaseSettings "_s + elsewhere + u"/COINS.INI"_s));
}

TEST_F(RestoreRunTest, TheReportDefinitionsAreReplacedAndTheirListReadAgain) {
  WriteBytes(InHome("VOVIVUZ.URP"), "current");
  // The backup file does not exist yet, so this first restore fails with a message that it could
  // not be found.
  EXPECT_FALSE(Restore(FileKind::kReports, Backup("VOVIVUZ.URP")));
  // Choosing the file already in home is refused as copying a file over itself.
  EXPECT_FALSE(Restore(FileKind::kReports, InHome("VOVIVUZ.URP")));
  WriteBytes(Backup("VOVIVUZ.URP"), "restored");
  // "restored" is 8 bytes, so 7 free bytes fails the room check and 8 passes it.
  io_.free_space = 7;
  EXPECT_FALSE(Restore(FileKind::kReports, Backup("VOVIVUZ.URP")));
  // The report list is not read again after any failed restore.
  EXPECT_EQ(reports_replaced_, 0);
  io_.free_space = 8;
  EXPECT_TRUE(Restore(FileKind::kReports, Backup("VOVIVUZ.URP")));
  EXPECT_EQ(reports_replaced_, 1);
  EXPECT_EQ(ReadBytes(InHome("VOVIVUZ.URP")), "restored");
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s,
                    u"The Report Definitions file \"VOVIVUZ.URP\" could not be  located on the "
                    u"specified source drive."_s},
                   {u"Error"_s, kIdentical},
                   {u"Error"_s, kNoRoom},
                   {u"Notice"_s, kRestored}}));
}

TEST_F(RestoreRunTest, TheFileDialogAsksForTheKindsSourceAndCancelDoesNothing) {
  using Dialog = testing_support::ScriptedDialogs::FileDialog;
  const QString dbf = u"DBase Files (*.DBF)"_s;
  QString folder = Backups();
  // One RestoreRun for the whole test, so the folder it remembers carries from one Run to the
  // next.
  RestoreRun run(*workspace_, dialogs_, io_);
  for (FileKind kind :
       {FileKind::kTable, FileKind::kLists, FileKind::kSettings, FileKind::kReports}) {
    // A queued empty file name acts as Cancel in the file dialog, and Run then returns false.
    dialogs_.QueueFileName(std::nullopt);
    EXPECT_FALSE(run.Run(kind, folder));
  }
  EXPECT_EQ(dialogs_.file_dialogs(),
            (std::vector<Dialog>{
                {false, u"Restore Database File"_s, Backups(), dbf, u"DBF"_s, false},
                {false, u"Restore Data List Files"_s, Backups(), dbf, u"DBF"_s, false},
                {false, u"Restore Configuration File"_s, Backups(), dbf, u"DBF"_s, false},
                {false, u"Restore URP File"_s, Backup("VOVIVUZ.URP"), u"Reports Files (*.URP)"_s,
                 u"URP"_s, false}}));
  EXPECT_TRUE(dialogs_.Texts().empty());
  // A cancelled dialog leaves the starting folder unchanged.
  EXPECT_EQ(folder, Backups());

  // The next restore of the session starts where this one found its file.
  QDir().mkpath(Backups() + u"/deeper"_s);
  WriteBytes(Backups() + u"/deeper/VOVIVUZ.URP"_s, "restored");
  dialogs_.QueueFileName(Backups() + u"/deeper/VOVIVUZ.URP"_s);
  EXPECT_TRUE(run.Run(FileKind::kReports, folder));
  // After a successful restore, folder becomes the folder of the chosen file, so the next dialog
  // opens there.
  EXPECT_EQ(folder, Backups() + u"/deeper"_s);
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Notice"_s, kRestored}}));
}

}  // namespace
}  // namespace backup
