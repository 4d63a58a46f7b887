// The long commands killed at a random instant, as a power cut or a killed process would stop
// them: the collection opens afterwards with every record that was posted, and its index
// matches its records. (Search and replace has its own such test beside it.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/BackupRun.h"
#include "backup/RestoreRun.h"
#include "dbase/Table.h"
#include "find/SortOrder.h"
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

constexpr int kCoins = 20000;
constexpr int kImported = 20000;

// Every record in view (the deleted ones left out), Country by Country, counted.
std::map<std::string, int> Countries(dbase::Table& table) {
  std::map<std::string, int> countries;
  table.SetIndex({});
  for (table.First(); !table.eof() && !table.IsEmpty(); table.Next()) {
    ++countries[table.GetText("Country")];
  }
  return countries;
}

class KilledRunTest : public ::testing::Test {
 protected:
  KilledRunTest() : folder_(QString::fromStdString(dir_.path())) {}

  QString Master() const { return folder_ + u"/MASTER.DBF"_s; }

  // kCoins coins sorted on Country, every tenth one deleted; an import file of kImported lines.
  void MakeCollection() {
    ScriptedDialogs quiet;
    QFile::remove(Master());
    QFile::remove(folder_ + u"/MASTER.MDX"_s);
    ASSERT_TRUE(store::MakeNewDB(quiet, Master()));
    const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
    table->BeginBulk();
    for (int i = 0; i < kCoins; ++i) {
      table->Insert();
      table->SetText("Country", (i % 10 == 0 ? "Gone " : "Kept ") + std::to_string(i % 97));
      table->SetText("Year", std::to_string(1800 + i % 200));
      table->Post();
    }
    table->EndBulk();
    table->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
    table->SetIndex({});
    for (table->First(); !table->eof(); table->Next()) {
      if (table->GetText("Country").starts_with("Gone")) {
        table->Delete();
        if (table->eof()) break;
      }
    }
    QByteArray lines;
    for (int i = 0; i < kImported; ++i) {
      lines += "\"Imported " + QByteArray::number(i) + "\",\"1.50\"\r\n";
    }
    testing_support::WriteBytes(folder_ + u"/IN.TXT"_s, lines);
  }

  // A workspace in the child, on the collection, sorted on Country.
  std::unique_ptr<store::RecordingWorkspace> OpenWorkspace() const {
    auto workspace = std::make_unique<store::RecordingWorkspace>(folder_, false);
    workspace->set_current_database_path(Master());
    workspace->set_settings_file_path(folder_ + u"/MASTER.INI"_s);
    workspace->set_sort_levels({1, 0, 0, 0});
    workspace->set_sort_expression(store::SortExpression(workspace->sort_levels()));
    workspace->set_index_name(std::string(store::kSortTagName));
    workspace->OpenTable();
    return workspace;
  }

  testing_support::TempDir dir_;
  const QString folder_;
};

struct Command {
  const char* sentence;
  // Runs in the child; `posted` is told how many records the command has posted so far.
  std::function<void(store::Workspace&, const std::function<void(int)>& posted)> run;
};

TEST_F(KilledRunTest, AKilledCommandLeavesEveryPostedRecordAndAMatchingIndex) {
  const Command commands[] = {
      {"import",
       [this](store::Workspace& workspace, const std::function<void(int)>& posted) {
         QFile file(folder_ + u"/IN.TXT"_s);
         if (!file.open(QIODevice::ReadOnly)) return;
         transfer::DelimitedReader reader(file);
         transfer::FieldTitles titles;
         store::DateDisplay dates;
         transfer::ImportDelimited(reader, {1, 6}, false, *workspace.MyTable(), dates, titles,
                                   [&](const transfer::ImportProgress& p) { posted(p.count); });
       }},
      {"a new sort order",
       [](store::Workspace& workspace, const std::function<void(int)>&) {
         ScriptedDialogs quiet;
         find::ChangeSortOrder(workspace, quiet, {2, 3, 1, 0});
       }},
      {"pack",
       [](store::Workspace& workspace, const std::function<void(int)>&) {
         ScriptedDialogs quiet;
         quiet.QueueAnswer(true);
         store::DatabaseFiles(workspace, quiet).PackDatabase();
       }},
      {"rebuild indexes",
       [](store::Workspace& workspace, const std::function<void(int)>&) {
         ScriptedDialogs quiet;
         quiet.QueueAnswer(true);
         store::DatabaseFiles(workspace, quiet).RebuildIndexes();
       }},
  };
  std::mt19937 random(1913);
  for (const Command& command : commands) {
    SCOPED_TRACE(command.sentence);
    // A first run to its end shows how long the command takes.
    std::chrono::microseconds whole{0};
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      MakeCollection();
      std::map<std::string, int> kept;
      {
        const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
        kept = Countries(*table);
      }
      ChildProcess child([&](ParentLink& parent) {
        const auto workspace = OpenWorkspace();
        parent.Send('r');
        command.run(*workspace, [&parent](int count) {
          // Each count reaches the parent whole, even when the kill comes right after.
          if (count % 50 == 0) parent.Send(&count, sizeof count);
        });
        parent.Send('d');
        workspace->CloseTable();
        return 0;
      });
      char ready = 0;
      ASSERT_TRUE(child.Receive(&ready, 1, 60000));
      const auto started = std::chrono::steady_clock::now();
      std::string heard;
      if (round == 0) {
        // Read as it comes, so the child never waits on a full pipe.
        heard = child.ReceiveFor(std::chrono::minutes(5));
        const ChildProcess::Status status = child.Wait(10000);
        ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();
        whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
      } else {
        heard = child.ReceiveFor(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, whole.count())(random)));
        child.Kill();
        child.Wait(10000);
        heard += child.ReceiveRest();
      }
      // The last whole count the child sent: that many imported records were posted.
      int posted = 0;
      const size_t counts = (heard.size() - (heard.ends_with('d') ? 1 : 0)) / sizeof(int);
      if (counts > 0)
        std::memcpy(&posted, heard.data() + (counts - 1) * sizeof(int), sizeof posted);

      // The next open mends an index the kill left half written; it never trusts it.
      std::map<std::string, int> now;
      {
        const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
        now = Countries(*table);
      }
      EXPECT_EQ(testing_support::CheckIndex(Master().toStdString()).fault, "");
      // Imported records come in file order: lines 0 .. n-1, each once.
      std::set<int> lines;
      int imported = 0;
      for (auto it = now.begin(); it != now.end();) {
        if (!it->first.starts_with("Imported ")) {
          ++it;
          continue;
        }
        imported += it->second;
        lines.insert(std::stoi(it->first.substr(9)));
        it = now.erase(it);
      }
      EXPECT_EQ(static_cast<int>(lines.size()), imported) << "a line imported twice";
      if (!lines.empty()) {
        EXPECT_EQ(*lines.rbegin(), imported - 1) << "a line left out";
      }
      EXPECT_EQ(now, kept) << "records of the collection lost or changed";
      EXPECT_GE(imported, posted);
      if (round == 0 && std::string_view(command.sentence) == "import") {
        EXPECT_EQ(imported, kImported);
      }
    }
  }
}

// Files whose names start with a dot: the scratch and kept files of a copy.
QStringList HiddenFilesIn(const QString& folder) {
  return QDir(folder).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
}

// A table backup, and a restore over the open collection, killed at a random instant: the
// collection opens afterwards as it was or as the backup had it, never a mix, with an index
// that matches it; the backup is the older one or the whole new one; and the next run is not
// put off by what the killed one left, nor leaves it lying about.
TEST_F(KilledRunTest, AKilledBackupOrRestoreLeavesAWholeCollection) {
  const QString backups = folder_ + u"/backups"_s;
  struct Run {
    const char* sentence;
    bool restore;
  };
  const Run runs[] = {{"a table backup", false},
                      {"a table restore over the open collection", true}};
  std::mt19937 random(1997);
  for (const Run& run : runs) {
    SCOPED_TRACE(run.sentence);
    QDir(backups).removeRecursively();
    QDir().mkpath(backups);
    const QString backup = backups + u"/MASTER.DBF"_s;
    {
      // An older backup, of other records than the collection's.
      ScriptedDialogs quiet;
      ASSERT_TRUE(store::MakeNewDB(quiet, backup));
      const auto table = dbase::Table::Open(backup.toStdString(), dbase::OpenAccess::kShared);
      table->BeginBulk();
      for (int i = 0; i < kCoins; ++i) {
        table->Insert();
        table->SetText("Country", "Backed up " + std::to_string(i % 89));
        table->Post();
      }
      table->EndBulk();
    }
    std::map<std::string, int> backed_up;
    {
      const auto table = dbase::Table::Open(backup.toStdString(), dbase::OpenAccess::kReadOnly);
      backed_up = Countries(*table);
    }
    // The workspace's steps, in the child and for the next run: the restored collection is
    // sorted on Country too.
    const auto open = [this] {
      auto workspace = OpenWorkspace();
      workspace->set_database_base_path(folder_ + u"/MASTER"_s);
      workspace->set_index_file_path(folder_ + u"/MASTER.MDX"_s);
      workspace->sort_settings[folder_ + u"/MASTER.INI"_s] = {1, 0, 0, 0};
      return workspace;
    };
    const auto go = [&](store::Workspace& workspace, store::Dialogs& dialogs) {
      return run.restore ? backup::RestoreRun(workspace, dialogs, backup::CopyIo::System())
                               .From(backup::FileKind::kTable, backup)
                         : backup::BackupRun(workspace, dialogs, backup::CopyIo::System())
                               .Run(backup::FileKind::kTable, backups);
    };
    std::chrono::microseconds whole{0};
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      MakeCollection();
      std::map<std::string, int> kept;
      {
        const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
        kept = Countries(*table);
      }
      const QByteArray older_backup = testing_support::ReadBytes(backup);
      ChildProcess child([&](ParentLink& parent) {
        const auto workspace = open();
        ScriptedDialogs dialogs;
        parent.Send('r');
        const bool done = go(*workspace, dialogs);
        parent.Send(done ? 'd' : 'f');
        return 0;
      });
      char ready = 0;
      ASSERT_TRUE(child.Receive(&ready, 1, 60000));
      const auto started = std::chrono::steady_clock::now();
      if (round == 0) {
        const std::string heard = child.ReceiveFor(std::chrono::minutes(5));
        const ChildProcess::Status status = child.Wait(10000);
        ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();
        ASSERT_EQ(heard, "d");
        whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
      } else {
        child.ReceiveFor(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, whole.count())(random)));
        child.Kill();
        child.Wait(10000);
      }

      std::map<std::string, int> now;
      {
        const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
        now = Countries(*table);
      }
      EXPECT_EQ(testing_support::CheckIndex(Master().toStdString()).fault, "");
      if (run.restore) {
        EXPECT_TRUE(now == kept || now == backed_up) << "neither the collection nor the backup";
      } else {
        EXPECT_TRUE(now == kept) << "records of the collection lost or changed";
        const QByteArray backed = testing_support::ReadBytes(backup);
        EXPECT_TRUE(backed == older_backup || backed == testing_support::ReadBytes(Master()))
            << "a backup neither old nor whole";
      }

      // The next run goes through and tidies up after the killed one.
      const auto workspace = open();
      ScriptedDialogs dialogs;
      EXPECT_TRUE(go(*workspace, dialogs));
      workspace->CloseTable();
      EXPECT_EQ(HiddenFilesIn(folder_), QStringList());
      EXPECT_EQ(HiddenFilesIn(backups), QStringList());
      if (run.restore) {
        const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
        EXPECT_TRUE(Countries(*table) == backed_up);
      }
    }
  }
}

}  // namespace
