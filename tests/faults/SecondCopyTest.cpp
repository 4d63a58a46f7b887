// A second copy of the program on the same collection, as another process: the commands that
// need the table to themselves refuse while it is open there, and records both copies add at
// once all arrive. (Sort order and search and replace test their refusal beside them.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <string>

#include "backup/BackupRun.h"
#include "backup/RestoreRun.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabaseFiles.h"
#include "store/RecordingWorkspace.h"
#include "support/ChildProcess.h"
#include "support/IndexCheck.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "transfer/DelimitedReader.h"
#include "transfer/ImportRun.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ChildProcess;
using testing_support::ParentLink;
using testing_support::ScriptedDialogs;

class SecondCopyTest : public ::testing::Test {
 protected:
  SecondCopyTest() : folder_(QString::fromStdString(dir_.path())) {
    ScriptedDialogs quiet;
    EXPECT_TRUE(store::MakeNewDB(quiet, Master()));
    workspace_.set_current_database_path(Master());
    workspace_.set_sort_expression("UPPER(COUNTRY)");
    workspace_.set_index_name(std::string(store::kSortTagName));
    store::ApplySortOrder(Master(), workspace_.sort_expression());
    workspace_.OpenTable();
  }
  ~SecondCopyTest() override { workspace_.CloseTable(); }

  QString Master() const { return folder_ + u"/MASTER.DBF"_s; }

  void Add(dbase::Table& table, const std::string& country) {
    table.Insert();
    table.SetText("Country", country);
    table.Post();
  }

  // The other copy: opens the collection shared and holds it until told to let go. Forked
  // with no table open here: a child shares the files open in its parent at the fork, and
  // with them their locks.
  std::unique_ptr<ChildProcess> HoldElsewhere() {
    workspace_.CloseTable();
    auto holder = std::make_unique<ChildProcess>([this](ParentLink& parent) {
      const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
      parent.Send('h');
      parent.Wait();
      return 0;
    });
    char held = 0;
    EXPECT_TRUE(holder->Receive(&held, 1, 10000));
    workspace_.OpenTable();
    return holder;
  }

  testing_support::TempDir dir_;
  const QString folder_;
  store::RecordingWorkspace workspace_{folder_, false};
  ScriptedDialogs dialogs_;
};

TEST_F(SecondCopyTest, PackAndRebuildRefuseWhileTheOtherCopyHasTheCollection) {
  struct Case {
    const char* sentence;
    void (store::DatabaseFiles::*command)();
    const char* refusal_start;
  };
  const Case cases[] = {
      {"pack", &store::DatabaseFiles::PackDatabase, "Unable to pack table.  "},
      {"rebuild", &store::DatabaseFiles::RebuildIndexes, "Unable to reindex table.  "},
  };
  dbase::Table& table = *workspace_.MyTable();
  for (const char* country : {"Peru", "Chile", "Brazil"}) Add(table, country);
  table.First();
  table.Delete();  // Brazil
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    const auto holder = HoldElsewhere();
    dialogs_.ClearShown();
    dialogs_.QueueAnswer(true);
    store::DatabaseFiles files(workspace_, dialogs_);
    (files.*c.command)();
    ASSERT_EQ(dialogs_.Texts().size(), 2u);
    EXPECT_EQ(dialogs_.Texts()[1].first, u"Error"_s);
    EXPECT_TRUE(dialogs_.Texts()[1].second.startsWith(QString::fromUtf8(c.refusal_start)));
    ASSERT_NE(workspace_.MyTable(), nullptr);
    EXPECT_EQ(workspace_.MyTable()->access(), dbase::OpenAccess::kShared);
    holder->Send('x');
    EXPECT_TRUE(holder->Wait(10000).exited);
  }
  workspace_.CloseTable();
  // Nothing was packed: the deleted record is still in the file.
  EXPECT_EQ(
      dbase::DbfFile::Open(dbase::Env::Default(), Master().toStdString(), false)->record_count(),
      3u);
  EXPECT_EQ(testing_support::CheckIndex(Master().toStdString()).fault, "");
}

TEST_F(SecondCopyTest, RecordsBothCopiesAddAtOnceAllArrive) {
  constexpr int kLines = 20000;
  constexpr int kAdded = 1000;
  QByteArray lines;
  for (int i = 0; i < kLines; ++i) lines += "\"Imported " + QByteArray::number(i) + "\"\r\n";
  testing_support::WriteBytes(folder_ + u"/IN.TXT"_s, lines);

  // The other copy imports while this one adds coins one by one, as the edit window does.
  ChildProcess importer([this](ParentLink& parent) {
    store::RecordingWorkspace other(folder_, false);
    other.set_current_database_path(Master());
    other.set_index_name(std::string(store::kSortTagName));
    other.OpenTable();
    QFile file(folder_ + u"/IN.TXT"_s);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    transfer::DelimitedReader reader(file);
    transfer::FieldTitles titles;
    store::DateDisplay dates;
    parent.Send('s');
    const transfer::ImportResult result =
        transfer::ImportDelimited(reader, {1}, false, *other.MyTable(), dates, titles);
    other.CloseTable();
    return result.error || result.count != kLines ? 2 : 0;
  });
  char started = 0;
  ASSERT_TRUE(importer.Receive(&started, 1, 10000));
  dbase::Table& table = *workspace_.MyTable();
  for (int i = 0; i < kAdded; ++i) Add(table, "Added " + std::to_string(i));
  const ChildProcess::Status status = importer.Wait(120000);
  ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();

  table.Refresh();
  EXPECT_EQ(table.RecordCount(), static_cast<uint32_t>(kLines + kAdded));
  workspace_.CloseTable();
  EXPECT_EQ(testing_support::CheckIndex(Master().toStdString()).fault, "");
  const auto reopened = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
  EXPECT_EQ(reopened->RecordCount(), static_cast<uint32_t>(kLines + kAdded));
}

// A backup of the table and a restore over it while the other copy has it open and adds
// records: each refuses with its message and every record the other copy added is there
// afterwards. The restore also refuses a table the other copy opens while the backup is
// being copied over it, instead of taking the file from under it.
TEST_F(SecondCopyTest, BackupAndRestoreRefuseWhileTheOtherCopyAddsRecords) {
  constexpr int kAdded = 300;
  const QString from = folder_ + u"/from"_s;
  const QString to = folder_ + u"/to"_s;
  QDir().mkpath(from);
  QDir().mkpath(to);
  workspace_.set_database_base_path(folder_ + u"/MASTER"_s);
  workspace_.set_index_file_path(folder_ + u"/MASTER.MDX"_s);
  workspace_.set_settings_file_path(folder_ + u"/MASTER.INI"_s);
  for (const char* country : {"Peru", "Chile"}) Add(*workspace_.MyTable(), country);
  for (const char* name : {"MASTER.DBF", "COINS.DBF"}) {
    ASSERT_TRUE(store::MakeNewDB(dialogs_, from + u'/' + QString::fromLatin1(name)));
    Add(*dbase::Table::Open((from + u'/' + QString::fromLatin1(name)).toStdString(),
                            dbase::OpenAccess::kShared),
        "Backed up");
  }
  ASSERT_TRUE(store::MakeNewDB(dialogs_, folder_ + u"/COINS.DBF"_s));
  Add(*dbase::Table::Open((folder_ + u"/COINS.DBF"_s).toStdString(), dbase::OpenAccess::kShared),
      "Coins");

  // The other copy: opens the table (at once, or when told to), says so, adds kAdded records
  // one by one, and holds the table until told to let go. It is started before the run, so
  // that it shares none of the files the run has open.
  const auto adder = [this](const QString& path, bool open_at_once) {
    auto child = std::make_unique<ChildProcess>([this, path, open_at_once](ParentLink& parent) {
      if (!open_at_once) parent.Wait();
      const auto table = dbase::Table::Open(path.toStdString(), dbase::OpenAccess::kShared);
      parent.Send('o');
      for (int i = 0; i < kAdded; ++i) Add(*table, "Other " + std::to_string(i));
      parent.Send('a');
      parent.Wait();
      return 0;
    });
    if (open_at_once) {
      char opened = 0;
      EXPECT_TRUE(child->Receive(&opened, 1, 10000));
    }
    return child;
  };
  std::unique_ptr<ChildProcess> other;
  bool open_while_copying = false;
  // Stages as the window does; the other copy opens the table meanwhile when asked to.
  const backup::Stager stager = [&](const QString& source, const QString& destination, bool,
                                    backup::StagedCopy* staged) {
    const backup::CopyResult result =
        backup::StagedCopy::Stage(source, destination, backup::CopyIo::System(), {}, staged);
    if (open_while_copying) {
      other->Send('g');
      char opened = 0;
      EXPECT_TRUE(other->Receive(&opened, 1, 10000));
    }
    return result;
  };
  const QString exclusive_use =
      u"Error: Backing up the database requires exclusive use of the DBase File.  Make sure that "
      u"the DBase File is not in use by another program  or that no other users are running "
      u"the software or that no other copies of the software are in use."_s;
  const QString unable =
      u"Quillbury Coins 97: Unable to restore the database.  Make sure the database is not in "
      u"use by any other users or by another copy of the software."_s;
  struct Case {
    const char* sentence;
    bool restore;
    QString table;          // the one the other copy adds to
    bool open_during_copy;  // the other copy opens it only once the copy is under way
    QString refusal;
  };
  const Case cases[] = {
      {"a backup", false, Master(), false, exclusive_use},
      {"a restore over the open collection", true, Master(), false, unable},
      {"a restore over another table, opened during the copy", true, folder_ + u"/COINS.DBF"_s,
       true, unable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    other.reset();
    const uint32_t had =
        dbase::Table::Open(c.table.toStdString(), dbase::OpenAccess::kReadOnly)->RecordCount();
    open_while_copying = c.open_during_copy;
    // Forked with no table open here: a child shares the files open in its parent at the
    // fork, and with them their locks.
    workspace_.CloseTable();
    other = adder(c.table, !c.open_during_copy);
    workspace_.OpenTable();
    dialogs_.ClearShown();
    const QString chosen = from + u'/' + QFileInfo(c.table).fileName();
    const bool done =
        c.restore ? backup::RestoreRun(workspace_, dialogs_, backup::CopyIo::System(), stager)
                        .From(backup::FileKind::kTable, chosen)
                  : backup::BackupRun(workspace_, dialogs_, backup::CopyIo::System(), stager)
                        .Run(backup::FileKind::kTable, to);
    EXPECT_FALSE(done);
    ASSERT_NE(other, nullptr);
    char added = 0;
    EXPECT_TRUE(other->Receive(&added, 1, 60000));
    other->Send('x');
    EXPECT_TRUE(other->Wait(10000).exited);
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_TRUE(
        (dialogs_.Texts()[0].first + u": "_s + dialogs_.Texts()[0].second).startsWith(c.refusal))
        << dialogs_.Texts()[0].second.toStdString();

    ASSERT_NE(workspace_.MyTable(), nullptr);
    EXPECT_EQ(workspace_.current_database_path(), Master());
    const auto table = dbase::Table::Open(c.table.toStdString(), dbase::OpenAccess::kReadOnly);
    EXPECT_EQ(table->RecordCount(), had + kAdded);
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(folder_).entryList({u".*"_s}, QDir::Files | QDir::Hidden), QStringList());
  }
  workspace_.CloseTable();
  EXPECT_EQ(testing_support::CheckIndex(Master().toStdString()).fault, "");
}

}  // namespace
