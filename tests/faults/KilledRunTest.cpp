// The long commands killed at a random instant, as a power cut or a killed process would stop
// them: the collection opens afterwards with every record that was posted, and its index
// matches its records. (Search and replace has its own such test beside it.)
#include <gtest/gtest.h>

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

}  // namespace
