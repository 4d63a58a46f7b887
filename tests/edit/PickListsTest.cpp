/*
 * Tests the pick-list files: reading and writing one list, adding a value, naming the database and
 * default files, and PickLists, which loads a database's three lists or falls back to the
 * defaults. ReadPickList and WritePickList are checked byte for byte against files in a temporary
 * folder. The PickLists fixture builds a home folder of default lists beside an empty database
 * folder. Each test then traces which files a load or save reads or writes, and which Changed
 * signals go out. The last tests cover the items the list editor starts from and what its Ok
 * writes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "edit/ListEdit.h"
#include "edit/PickLists.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

QString Folder(const TempDir& dir) { return QString::fromStdString(dir.path()); }

// File names in the folder, sorted, so a test can see that a write left no extra or renamed file
// behind.
QStringList Names(const TempDir& dir) {
  return QDir(Folder(dir)).entryList(QDir::Files, QDir::Name);
}

TEST(ReadPickListTest, ReadsLinesByTheListRules) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList items;
  };
  // Each case writes raw bytes and compares the items read back. In the long-line case, 300 x's
  // give one item of kListLineLimit x's. The rest of that line is dropped rather than becoming a
  // new item, so Y comes next.
  const Case cases[] = {
      {"blank lines and lines of spaces are skipped, spaces around a value stay",
       "France\r\n\r\n   \r\n Costa Rica \r\n\t\r\nItaly\r\n",
       {u"France"_s, u" Costa Rica "_s, u"Italy"_s}},
      {"lines may end in LF alone or a lone CR, the last one in nothing",
       "A\nB\rC\r\n\nD",
       {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
      {"a line is cut after 255 characters",
       QByteArray(300, 'x') + "\r\nY",
       {QString(kListLineLimit, u'x'), u"Y"_s}},
      // Octal escapes, which stop after three digits: \347 is Windows-1252 "ç", \351 "é",
      // \200 "€"; \303\247 is "ç" in UTF-8.
      {"a single-byte file of an older version reads as Windows-1252",
       "Cura\347ao\r\nR\351union\r\n\200 1\r\n",
       {u"Curaçao"_s, u"Réunion"_s, u"€ 1"_s}},
      {"UTF-8, with or without a byte order mark",
       "\357\273\277Cura\303\247ao\r\n",
       {u"Curaçao"_s}},
      {"Ctrl+Z ends the text", "Gold\r\n\032junk\r\n", {u"Gold"_s}},
      {"an empty file gives an empty list", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The .001 extension is the one DatabaseListPath gives a country list.
    const QString path = InTemp(dir, "MASTER.001");
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ReadPickList(path), c.items);
  }
}

TEST(ReadPickListTest, MissingFileGivesAnEmptyListAndNameCaseIsForgiven) {
  TempDir dir;
  // Both a missing file and a missing folder read as an empty list rather than as an error.
  EXPECT_TRUE(ReadPickList(InTemp(dir, "MASTER.001")).isEmpty());
  EXPECT_TRUE(ReadPickList(InTemp(dir, "no-such-folder/MASTER.001")).isEmpty());
  WriteBytes(InTemp(dir, "coins.001"), "Peru\r\n");
  // The lookup ignores the case of the name, so COINS.001 finds coins.001 even on a case-sensitive
  // file system.
  EXPECT_EQ(ReadPickList(InTemp(dir, "COINS.001")), QStringList{u"Peru"_s});
}

TEST(WritePickListTest, WritesUtf8LinesEndedByCrLfInListOrder) {
  TempDir dir;
  const QString path = InTemp(dir, "MASTER.002");
  // The old file is longer than the new list, so the check also shows the old content is entirely
  // gone.
  WriteBytes(path, "an older and much longer list that must go entirely\r\n");
  ASSERT_TRUE(WritePickList(path, {u"Ships"_s, u" Curaçao "_s, u"Animals"_s}));
  // Items keep their order and their spaces. They are written as UTF-8 with no byte order mark,
  // and each one, the last included, ends in CR LF.
  EXPECT_EQ(ReadBytes(path), QByteArray("Ships\r\n Cura\303\247ao \r\nAnimals\r\n"));
  // An empty list leaves a zero-byte file rather than removing it.
  ASSERT_TRUE(WritePickList(path, {}));
  EXPECT_EQ(ReadBytes(path), QByteArray());
}

TEST(WritePickListTest, ReplacesAListWhoseNameDiffersInCase) {
  TempDir dir;
  WriteBytes(InTemp(dir, "coins.003"), "Fine\r\n");
  ASSERT_TRUE(WritePickList(InTemp(dir, "COINS.003"), {u"Mint"_s}));
  // The existing lower-case file is rewritten under its own name; no second file is made in upper
  // case.
  EXPECT_EQ(Names(dir), QStringList{u"coins.003"_s});
  EXPECT_EQ(ReadBytes(InTemp(dir, "coins.003")), QByteArray("Mint\r\n"));
}

TEST(WritePickListTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  TempDir dir;
  // A path in a missing folder fails before the root check, so this part runs even as root.
  EXPECT_FALSE(WritePickList(InTemp(dir, "missing/MASTER.001"), {u"Peru"_s}));
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const QString path = InTemp(dir, "MASTER.001");
  WriteBytes(path, "Peru\r\n");
  // With only read and execute for the owner, nothing can be created or renamed in the folder, so
  // the write has to fail.
  ASSERT_TRUE(QFile::setPermissions(Folder(dir), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_FALSE(WritePickList(path, {u"Chile"_s}));
  QFile::setPermissions(Folder(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(ReadBytes(path), QByteArray("Peru\r\n"));
  // No temporary or partial file is left next to the list.
  EXPECT_EQ(Names(dir), QStringList{u"MASTER.001"_s});
}

TEST(AddToListTest, AddsATrimmedValueOnceAndOtherLetterCaseAgain) {
  struct Step {
    QString value;
    bool appended;
  };
  // All steps act on one list in order, so each result depends on the ones before it. "  France "
  // is trimmed and added. "France" is then a duplicate. "FRANCE" differs in case and is added.
  // Blank values are refused. The tab-padded France trims to a duplicate.
  const Step steps[] = {
      {u"  France "_s, true}, {u"France"_s, false}, {u"FRANCE"_s, true},      {u"   "_s, false},
      {u""_s, false},         {u"Peru"_s, true},    {u"\tFrance\t"_s, false},
  };
  QStringList items{u"Chile"_s};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.value.toStdString());
    EXPECT_EQ(AddToList(items, step.value), step.appended);
  }
  EXPECT_EQ(items, (QStringList{u"Chile"_s, u"France"_s, u"FRANCE"_s, u"Peru"_s}));
}

TEST(ListPathsTest, NamesTheDatabaseAndDefaultFiles) {
  // The list kind picks .001, .002 or .003 after the database base name. Default lists take fixed
  // names in the home folder, with or without a trailing slash on it.
  EXPECT_EQ(DatabaseListPath(u"/d/MASTER"_s, PickList::kCountry), u"/d/MASTER.001"_s);
  EXPECT_EQ(DatabaseListPath(u"/d/MASTER"_s, PickList::kTopic), u"/d/MASTER.002"_s);
  EXPECT_EQ(DatabaseListPath(u"/d/MASTER"_s, PickList::kCondition), u"/d/MASTER.003"_s);
  EXPECT_EQ(DefaultListPath(u"/h"_s, PickList::kCountry), u"/h/COUNTRY.LST"_s);
  EXPECT_EQ(DefaultListPath(u"/h/"_s, PickList::kTopic), u"/h/TOPIC.LST"_s);
  EXPECT_EQ(DefaultListPath(u"/h"_s, PickList::kCondition), u"/h/CONDTION.LST"_s);
  EXPECT_EQ(MiscListPath(u"/h"_s), u"/h/MISC.LST"_s);
}

// A data folder with default lists and a database folder beside it.
class PickListsTest : public ::testing::Test {
 protected:
  // The defaults are two countries, one topic and two conditions, matching defaults_ in the order
  // All joins them. The db folder starts empty, so each test adds only the database files it
  // needs.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(home_));
    ASSERT_TRUE(QDir().mkpath(Folder(dir_) + u"/db"_s));
    WriteBytes(home_ + u"/COUNTRY.LST"_s, "Chile\r\nPeru\r\n");
    WriteBytes(home_ + u"/TOPIC.LST"_s, "Ships\r\n");
    WriteBytes(home_ + u"/CONDTION.LST"_s, "Fine\r\nMint\r\n");
  }

  // Joins the three lists in a fixed order, so one comparison covers all of them.
  QStringList All(const PickLists& lists) const {
    return lists.items(PickList::kCountry) + lists.items(PickList::kTopic) +
           lists.items(PickList::kCondition);
  }

  TempDir dir_;
  const QString home_ = Folder(dir_) + u"/home"_s;
  const QString base_ = Folder(dir_) + u"/db/MASTER"_s;
  const QStringList defaults_{u"Chile"_s, u"Peru"_s, u"Ships"_s, u"Fine"_s, u"Mint"_s};
};

TEST_F(PickListsTest, DatabaseWithItsCountryFileLoadsItsOwnThree) {
  WriteBytes(base_ + u".001"_s, "Japan\r\n");
  WriteBytes(base_ + u".003"_s, "Good\r\n");
  PickLists lists;
  QSignalSpy changed(&lists, &PickLists::Changed);
  lists.LoadAllList(base_, home_);
  EXPECT_EQ(lists.items(PickList::kCountry), QStringList{u"Japan"_s});
  EXPECT_TRUE(lists.items(PickList::kTopic).isEmpty());
  EXPECT_EQ(lists.items(PickList::kCondition), QStringList{u"Good"_s});
  // The grid's editors hear of every list, the emptied one too.
  ASSERT_EQ(changed.size(), kPickListCount);
  // The second signal names the topic list, so the signals follow list order, one per list.
  EXPECT_EQ(changed[1][0].value<PickList>(), PickList::kTopic);
}

TEST_F(PickListsTest, DatabaseWithoutItsCountryFileGetsTheDefaults) {
  // Topic and condition files exist but the country file does not, so all three lists come from
  // the defaults. The topic list left from the last database is replaced.
  WriteBytes(base_ + u".002"_s, "Birds\r\n");
  WriteBytes(base_ + u".003"_s, "Good\r\n");
  PickLists lists;
  lists.SetItems(PickList::kTopic, {u"from the last database"_s});
  lists.LoadAllList(base_, home_);
  EXPECT_EQ(All(lists), defaults_);
}

TEST_F(PickListsTest, CountryFileInOtherLetterCaseCounts) {
  // A lower-case file name beside the upper-case base name still counts as the country file.
  WriteBytes(Folder(dir_) + u"/db/master.001"_s, "Japan\r\n");
  PickLists lists;
  lists.LoadAllList(base_, home_);
  EXPECT_EQ(lists.items(PickList::kCountry), QStringList{u"Japan"_s});
}

TEST_F(PickListsTest, NewDatabaseOffersTheDefaultsAndKeepsThemOnceSaved) {
  PickLists lists;
  // The database has no files at all, so the defaults are loaded.
  lists.LoadAllList(base_, home_);
  EXPECT_EQ(All(lists), defaults_);
  lists.Add(PickList::kCountry, u"Japan"_s);
  // SaveAllLists writes all three database files, so the defaults become the database's own lists.
  lists.SaveAllLists(base_);
  EXPECT_EQ(ReadBytes(base_ + u".001"_s), QByteArray("Chile\r\nPeru\r\nJapan\r\n"));
  EXPECT_EQ(ReadBytes(base_ + u".002"_s), QByteArray("Ships\r\n"));
  EXPECT_EQ(ReadBytes(base_ + u".003"_s), QByteArray("Fine\r\nMint\r\n"));
  // The defaults stay as they were.
  EXPECT_EQ(ReadBytes(home_ + u"/COUNTRY.LST"_s), QByteArray("Chile\r\nPeru\r\n"));

  // A second load now finds .001 and reads the database files rather than the defaults.
  PickLists reopened;
  reopened.LoadAllList(base_, home_);
  EXPECT_EQ(reopened.items(PickList::kCountry), (QStringList{u"Chile"_s, u"Peru"_s, u"Japan"_s}));
}

TEST_F(PickListsTest, MissingDefaultsGiveEmptyLists) {
  // The folder has no .LST files, so each list is emptied rather than keeping its earlier items.
  TempDir empty;
  PickLists lists;
  lists.SetItems(PickList::kCountry, {u"Peru"_s});
  lists.LoadDefaultList(Folder(empty));
  EXPECT_TRUE(All(lists).isEmpty());
}

TEST_F(PickListsTest, SavedDefaultsAreWhatANewDatabaseStartsWith) {
  PickLists lists;
  lists.SetItems(PickList::kCountry, {u"Japan"_s});
  lists.SetItems(PickList::kTopic, {u"Birds"_s, u"Ships"_s});
  lists.SetItems(PickList::kCondition, {});
  lists.SaveDefaultLists(home_);
  // An empty list still writes its file, with no bytes in it.
  EXPECT_EQ(ReadBytes(home_ + u"/CONDTION.LST"_s), QByteArray());
  PickLists fresh;
  // NEW has no files, so it starts from the defaults just saved.
  fresh.LoadAllList(Folder(dir_) + u"/db/NEW"_s, home_);
  EXPECT_EQ(All(fresh), (QStringList{u"Japan"_s, u"Birds"_s, u"Ships"_s}));
}

TEST_F(PickListsTest, AddTellsOnlyWhenTheListChanged) {
  PickLists lists;
  QSignalSpy changed(&lists, &PickLists::Changed);
  // The value is trimmed before it is added. Only this first call changes the list, so exactly one
  // Changed signal is expected.
  EXPECT_TRUE(lists.Add(PickList::kTopic, u" Ships "_s));
  EXPECT_FALSE(lists.Add(PickList::kTopic, u"Ships"_s));
  EXPECT_FALSE(lists.Add(PickList::kTopic, u" "_s));
  EXPECT_EQ(lists.items(PickList::kTopic), QStringList{u"Ships"_s});
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].value<PickList>(), PickList::kTopic);
}

TEST_F(PickListsTest, EditorStartsFromTheListItEdits) {
  PickLists lists;
  lists.LoadAllList(base_, home_);
  // The pick-list kinds start from the loaded lists. Miscellaneous has no PickLists entry; it
  // reads MISC.LST from the home folder under the same line rules, which is why its blank line
  // goes.
  EXPECT_EQ(ListEditItems(ListKind::kCondition, lists, home_), (QStringList{u"Fine"_s, u"Mint"_s}));
  EXPECT_TRUE(ListEditItems(ListKind::kMiscellaneous, lists, home_).isEmpty());
  WriteBytes(home_ + u"/MISC.LST"_s, "Proof\r\n\r\nGold\r\n");
  EXPECT_EQ(ListEditItems(ListKind::kMiscellaneous, lists, home_),
            (QStringList{u"Proof"_s, u"Gold"_s}));
}

TEST_F(PickListsTest, EditorOkReplacesADatabaseListAndWritesTheDatabaseFiles) {
  PickLists lists;
  lists.LoadAllList(base_, home_);
  // Duplicates stay as given. The edited list replaces the topic list whole, and all three
  // database files are written, country and condition with their items unchanged.
  ApplyListEdit(ListKind::kTopic, {u"Ships"_s, u"Ships"_s, u"Birds"_s}, lists, home_, base_);
  EXPECT_EQ(lists.items(PickList::kTopic), (QStringList{u"Ships"_s, u"Ships"_s, u"Birds"_s}));
  EXPECT_EQ(ReadBytes(base_ + u".001"_s), QByteArray("Chile\r\nPeru\r\n"));
  EXPECT_EQ(ReadBytes(base_ + u".002"_s), QByteArray("Ships\r\nShips\r\nBirds\r\n"));
  EXPECT_EQ(ReadBytes(base_ + u".003"_s), QByteArray("Fine\r\nMint\r\n"));
  EXPECT_FALSE(QFile::exists(home_ + u"/MISC.LST"_s));
}

TEST_F(PickListsTest, EditorOkOnMiscellaneousCreatesMiscLstAndLeavesThePickLists) {
  PickLists lists;
  lists.LoadAllList(base_, home_);
  QSignalSpy changed(&lists, &PickLists::Changed);
  // Miscellaneous writes MISC.LST in the home folder and leaves the pick lists alone, with no
  // Changed signal. The database files are still written, holding the lists as loaded.
  ApplyListEdit(ListKind::kMiscellaneous, {u"Proof"_s, u"Gold"_s}, lists, home_, base_);
  EXPECT_EQ(ReadBytes(home_ + u"/MISC.LST"_s), QByteArray("Proof\r\nGold\r\n"));
  EXPECT_EQ(All(lists), defaults_);
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(ReadBytes(base_ + u".001"_s), QByteArray("Chile\r\nPeru\r\n"));
  EXPECT_TRUE(QFile::exists(base_ + u".002"_s));
  EXPECT_TRUE(QFile::exists(base_ + u".003"_s));
}

}  // namespace
}  // namespace edit
