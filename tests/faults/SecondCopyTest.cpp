// A second copy of the program on the same collection, as another process: the commands that
// need the table to themselves refuse while it is open there, and records both copies add at
// once all arrive. (Sort order and search and replace test their refusal beside them.)
#include <gtest/gtest.h>

#include <QFile>
#include <string>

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

  // The other copy: opens the collection shared and holds it until told to let go.
  std::unique_ptr<ChildProcess> HoldElsewhere() {
    auto holder = std::make_unique<ChildProcess>([this](ParentLink& parent) {
      const auto table = dbase::Table::Open(Master().toStdString(), dbase::OpenAccess::kShared);
      parent.Send('h');
      parent.Wait();
      return 0;
    });
    char held = 0;
    EXPECT_TRUE(holder->Receive(&held, 1, 10000));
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

}  // namespace
