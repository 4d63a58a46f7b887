/*
 * Runs DatabaseFiles against real dBase files in a temporary folder. RecordingWorkspace logs the
 * calls the commands make, and ScriptedDialogs hands out queued file names and answers while
 * recording every dialog shown. Each test builds a Session, makes collections with MakeNewDB and
 * starts one with StartupOpen. It then drives DoOpen, DoNew, OpenSaveFile and the maintenance
 * commands, checking the current path, the open table, the last-files slots, the order of the log
 * and the exact texts shown. Tables opened separately through OpenOther act as a second user of a
 * file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecordingWorkspace.h"
#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabaseFiles.h"
#include "store/DatabasePaths.h"
#include "support/IndexCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// Message texts are compared verbatim through ScriptedDialogs::Texts, so any change of wording in
// the commands must be repeated here.
const QString kNotOurs =
    u"This DBase file was not created with Quillbury Coins 97.  It cannot be opened.  You may, "
    u"however, import data from this file using the import function."_s;
// This is the only message expected when a chosen name does not end in .DBF in some letter case.
const QString kInvalidType = u"Invalid file type selected."_s;
// The two questions and two failures are paired per command in the pack/rebuild test. A failure
// follows the question only while another handle holds the file.
const QString kPackQuestion =
    u"Deleted items are not permanently removed from the database until packing occurs.  "
    u"Packing simply removes them to free up space.  Continue?"_s;
const QString kRebuildQuestion =
    u"It is possible for your index files to become corrupted.  As a result, some items may not "
    u"show up in the viewer or in reports.  This will rebuild your index files correctly.  "
    u"Continue?"_s;
const QString kPackFailed =
    u"Unable to pack table.  Packing requires exclusive use of the DBase File.  Make sure that "
    u"the DBase File is not in use by another program  or that no other users are running the "
    u"software or that no other copies of the software are in use."_s;
const QString kRebuildFailed =
    u"Unable to reindex table.  Reindexing requires exclusive use of the DBase File.  Make sure "
    u"that the DBase File is not in use by another program  or that no other users are running "
    u"the software or that no other copies of the software are in use."_s;

// Walks from First to eof under the table's current index, so the returned order is the active
// sort order. It leaves the cursor at eof.
std::vector<std::string> Countries(dbase::Table& table) {
  std::vector<std::string> out;
  for (table.First(); !table.eof(); table.Next()) out.push_back(table.GetText("Country"));
  return out;
}

// One Insert/SetText/Post cycle per country, in list order, so record order matches the list.
void AddCoins(dbase::Table& table, std::initializer_list<const char*> countries) {
  for (const char* country : countries) {
    table.Insert();
    table.SetText("Country", country);
    table.Post();
  }
}

// A second handle on the file, separate from the workspace's own table and shared unless told
// otherwise. Tests use it to hold a file open or to add records the workspace did not make.
std::unique_ptr<dbase::Table> OpenOther(const QString& path,
                                        dbase::OpenAccess access = dbase::OpenAccess::kShared) {
  return dbase::Table::Open(NativePath(path), access);
}

// One run of the program over a temporary folder: the collections are made in it, the data
// folder is its "home" subfolder (not there until something makes it).
class Session {
 public:
  // Members are built in declaration order: dir, folder, workspace, dialogs, files. So folder has
  // its value when workspace uses it, and files is built from a workspace and dialogs that already
  // exist.
  Session() : workspace(folder + u"/home"_s, false), files(workspace, dialogs) {}

  // Only joins folder and name with a slash, and does not check that the file exists.
  QString Path(const QString& name) const { return folder + u'/' + name; }

  // A new, empty collection.
  QString Make(const QString& name) {
    // A separate ScriptedDialogs keeps anything MakeNewDB shows out of the session's record. A
    // failed EXPECT still returns the path.
    const QString path = Path(name);
    ScriptedDialogs quiet;
    EXPECT_TRUE(MakeNewDB(quiet, path));
    return path;
  }

  // The start-up open of `path`, after which the log and the messages are cleared.
  void Start(const QString& path) {
    // A fatal assertion returns only from this helper, not from the test. Clearing the log and the
    // shown messages afterwards means later checks see only what the tested command did.
    workspace.set_current_database_path(path);
    ASSERT_TRUE(files.StartupOpen());
    ASSERT_NE(workspace.MyTable(), nullptr);
    workspace.log.clear();
    dialogs.ClearShown();
  }

  // The name is queued first because DoOpen takes its file name from the next queued dialog
  // answer.
  void Open(const QString& path) {
    dialogs.QueueFileName(path);
    files.DoOpen();
  }

  // Slots are numbered from 1 to kSlots; empty slots come back as empty strings.
  std::vector<QString> LastFileSlots() const {
    std::vector<QString> paths;
    for (int i = 1; i <= LastFiles::kSlots; ++i) paths.push_back(workspace.last_files().slot(i));
    return paths;
  }

  // Declared first, so it is constructed first and destroyed after everything else.
  testing_support::TempDir dir;
  // Reads dir.path() in its initializer, which works only because dir is declared above it.
  const QString folder = QString::fromStdString(dir.path());
  RecordingWorkspace workspace;
  ScriptedDialogs dialogs;
  DatabaseFiles files;
};

TEST(DatabaseFilesTest, OpenedDatabasesGoIntoTheLastFilesNewestFirst) {
  Session s;
  const QString S = s.Make(u"S.DBF"_s), A = s.Make(u"A.DBF"_s), B = s.Make(u"B.DBF"_s),
                C = s.Make(u"C.DBF"_s);
  s.Start(S);
  // Each switch files the database being left. After A, B and C, the current database is C and the
  // list is B, A, S, newest first, with the remaining slots empty.
  for (const QString& path : {A, B, C}) s.Open(path);
  EXPECT_EQ(s.LastFileSlots(), (std::vector<QString>{B, A, S, {}, {}}));

  // Slot 3 holds S. Reopening it makes S current, puts C at the front and drops S from the list,
  // so no slot names the open database.
  s.files.OpenSaveFile(s.workspace.last_files().slot(3));
  EXPECT_EQ(s.workspace.current_database_path(), S);
  EXPECT_EQ(s.workspace.MyTable()->path(), NativePath(S));
  EXPECT_EQ(s.LastFileSlots(), (std::vector<QString>{C, B, A, {}, {}}));
  EXPECT_TRUE(s.dialogs.shown().empty());
  s.dialogs.ExpectAllUsed();
}

TEST(DatabaseFilesTest, ChosenFileMustEndInDbfInAnyCase) {
  struct Case {
    const char* sentence;
    bool new_database;
    std::optional<QString> name;
    bool switches;
  };
  const Case cases[] = {
      {"Open refuses coins.txt", false, u"coins.txt"_s, false},
      {"New refuses coins.txt", true, u"coins.txt"_s, false},
      {"Open accepts COINS.dbf", false, u"COINS.dbf"_s, true},
      {"New accepts COINS.dbf", true, u"COINS.dbf"_s, true},
      {"cancelling Open does nothing", false, std::nullopt, false},
      {"cancelling New does nothing", true, std::nullopt, false},
  };
  // A fresh Session per case keeps the dialogs, log and files of one case from leaking into the
  // next.
  for (const Case& c : cases) {
    Session s;
    const QString start = s.Make(u"START.DBF"_s);
    if (!c.new_database && c.name) s.Make(*c.name);  // an open dialog offers existing files
    s.Start(start);
    // nullopt is a cancelled file dialog.
    s.dialogs.QueueFileName(c.name ? std::optional(s.Path(*c.name)) : std::nullopt);
    if (c.new_database) {
      s.files.DoNew();
    } else {
      s.files.DoOpen();
    }
    // Open and New differ in the first and last flags and the title. Both start in the session
    // folder because START.DBF lives there.
    const ScriptedDialogs::FileDialog expected_dialog =
        c.new_database ? ScriptedDialogs::FileDialog{true,     u"New Database File"_s,
                                                     s.folder, u"Database Files (*.DBF)"_s,
                                                     u"DBF"_s, true}
                       : ScriptedDialogs::FileDialog{false,    u"Open Database File"_s,
                                                     s.folder, u"Database Files (*.DBF)"_s,
                                                     u"DBF"_s, false};
    EXPECT_EQ(s.dialogs.file_dialogs(), std::vector{expected_dialog}) << c.sentence;
    // DisplayCount is logged last whether the choice was taken, refused or cancelled.
    EXPECT_EQ(s.workspace.log.last(), u"DisplayCount"_s) << c.sentence;
    if (c.switches) {
      EXPECT_TRUE(s.dialogs.shown().empty()) << c.sentence;
      EXPECT_EQ(s.workspace.current_database_path(), s.Path(*c.name)) << c.sentence;
      // The caption uses the table name with the letter case as typed and without the extension.
      EXPECT_EQ(s.workspace.caption, u"Quillbury Coins 97 (COINS)"_s) << c.sentence;
      EXPECT_TRUE(CheckDBaseFormat(s.dialogs, s.Path(*c.name))) << c.sentence;
    } else {
      const Texts expected = c.name ? Texts{{u"Error"_s, kInvalidType}} : Texts{};
      EXPECT_EQ(s.dialogs.Texts(), expected) << c.sentence;
      EXPECT_EQ(s.workspace.current_database_path(), start) << c.sentence;
      EXPECT_EQ(s.workspace.log, QStringList{u"DisplayCount"_s}) << c.sentence;
      if (c.new_database) {
        // A refused New must leave no file behind.
        EXPECT_FALSE(QFileInfo::exists(s.Path(u"coins.txt"_s))) << c.sentence;
      }
    }
  }
}

TEST(DatabaseFilesTest, SwitchSavesTheDatabaseLeftBeforeLoadingTheNextOne) {
  struct Case {
    const char* sentence;
    bool new_database;
    QStringList loading;
  };
  const Case cases[] = {
      {"Open loads the lists and settings of the database opened",
       false,
       {u"LoadPickLists /coins"_s, u"ReadDatabaseSettings /coins.INI"_s}},
      {"New starts from the program-wide defaults",
       true,
       {u"LoadDefaultPickLists"_s, u"ReadDefaultDatabaseSettings"_s}},
  };
  for (const Case& c : cases) {
    Session s;
    s.Start(s.Make(u"OLD.DBF"_s));
    const QString path = s.Path(u"coins.dbf"_s);
    s.dialogs.QueueFileName(path);
    if (c.new_database) {
      s.files.DoNew();
    } else {
      s.Make(u"coins.dbf"_s);
      s.files.DoOpen();
    }
    // The database left is saved before anything is loaded: first its settings, then its pick
    // lists. After that come the loads, then DoFileSpecific, SetMenuLastFiles and DisplayCount.
    QStringList expected{u"SaveDatabaseSettings /OLD.INI"_s, u"SavePickLists /OLD"_s};
    expected << c.loading << u"DoFileSpecific"_s << u"SetMenuLastFiles"_s << u"DisplayCount"_s;
    // replaceInStrings changes the log in place, turning entries into forms like "/OLD.INI" so
    // they compare without the temporary folder.
    EXPECT_EQ(s.workspace.log.replaceInStrings(s.folder, QString()), expected) << c.sentence;
    EXPECT_EQ(s.workspace.caption, u"Quillbury Coins 97 (coins)"_s) << c.sentence;
    // coins.dbf gives the base path coins. The index and settings names take upper-case MDX and
    // INI whatever the case of the chosen .dbf.
    EXPECT_EQ(s.workspace.database_base_path(), s.Path(u"coins"_s)) << c.sentence;
    EXPECT_EQ(s.workspace.index_file_path(), s.Path(u"coins.MDX"_s)) << c.sentence;
    EXPECT_EQ(s.workspace.settings_file_path(), s.Path(u"coins.INI"_s)) << c.sentence;
    ASSERT_NE(s.workspace.MyTable(), nullptr) << c.sentence;
    EXPECT_EQ(s.workspace.MyTable()->access(), dbase::OpenAccess::kShared) << c.sentence;
  }
}

TEST(DatabaseFilesTest, EachDatabaseOpensInItsOwnSortOrderAndALostIndexIsMadeAgain) {
  Session s;
  const QString start = s.Make(u"START.DBF"_s);
  const QString sorted = s.Make(u"SORTED.DBF"_s);
  // The temporary handle closes at the end of this statement, so the session later opens the file
  // without it.
  AddCoins(*OpenOther(sorted), {"Peru", "chile", "Brazil"});
  // Sort settings are keyed by the INI path. This entry yields the Upper(Left(Country,80))
  // expression checked below.
  s.workspace.sort_settings[s.Path(u"SORTED.INI"_s)] = {0, 1, 0, 0};
  s.Start(start);

  s.Open(sorted);
  EXPECT_EQ(s.workspace.sort_expression(), "Upper(Left(Country,80))");
  // Upper makes the order ignore case, so "chile" falls between Brazil and Peru.
  EXPECT_EQ(Countries(*s.workspace.MyTable()),
            (std::vector<std::string>{"Brazil", "chile", "Peru"}));

  s.Open(start);  // no sort order: record order, the index setting goes with it
  EXPECT_EQ(s.workspace.index_name(), "");
  EXPECT_EQ(s.workspace.MyTable()->index_name(), "");

  // With the index file gone, reopening shows no message. It rebuilds an index holding only the
  // NEWINDEX tag and still sorts the records.
  ASSERT_TRUE(QFile::remove(s.Path(u"SORTED.MDX"_s)));
  s.files.OpenSaveFile(sorted);
  EXPECT_TRUE(s.dialogs.shown().empty());
  EXPECT_EQ(testing_support::CheckIndex(NativePath(sorted)).tags,
            std::vector<std::string>{"NEWINDEX"});
  EXPECT_EQ(Countries(*s.workspace.MyTable()),
            (std::vector<std::string>{"Brazil", "chile", "Peru"}));
}

TEST(DatabaseFilesTest, DatabaseHeldElsewhereOpensSharedWithoutIndexWork) {
  Session s;
  const QString start = s.Make(u"START.DBF"_s);
  const QString held = s.Make(u"HELD.DBF"_s);
  // START has a sort setting, so Start leaves kSortTagName as the index name.
  s.workspace.sort_settings[s.Path(u"START.INI"_s)] = {1, 0, 0, 0};
  s.workspace.sort_settings[s.Path(u"HELD.INI"_s)] = {3, 0, 0, 0};
  s.Start(start);
  ASSERT_EQ(s.workspace.index_name(), kSortTagName);

  // The other handle keeps HELD open and adds Peru. The open must then succeed silently, create no
  // MDX, leave the index name untouched and still see the record added elsewhere.
  const auto other = OpenOther(held);
  AddCoins(*other, {"Peru"});
  s.Open(held);
  EXPECT_TRUE(s.dialogs.shown().empty());
  EXPECT_EQ(s.workspace.current_database_path(), held);
  EXPECT_FALSE(QFileInfo::exists(s.Path(u"HELD.MDX"_s)));
  EXPECT_EQ(s.workspace.index_name(), kSortTagName);  // as the previous database left it
  EXPECT_EQ(s.workspace.MyTable()->RecordCount(), 1u);
}

TEST(DatabaseFilesTest, StartupMakesMasterWhenTheLastDatabaseIsGone) {
  Session s;
  // No file exists at this path, so StartupOpen falls back to MASTER.DBF in the data folder.
  s.workspace.set_current_database_path(s.Path(u"GONE.DBF"_s));
  ASSERT_TRUE(s.files.StartupOpen());
  const QString master = s.folder + u"/home/MASTER.DBF"_s;
  EXPECT_EQ(s.workspace.current_database_path(), master);
  EXPECT_TRUE(CheckDBaseFormat(s.dialogs, master));
  ASSERT_NE(s.workspace.MyTable(), nullptr);
  EXPECT_EQ(s.workspace.MyTable()->path(), NativePath(master));
  EXPECT_EQ(s.workspace.MyTable()->RecordCount(), 0u);
  EXPECT_EQ(s.workspace.caption, u"Quillbury Coins 97 (MASTER)"_s);
  EXPECT_EQ(s.workspace.settings_file_path(), s.folder + u"/home/MASTER.INI"_s);
  // Nothing was left, so nothing is saved and the list stays as it was.
  EXPECT_EQ(s.workspace.log,
            QStringList{u"ReadDatabaseSettings "_s + s.folder + u"/home/MASTER.INI"_s});
  // No database was left, so no slot was filled.
  EXPECT_TRUE(s.workspace.last_files().AllEmpty());
  EXPECT_TRUE(s.dialogs.shown().empty());

  // The next start finds it.
  Session again;
  again.workspace.set_current_database_path(master);
  ASSERT_TRUE(again.files.StartupOpen());
  EXPECT_EQ(again.workspace.current_database_path(), master);
}

TEST(DatabaseFilesTest, StartupOpensTheLastDatabaseInItsSortOrder) {
  Session s;
  const QString last = s.Make(u"LAST.DBF"_s);
  AddCoins(*OpenOther(last), {"Peru", "Brazil"});
  // The Peru, Brazil insertion order reads back as Brazil, Peru, which shows that this sort
  // setting was applied at start-up.
  s.workspace.sort_settings[s.Path(u"LAST.INI"_s)] = {1, 0, 0, 0};
  s.workspace.set_current_database_path(last);
  ASSERT_TRUE(s.files.StartupOpen());
  EXPECT_EQ(s.workspace.MyTable()->path(), NativePath(last));
  EXPECT_EQ(Countries(*s.workspace.MyTable()), (std::vector<std::string>{"Brazil", "Peru"}));
  EXPECT_FALSE(QFileInfo::exists(s.folder + u"/home/MASTER.DBF"_s));
  EXPECT_TRUE(s.dialogs.shown().empty());
}

TEST(DatabaseFilesTest, StartupWithAForeignTableAsksForAnotherUntilOneIsGood) {
  const QString kLastNotValid =
      u"The last database used as recorded in the INI file is not a valid Quillbury Coins 97 "
      u"file.  You will need to choose a new file."_s;
  const QString kQuit =
      u"Quillbury Coins 97 cannot run without a database.  Do you want to quit?"_s;
  struct Case {
    const char* sentence;
    bool quit;
  };
  for (const Case& c : {Case{"choosing a collection after a cancel opens it", false},
                        Case{"quitting after a cancel ends the program", true}}) {
    Session s;
    const QString foreign = s.Path(u"FOREIGN.DBF"_s);
    // A single Name field gives a valid dBase file that MakeNewDB did not make, so it is rejected
    // as not ours.
    dbase::Table::Create(NativePath(foreign),
                         {dbase::MakeFieldDef("Name", dbase::FieldKind::kCharacter, 10)});
    const QString good = s.Make(u"GOOD.DBF"_s);
    s.workspace.set_current_database_path(foreign);
    // Answers are consumed in order: cancel the first file dialog, answer the quit question, and
    // then, only when staying, supply the good file.
    s.dialogs.QueueFileName(std::nullopt);
    s.dialogs.QueueAnswer(c.quit);
    if (!c.quit) s.dialogs.QueueFileName(good);

    // StartupOpen returns false only when the user agrees to quit.
    EXPECT_EQ(s.files.StartupOpen(), !c.quit) << c.sentence;
    Texts expected{{u"Error"_s, kNotOurs}, {u"Error"_s, kLastNotValid}, {u"Confirm"_s, kQuit}};
    if (!c.quit) expected.emplace_back(u"Error"_s, kNotOurs);  // the unchanged path, checked again
    EXPECT_EQ(s.dialogs.Texts(), expected) << c.sentence;
    // Fails if any queued name or answer was left unused.
    s.dialogs.ExpectAllUsed();
    if (c.quit) {
      // After quitting no table is open.
      EXPECT_EQ(s.workspace.MyTable(), nullptr) << c.sentence;
    } else {
      EXPECT_EQ(s.workspace.current_database_path(), good) << c.sentence;
      ASSERT_NE(s.workspace.MyTable(), nullptr) << c.sentence;
      EXPECT_EQ(s.workspace.MyTable()->path(), NativePath(good)) << c.sentence;
    }
  }
}

TEST(DatabaseFilesTest, FileDialogsStartBesideTheOpenDatabaseElseInTheDataFolder) {
  Session s;
  // At start-up the last database would not open, so none is open yet.
  const QString foreign = s.Path(u"FOREIGN.DBF"_s);
  dbase::Table::Create(NativePath(foreign),
                       {dbase::MakeFieldDef("Name", dbase::FieldKind::kCharacter, 10)});
  ASSERT_TRUE(QDir(s.folder).mkdir(u"elsewhere"_s));
  const QString elsewhere = s.Path(u"elsewhere"_s);
  const QString good = s.Make(u"elsewhere/GOOD.DBF"_s);
  s.workspace.set_current_database_path(foreign);
  s.dialogs.QueueFileName(good);
  ASSERT_TRUE(s.files.StartupOpen());

  s.dialogs.QueueFileName(std::nullopt);
  s.files.DoOpen();
  s.dialogs.QueueFileName(std::nullopt);
  s.files.DoNew();
  std::vector<QString> folders;
  for (const ScriptedDialogs::FileDialog& dialog : s.dialogs.file_dialogs())
    folders.push_back(dialog.folder);
  // The first dialog starts in the data folder because no database was open. Once GOOD is open,
  // both Open and New start in its folder.
  EXPECT_EQ(folders, (std::vector<QString>{s.workspace.data_folder(), elsewhere, elsewhere}));
  s.dialogs.ExpectAllUsed();
}

TEST(DatabaseFilesTest, PackAndRebuildNeedTheTableToThemselvesAndAlwaysReopenIt) {
  struct Case {
    const char* sentence;
    // A member-function pointer lets one loop run both commands with the same checks.
    void (DatabaseFiles::*command)();
    QString question;
    QString failure;
  };
  const Case cases[] = {
      {"Pack", &DatabaseFiles::PackDatabase, kPackQuestion, kPackFailed},
      {"Rebuild", &DatabaseFiles::RebuildIndexes, kRebuildQuestion, kRebuildFailed},
  };
  for (const Case& c : cases) {
    Session s;
    const QString path = s.Make(u"COINS.DBF"_s);
    // With this sort setting First reaches Brazil, so the deleted record is Brazil.
    s.workspace.sort_settings[s.Path(u"COINS.INI"_s)] = {1, 0, 0, 0};
    s.Start(path);
    dbase::Table& before = *s.workspace.MyTable();
    AddCoins(before, {"Peru", "Chile", "Brazil"});
    before.First();
    before.Delete();  // Brazil, first in the sort order

    // Answering No leaves the very same table object in place and logs nothing.
    s.dialogs.QueueAnswer(false);
    (s.files.*c.command)();
    EXPECT_EQ(s.workspace.MyTable(), &before) << c.sentence << ": No leaves the table alone";
    EXPECT_TRUE(s.workspace.log.isEmpty()) << c.sentence;

    {
      // The read-only handle keeps the command from getting exclusive use. The failure follows the
      // question and the table is still reopened shared, with NEWINDEX as the index and the
      // deleted record hidden.
      const auto other = OpenOther(path, dbase::OpenAccess::kReadOnly);
      s.dialogs.ClearShown();
      s.dialogs.QueueAnswer(true);
      (s.files.*c.command)();
      EXPECT_EQ(s.dialogs.Texts(), (Texts{{u"Confirm"_s, c.question}, {u"Error"_s, c.failure}}))
          << c.sentence;
      // The failure message must be shown with under_wait false.
      EXPECT_FALSE(s.dialogs.shown().back().under_wait) << c.sentence;
      ASSERT_NE(s.workspace.MyTable(), nullptr) << c.sentence;
      EXPECT_EQ(s.workspace.MyTable()->access(), dbase::OpenAccess::kShared) << c.sentence;
      EXPECT_EQ(s.workspace.MyTable()->index_name(), "NEWINDEX") << c.sentence;
      EXPECT_EQ(Countries(*s.workspace.MyTable()), (std::vector<std::string>{"Chile", "Peru"}))
          << c.sentence;
      EXPECT_EQ(s.workspace.log, QStringList{u"SetViewerOptions"_s}) << c.sentence;
    }

    // The blocking handle went out of scope with the block above, so this run succeeds and shows
    // only the question.
    s.dialogs.ClearShown();
    s.dialogs.QueueAnswer(true);
    (s.files.*c.command)();
    EXPECT_EQ(s.dialogs.Texts(), (Texts{{u"Confirm"_s, c.question}})) << c.sentence;
    EXPECT_EQ(s.workspace.MyTable()->access(), dbase::OpenAccess::kShared) << c.sentence;
    EXPECT_EQ(Countries(*s.workspace.MyTable()), (std::vector<std::string>{"Chile", "Peru"}))
        << c.sentence;
    // The table is closed before the raw file is read, so the count comes from the file itself.
    s.workspace.CloseTable();
    const auto file = dbase::DbfFile::Open(dbase::Env::Default(), NativePath(path), false);
    // Only packing drops the deleted record from the file.
    EXPECT_EQ(file->record_count(), c.command == &DatabaseFiles::PackDatabase ? 2u : 3u)
        << c.sentence;
    // An empty fault means the index checker found the rebuilt index consistent with the file.
    EXPECT_EQ(testing_support::CheckIndex(NativePath(path)).fault, "") << c.sentence;
  }
}

TEST(DatabaseFilesTest, UpdateDatabaseKeepsTheSearchAndSwitchingEndsIt) {
  Session s;
  const QString path = s.Make(u"COINS.DBF"_s);
  const QString other = s.Make(u"OTHER.DBF"_s);
  s.Start(path);
  AddCoins(*s.workspace.MyTable(), {"Peru", "Chile", "Peru"});
  // The filter hides Chile, so RecordCount counts only the records the filter passes: 2 of 3.
  s.workspace.SetSearchFilter(
      [](const dbase::RecordView& record) { return record.Text("Country") == "Peru"; });
  s.workspace.EnableEndSearch();
  ASSERT_EQ(s.workspace.MyTable()->RecordCount(), 2u);
  s.workspace.log.clear();

  // UpdateDatabase turns the search off, saves the settings, turns it back on and refreshes the
  // viewer, in that order, keeping the filter.
  s.files.UpdateDatabase();
  EXPECT_TRUE(s.workspace.search_on());
  EXPECT_EQ(s.workspace.MyTable()->RecordCount(), 2u);
  EXPECT_EQ(s.workspace.log,
            (QStringList{u"SearchOff"_s, u"SaveDatabaseSettings "_s + s.Path(u"COINS.INI"_s),
                         u"SearchOn"_s, u"SetViewerOptions"_s}));

  // Switching away and back drops the filter, so all three records count again.
  s.Open(other);
  s.Open(path);
  EXPECT_FALSE(s.workspace.search_on());
  EXPECT_EQ(s.workspace.MyTable()->RecordCount(), 3u);
}

TEST(DatabaseFilesTest, NewEndsTheSearchAtOnceAndRefusesATableInUse) {
  Session s;
  const QString path = s.Make(u"COINS.DBF"_s);
  const QString held = s.Make(u"HELD.DBF"_s);
  s.Start(path);
  AddCoins(*s.workspace.MyTable(), {"Peru", "Chile"});
  // This filter passes nothing; it only shows whether the search is still on afterwards.
  s.workspace.SetSearchFilter([](const dbase::RecordView&) { return false; });
  s.workspace.EnableEndSearch();
  const auto other = OpenOther(held);
  AddCoins(*other, {"Peru"});

  s.dialogs.QueueFileName(held);
  // HELD is open through another handle, so New refuses it with a message naming the path. The
  // search is still ended, the current database stays, and the other handle's record is untouched.
  s.files.DoNew();
  EXPECT_EQ(s.dialogs.Texts(),
            (Texts{{u"Error"_s, u"The table \""_s + held +
                                    u"\" is currently in use by another program.  New table "
                                    u"creation will be aborted."_s}}));
  EXPECT_FALSE(s.workspace.search_on());
  EXPECT_EQ(s.workspace.MyTable()->RecordCount(), 2u);
  EXPECT_EQ(s.workspace.current_database_path(), path);
  EXPECT_EQ(other->RecordCount(), 1u);
}

}  // namespace
}  // namespace store
