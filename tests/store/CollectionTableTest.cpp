/*
 * Tests the functions that create and vet collection tables on disk: CheckDBaseFormat, MakeNewDB,
 * DBaseInUse, ApplySortOrder and RemoveMDXByte. Tables are made in a temporary folder and read
 * back through dbase::Table, the DBF header's MDX flag byte and an index check. The scripted
 * dialogs record each message, so a test can require the exact error or no message at all.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <string>
#include <vector>

#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"
#include "support/IndexCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// The refusal CheckDBaseFormat shows when a table's field names do not match kFieldTable.
const QString kNotOurs =
    u"This DBase file was not created with Quillbury Coins 97.  It cannot be opened.  You may, "
    u"however, import data from this file using the import function."_s;

class CollectionTableTest : public ::testing::Test {
 protected:
  QString File(const char* name) const { return QString::fromStdString(dir_.File(name)); }

  // A table whose columns are named `names`, all character fields.
  QString MakeTable(const char* file, const std::vector<std::string>& names) {
    std::vector<dbase::FieldDef> defs;
    for (const std::string& name : names) {
      // Every column is a character field of width 10, so only the names can make the format
      // checks differ.
      defs.push_back(dbase::MakeFieldDef(name, dbase::FieldKind::kCharacter, 10));
    }
    const QString path = File(file);
    dbase::Table::Create(NativePath(path), defs);
    return path;
  }

  static std::vector<std::string> CollectionNames() {
    std::vector<std::string> names;
    // Names in kFieldTable order, which is the reference the format check compares against.
    for (const FieldInfo& f : kFieldTable) names.emplace_back(f.name);
    return names;
  }

  // Reads byte 28 of the DBF header, the dBase flag that marks a production .MDX for the table.
  // Returns -1 if the file cannot be opened, is too short, or the read fails.
  static int MdxFlag(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(28)) return -1;
    char byte = 0;
    return file.getChar(&byte) ? byte : -1;
  }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
};

TEST_F(CollectionTableTest, FormatCheckComparesNamesAndCountOnly) {
  struct Case {
    const char* sentence;
    std::vector<std::string> names;
    bool passes;
  };
  std::vector<std::string> swapped = CollectionNames();
  std::swap(swapped[0], swapped[1]);
  std::vector<std::string> lower = CollectionNames();
  for (std::string& n : lower) {
    for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  std::vector<std::string> extra = CollectionNames();
  extra.emplace_back("Extra");
  std::vector<std::string> short_of_one = CollectionNames();
  short_of_one.pop_back();
  const Case cases[] = {
      // All character columns of width 10: types and widths are not compared.
      {"the twenty names in order pass", CollectionNames(), true},
      {"the same names in lower case pass", lower, true},
      {"two names swapped fail", swapped, false},
      {"a 21st field after the twenty fails", extra, false},
      {"nineteen fields fail", short_of_one, false},
  };
  for (const Case& c : cases) {
    // Fresh dialogs for each case, so messages from an earlier case do not count against the next.
    ScriptedDialogs dialogs;
    const QString path = MakeTable("T.DBF", c.names);
    // Names compare without regard to case but by position and count. Swapping two, adding one or
    // dropping one each fails with a single error.
    EXPECT_EQ(CheckDBaseFormat(dialogs, path), c.passes) << c.sentence;
    if (c.passes) {
      EXPECT_TRUE(dialogs.shown().empty()) << c.sentence;
    } else {
      EXPECT_EQ(dialogs.Texts(), (std::vector<std::pair<QString, QString>>{{u"Error"_s, kNotOurs}}))
          << c.sentence;
    }
  }
}

TEST_F(CollectionTableTest, FormatCheckShowsTheEngineErrorForAFileThatIsNoTable) {
  const QString path = File("NOTES.DBF");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Just some notes about coins, long enough to have a 32-byte header.\n");
  }
  // The bytes are kept to show that the failed check wrote nothing.
  const QByteArray before = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_FALSE(CheckDBaseFormat(dialogs_, path));
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
  // The engine's own message is shown, and it names the file.
  EXPECT_TRUE(dialogs_.shown()[0].text.contains(path)) << dialogs_.shown()[0].text.toStdString();
  // The missing .MDX must not lead to a byte written into somebody else's file.
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST_F(CollectionTableTest, MakeNewDBCreatesAnEmptyCollectionWithoutIndex) {
  const QString path = File("NEW.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  EXPECT_TRUE(CheckDBaseFormat(dialogs_, path));
  EXPECT_FALSE(QFileInfo::exists(File("NEW.MDX")));
  const auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kReadOnly);
  EXPECT_EQ(table->RecordCount(), 0u);
  EXPECT_EQ(table->tag_count(), 0);
  // The program reads money and quantities as numbers and the purchase date as a date.
  for (const FieldInfo& f : kFieldTable) {
    // Field numbers in kFieldTable start at 1; field indexes start at 0.
    const char type = table->field(f.number - 1).type;
    switch (f.kind) {
      case FieldKind::kText:
        EXPECT_EQ(type, 'C') << f.name;
        EXPECT_EQ(table->field(f.number - 1).width, f.width) << f.name;
        break;
      case FieldKind::kWholeNumber:
      case FieldKind::kMoney:
        // Either numeric field type is accepted for counts and money.
        EXPECT_TRUE(type == 'N' || type == 'F') << f.name;
        break;
      case FieldKind::kDate:
        EXPECT_EQ(type, 'D') << f.name;
        break;
    }
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(CollectionTableTest, MakeNewDBReplacesAnUnusedFileButNotOneInUse) {
  const QString path = File("OLD.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  {
    auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kShared);
    table->Insert();
    table->SetText("Country", "Peru");
    table->Post();

    // While a shared handle holds a record, MakeNewDB refuses, shows the in-use error and leaves
    // the record.
    EXPECT_FALSE(MakeNewDB(dialogs_, path));
    EXPECT_EQ(dialogs_.Texts(),
              (std::vector<std::pair<QString, QString>>{
                  {u"Error"_s, u"The table \""_s + path +
                                   u"\" is currently in use by another program.  New table "
                                   u"creation will be aborted."_s}}));
    EXPECT_EQ(table->RecordCount(), 1u);
  }
  // Cleared so the check after closing sees only new messages.
  dialogs_.ClearShown();
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  // Once the handle is closed, the same path is replaced by an empty table.
  EXPECT_EQ(dbase::Table::Open(NativePath(path), dbase::OpenAccess::kReadOnly)->RecordCount(), 0u);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(CollectionTableTest, InUseCheckSeesAnyOtherOpen) {
  const QString path = File("COINS.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  EXPECT_FALSE(DBaseInUse(path));
  {
    auto other = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kReadOnly);
    // Any open handle, even a read-only one, counts as in use; closing it ends that.
    EXPECT_TRUE(DBaseInUse(path));
  }
  EXPECT_FALSE(DBaseInUse(path));
}

TEST_F(CollectionTableTest, LostIndexIsSurvivedAndMadeAgainBySortOrder) {
  const QString path = File("COINS.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  // ApplySortOrder returns the name of the tag it built.
  EXPECT_EQ(ApplySortOrder(path, "Upper(Left(Country,80))"), kSortTagName);
  {
    auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kShared);
    for (const char* country : {"Peru", "chile", "Brazil"}) {
      table->Insert();
      table->SetText("Country", country);
      table->Post();
    }
  }
  // Building the index set the flag, so removing COINS.MDX leaves a table that points to a missing
  // index.
  ASSERT_EQ(MdxFlag(path), 1);
  ASSERT_TRUE(QFile::remove(File("COINS.MDX")));

  // The format check passes without a message and clears the flag, so the table is no longer tied
  // to the lost index.
  EXPECT_TRUE(CheckDBaseFormat(dialogs_, path));
  EXPECT_EQ(MdxFlag(path), 0);
  EXPECT_TRUE(dialogs_.shown().empty());

  // A new sort order creates the index file again and sets the flag again.
  EXPECT_EQ(ApplySortOrder(path, "Upper(Left(Country,80))"), kSortTagName);
  EXPECT_TRUE(QFileInfo::exists(File("COINS.MDX")));
  EXPECT_EQ(MdxFlag(path), 1);
  const testing_support::IndexReport report = testing_support::CheckIndex(NativePath(path));
  EXPECT_EQ(report.tags, std::vector<std::string>{"NEWINDEX"});
  EXPECT_EQ(report.fault, "");
  auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kShared);
  table->SetIndex(std::string(kSortTagName));
  std::vector<std::string> order;
  for (table->First(); !table->eof(); table->Next()) order.push_back(table->GetText("Country"));
  // Upper in the key makes the order ignore case, so chile sorts between Brazil and Peru.
  EXPECT_EQ(order, (std::vector<std::string>{"Brazil", "chile", "Peru"}));
}

TEST_F(CollectionTableTest, SortOrderReplacesTheOldTagAndAnEmptyOneLeavesTheFileAlone) {
  const QString path = File("COINS.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  EXPECT_EQ(ApplySortOrder(path, "Upper(Left(Country,80))"), kSortTagName);
  // A second expression replaces the tag rather than adding one.
  EXPECT_EQ(ApplySortOrder(path, "DTOS(PurchDate)"), kSortTagName);
  {
    auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kReadOnly);
    ASSERT_EQ(table->tag_count(), 1);
    // Stored with its names in upper case, as dBase readers expect.
    EXPECT_EQ(table->tag(0).expression, "DTOS(PURCHDATE)");
  }
  // An empty expression returns an empty name and leaves the existing single tag in place.
  EXPECT_EQ(ApplySortOrder(path, ""), "");
  EXPECT_EQ(testing_support::CheckIndex(NativePath(path)).tags,
            std::vector<std::string>{"NEWINDEX"});
}

TEST_F(CollectionTableTest, SortOrderNeedsTheTableToItself) {
  const QString path = File("COINS.DBF");
  ASSERT_TRUE(MakeNewDB(dialogs_, path));
  auto other = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kShared);
  // Another shared handle is still open, so building the index throws DatabaseError.
  EXPECT_THROW(ApplySortOrder(path, "Upper(Left(Country,80))"), dbase::DatabaseError);
}

TEST_F(CollectionTableTest, RemoveMdxByteLeavesOtherFilesAlone) {
  const QString tiny = File("TINY.DBF");
  {
    QFile file(tiny);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two bytes, too short to reach offset 28.
    file.write("\x03\x01", 2);
  }
  RemoveMDXByte(tiny);
  // The short file is not padded out.
  EXPECT_EQ(QFileInfo(tiny).size(), 2);
  RemoveMDXByte(File("MISSING.DBF"));
  // A missing file is not created.
  EXPECT_FALSE(QFileInfo::exists(File("MISSING.DBF")));
}

}  // namespace
}  // namespace store
