/*
 * Tests the start-up conversion that looks in the data folder for a 2.X table R2OVO.DBF and a 1.X
 * table VIZO.DBF and checks their field layouts. For each one it asks whether to convert, appends
 * its records to the current collection and deletes the old file. The fixture opens MASTER.DBF
 * through a RecordingWorkspace and answers through ScriptedDialogs, whose recorded texts show what
 * was asked. A refused record or a collection held elsewhere must undo everything. Child runs
 * killed at each ConversionStep show that the next start, helped by the .CNV file, converts every
 * record exactly once or cuts the collection back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LegacyTables.h"
#include "RecordingWorkspace.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/DisplayFormats.h"
#include "store/LegacyConversion.h"
#include "support/ChildProcess.h"
#include "support/IndexCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

const QString kV2Question =
    u"A database from a previous version (2.X) has been detected.  Would you like to convert it "
    u"now?  NOTE: After conversion the old file will be deleted.  You may wish to make a copy of "
    u"\"R2OVO.DBF\" first."_s;
const QString kV1Question =
    u"A database from a previous version (1.X) has been detected.  Would you like to convert it "
    u"now?  NOTE: After conversion the old file will be deleted.  You may wish to make a copy of "
    u"\"VIZO.DBF\" first."_s;

// A converted coin as the collection holds it.
struct Coin {
  // Every field has a default, so designated initializers can name only the fields a coin sets and
  // leave the rest empty or zero.
  std::string country{}, face_value{}, year{}, condition{}, mint_mark{};
  double price = 0, market = 0, premium = 0;
  std::string topic{}, description{};
  int32_t date = 0;
  std::string miscellaneous{};
  double quantity = 0;
  std::string comment{}, year_approx{}, wanted{}, user_defs{};
  // The defaulted comparison covers every field, so a stray value in any of them fails the check,
  // even in a field PrintTo leaves out.
  bool operator==(const Coin&) const = default;
};

// gtest calls this to show a Coin in a failure message. Only some fields are printed.
void PrintTo(const Coin& c, std::ostream* os) {
  *os << "{" << c.country << "|" << c.year << "|" << c.price << "|" << c.date << "|"
      << c.miscellaneous << "|" << c.quantity << "|" << c.comment << "|" << c.year_approx << "}";
}

// Reads every record the table's navigation presents, in natural order, through a read-only open.
std::vector<Coin> Coins(const QString& path) {
  const auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kReadOnly);
  std::vector<Coin> coins;
  // The IsEmpty check ends the loop at once for a table with no records.
  for (table->First(); !table->eof() && !table->IsEmpty(); table->Next()) {
    Coin c;
    c.country = table->GetText("Country");
    c.face_value = table->GetText("FaceValue");
    c.year = table->GetText("Year");
    c.condition = table->GetText("Condition");
    c.mint_mark = table->GetText("MintMark");
    c.price = table->GetNumber("PurchasePr");
    c.market = table->GetNumber("MarketValu");
    c.premium = table->GetNumber("PremiumVal");
    c.topic = table->GetText("Topic");
    c.description = table->GetText("Descriptio");
    c.date = table->GetDate("PurchDate");
    c.miscellaneous = table->GetText("Miscellane");
    c.quantity = table->GetNumber("Quantity");
    c.comment = table->GetText("Comment");
    c.year_approx = table->GetText("YearApprox");
    c.wanted = table->GetText("Wanted");
    // The four user fields are joined and checked together. Converted coins are expected to leave
    // them all empty.
    c.user_defs = table->GetText("UserDef1") + table->GetText("UserDef2") +
                  table->GetText("UserDef3") + table->GetText("UserDef4");
    coins.push_back(c);
  }
  return coins;
}

std::vector<std::string> Countries(const QString& path) {
  std::vector<std::string> out;
  for (const Coin& coin : Coins(path)) out.push_back(coin.country);
  return out;
}

// Another program with the table at `path` open, until the child is told to let go.
std::unique_ptr<testing_support::ChildProcess> Holder(const QString& path) {
  // The path is captured by value because the lambda runs in the child process.
  const std::string native = NativePath(path);
  auto holder = std::make_unique<testing_support::ChildProcess>(
      [native](testing_support::ParentLink& parent) {
        // The child opens the table shared, reports 'h', and keeps it open until the parent sends
        // anything.
        const auto table = dbase::Table::Open(native, dbase::OpenAccess::kShared);
        parent.Send('h');
        parent.Wait();
        return 0;
      });
  // Blocks until the child reports that the table is open, so the caller's next step finds it
  // held. The expectation fails if no report comes within the timeout.
  char held = 0;
  EXPECT_TRUE(holder->Receive(&held, 1, 10000));
  return holder;
}

// Dates are compared as Julian day numbers, the form GetDate returns.
int32_t Day(int y, int m, int d) { return static_cast<int32_t>(QDate(y, m, d).toJulianDay()); }

// A data folder holding MASTER.DBF (one coin, "Kept") open as the current database, as the
// start-up open leaves it.
class ConversionTest : public ::testing::Test {
 protected:
  // MASTER.DBF is written with a single record whose Country is "Kept", and the first run then
  // opens it.
  void SetUp() override {
    MakeTable(master_, CollectionFieldDefs(), {{{"Country", "Kept"}}});
    Start();
  }

  // A new run of the program over the same folder.
  void Start() {
    // The previous workspace is destroyed before its replacement opens the same table.
    workspace_.reset();
    // false is the browse flag. The browse-mode test passes true to keep the conversion from
    // running.
    workspace_ = std::make_unique<RecordingWorkspace>(home_, false);
    workspace_->set_current_database_path(master_);
    workspace_->OpenTable();
  }

  QString Home(const QString& name) const { return home_ + u'/' + name; }

  // A run of the program, in a child process, that answers Yes to the first question and is
  // killed when its conversion reaches `step` (with `done` records, for kRecordPosted). The
  // collection opens in the tag `index`, as MyTable would.
  void KillConversionAt(ConversionStep step, qint64 done, const std::string& index = {}) {
    // Plain copies of the paths are used inside the child's lambda, which captures by reference.
    const QString home = home_;
    const QString master = master_;
    testing_support::ChildProcess child([&](testing_support::ParentLink& parent) {
      RecordingWorkspace workspace(home, false);
      workspace.set_current_database_path(master);
      workspace.set_index_name(index);
      workspace.OpenTable();
      ScriptedDialogs dialogs;
      dialogs.QueueAnswer(true);
      LegacyConversion conversion(workspace, dialogs);
      // At the chosen step (and, for kRecordPosted, the chosen record count) the child reports 'k'
      // and then waits with no end. The parent kills it there, so the conversion stops exactly at
      // that point.
      conversion.set_observer([&](ConversionStep reached, qint64 count, qint64) {
        if (reached == step && (step != ConversionStep::kRecordPosted || count == done)) {
          parent.Send('k');
          parent.Wait();
        }
      });
      conversion.CheckForConversion();
      return 0;
    });
    char reached = 0;
    // If the child never reaches the step within the timeout, the test stops here.
    ASSERT_TRUE(child.Receive(&reached, 1, 20000));
    // SIGKILL leaves the child no chance to clean up, as with a crash or power loss.
    child.Kill();
    EXPECT_EQ(child.Wait(10000).signal, SIGKILL);
  }

  // dir_ is declared first because home_ and master_ are built from its path in declaration order.
  testing_support::TempDir dir_;
  const QString home_ = QString::fromStdString(dir_.path());
  const QString master_ = home_ + u"/MASTER.DBF"_s;
  ScriptedDialogs dialogs_;
  std::unique_ptr<RecordingWorkspace> workspace_;
};

// ---- The layout checks

TEST_F(ConversionTest, TheLayoutChecksKnowEachOldLayoutAndNothingElse) {
  // Variants of the two old layouts. Only the exact 2.X and 1.X field lists may pass, with names
  // compared without regard to case.
  std::vector<dbase::FieldDef> lower_case = V2Fields();
  for (auto& def : lower_case) def.name = QString::fromStdString(def.name).toLower().toStdString();
  std::vector<dbase::FieldDef> other_first = V1Fields();
  // The 1.X check ignores the name and type of the first field, so this still passes as 1.X.
  other_first[0] = Def("WHATEVER", 'C', 1);
  std::vector<dbase::FieldDef> short_v2 = V2Fields();
  short_v2.pop_back();
  std::vector<dbase::FieldDef> extra_v1 = V1Fields();
  extra_v1.push_back(Def("EXTRA", 'C', 1));
  std::vector<dbase::FieldDef> swapped_v2 = V2Fields();
  std::swap(swapped_v2[1], swapped_v2[2]);
  std::vector<dbase::FieldDef> renamed_v1 = V1Fields();
  // Renaming one field of the 1.X layout is enough to fail the check.
  renamed_v1[16] = Def("GOLDEN", 'C', 3);

  struct Case {
    const char* name;
    std::vector<dbase::FieldDef> fields;
    bool v2;
    bool v1;
  };
  const std::vector<Case> cases{
      {"the 2.X layout", V2Fields(), true, false},
      {"the 2.X layout in lower case", lower_case, true, false},
      {"the 1.X layout", V1Fields(), false, true},
      {"the 1.X layout with any first field", other_first, false, true},
      {"a 2.X layout one field short", short_v2, false, false},
      {"a 1.X layout with a field more", extra_v1, false, false},
      {"a 2.X layout with two fields swapped", swapped_v2, false, false},
      {"a 1.X layout with one field renamed", renamed_v1, false, false},
      {"today's collection", CollectionFieldDefs(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Home(u"OLD.DBF"_s);
    dbase::Table::Create(NativePath(path), c.fields);
    EXPECT_EQ(CheckDBaseFormatV2(path), c.v2);
    EXPECT_EQ(CheckDBaseFormatV1(path), c.v1);
  }

  // A file with the right name but no table inside, and a missing file, must both give false
  // rather than throw.
  QFile text(Home(u"TEXT.DBF"_s));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no table at all, just some words that go on for a while to fill a header\n");
  text.close();
  EXPECT_FALSE(CheckDBaseFormatV2(text.fileName()));
  EXPECT_FALSE(CheckDBaseFormatV1(text.fileName()));
  EXPECT_FALSE(CheckDBaseFormatV2(Home(u"MISSING.DBF"_s)));
}

TEST_F(ConversionTest, AnOldTableWhoseIndexWasLostStillPasses) {
  const QString path = Home(u"R2OVO.DBF"_s);
  MakeTable(path, V2Fields(), {{{"COUNTRY", "Peru"}}});
  {
    const auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kExclusive);
    table->AddIndex("OLDTAG", "COUNTRY");
  }
  // The index file is removed after a tag was added, so the table header may still refer to an
  // index that is gone. The layout check must still open the table.
  ASSERT_TRUE(QFile::remove(Home(u"R2OVO.MDX"_s)));
  EXPECT_TRUE(CheckDBaseFormatV2(path));
}

// ---- The rules of 1.X records

TEST(V1PurchaseDateTest, DayMonthAndYearMakeTheDateOrNone) {
  // The day is fixed so that two-digit years have a known pivot: "26" becomes 2026, and "27"
  // becomes 1927 because 2027 would lie in the future.
  const QDate today(2026, 12, 13);
  struct Case {
    const char* day;
    const char* month;
    const char* year;
    std::optional<QDate> date;
  };
  // Month names are three-letter English abbreviations matched exactly. Each part is cut to four
  // characters before it is read, and an impossible day gives no date.
  const Case cases[] = {
      {"5", "Mar", "1990", QDate(1990, 3, 5)},
      {"05", "Mar", "1990", QDate(1990, 3, 5)},
      {"31", "Dec", "1989", QDate(1989, 12, 31)},
      {"1", "Oct", "1995", QDate(1995, 10, 1)},
      {"9", "Sep", "1991", QDate(1991, 9, 9)},
      {"5", "3", "1990", QDate(1990, 3, 5)},  // a month already in digits is taken as it is
      {"5", "Mar", "90", QDate(1990, 3, 5)},  // two digits: the latest such year not to come
      {"5", "Mar", "26", QDate(2026, 3, 5)},
      {"5", "Mar", "27", QDate(1927, 3, 5)},
      {"5", " Mar", "1990", std::nullopt},  // the month names are exact
      {"5", "mar", "1990", std::nullopt},
      {"5", "March", "1990", std::nullopt},  // four characters, "Marc", are no month
      {"31", "Feb", "1990", std::nullopt},
      {"29", "Feb", "1992", QDate(1992, 2, 29)},
      {"29", "Feb", "1991", std::nullopt},
      {"0", "Mar", "1990", std::nullopt},
      {"5", "13", "1990", std::nullopt},
      {"5", "Mar", "199", std::nullopt},
      {"x", "Mar", "1990", std::nullopt},
      {"", "", "", std::nullopt},
      {"5", "Mar", "", std::nullopt},
      {"5", "Mar", "19900", QDate(1990, 3, 5)},  // at most four characters of each part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day) + "/" + c.month + "/" + c.year);
    EXPECT_EQ(V1PurchaseDate(c.day, c.month, c.year, today), c.date);
  }
}

TEST(V1MiscellaneousTest, TheAttributesThatSayYesAreListedInTheirOrder) {
  struct Case {
    const char* commemorative;
    const char* controller;
    const char* gold;
    const char* silver;
    const char* text;
  };
  // Each attribute counts only when its text is exactly "Yes". The names that do count are joined
  // with ", " in a fixed order.
  const Case cases[] = {
      {"No", "No", "Yes", "Yes", "Gold, Silver"},
      {"Yes", "Yes", "Yes", "Yes", "Commemorative, Controller, Gold, Silver"},
      {"Yes", "No", "No", "No", "Commemorative"},
      {"", "Yes", "", "", "Controller"},
      {"No", "No", "No", "No", ""},
      {"YES", "yes", "Y", "True", ""},  // only the exact "Yes" counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(V1Miscellaneous(c.commemorative, c.controller, c.gold, c.silver), c.text);
  }
}

// ---- Converting

TEST_F(ConversionTest, A2XDatabaseIsAppendedAndItsFileDeleted) {
  // 2.X records keep their fields. YEARBC text is appended to the year after a space ("300" with
  // "BC" gives "300 BC"), and YEARAPPROX becomes "Yes" or "No".
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(),
            {{{"COUNTRY", "Rome"},
              {"FACEVALUE", "1 Denarius"},
              {"YEAR", "300"},
              {"CONDITION", "Fine"},
              {"MINTMARK", "R"},
              {"PURCHASEPR", "12.50"},
              {"MARKETVALU", "20"},
              {"PREMIUMVAL", "25.75"},
              {"TOPIC", "Ancient"},
              {"DESCRIPTIO", "Emperor"},
              {"PURCHDATE", "19900305"},
              {"MISCELLANE", "Silver"},
              {"QUANTITY", "2"},
              {"COMMENT", "From the fair"},
              {"YEARBC", "BC"},
              {"YEARAPPROX", "about"}},
             {{"COUNTRY", "Peru"}, {"YEAR", "1990"}, {"YEARAPPROX", "ABOUT"}},
             {{"COUNTRY", "Chile"}, {"YEAR", "1965"}, {"YEARBC", "AD"}},
             {{"COUNTRY", "Chad"}, {"YEAR", "1970"}, {"YEARAPPROX", "circa"}}});
  {
    // Its index, if any, is no concern of the conversion and stays.
    const auto old =
        dbase::Table::Open(NativePath(Home(u"R2OVO.DBF"_s)), dbase::OpenAccess::kExclusive);
    // An index on the old table must not stop the conversion, and its .MDX file is expected to
    // survive the deletion of the .DBF.
    old->AddIndex("OLDTAG", "COUNTRY");
  }
  dialogs_.QueueAnswer(true);

  EXPECT_TRUE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());

  // Exactly one question was asked, with the title "Convert" and the 2.X text.
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Convert"_s, kV2Question}}));
  // Every wait state the conversion entered has been left again.
  EXPECT_EQ(dialogs_.wait_depth(), 0);
  // Rome's "about" and Peru's "ABOUT" give "Yes", while Chad's "circa" and an empty YEARAPPROX
  // give "No".
  Coin rome{"Rome", "1 Denarius", "300 BC",  "Fine",          "R",      12.5, 20,
            25.75,  "Ancient",    "Emperor", Day(1990, 3, 5), "Silver", 2,    "From the fair",
            "Yes",  "",           ""};
  Coin peru{.country = "Peru", .year = "1990", .year_approx = "Yes"};
  // "AD" is appended just like "BC".
  Coin chile{.country = "Chile", .year = "1965 AD", .year_approx = "No"};
  Coin chad{.country = "Chad", .year = "1970", .year_approx = "No"};
  EXPECT_EQ(Coins(master_), (std::vector<Coin>{{.country = "Kept"}, rome, peru, chile, chad}));
  // The workspace's open table sees the four appended records, with no reopen.
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 5u);
  EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.DBF"_s)));
  EXPECT_TRUE(QFileInfo::exists(Home(u"R2OVO.MDX"_s)));
  // No .CNV file is left behind after a conversion that finished.
  EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.CNV"_s)));
}

TEST_F(ConversionTest, A1XDatabaseGetsItsDateMiscellaneousAndYearRebuilt) {
  MakeTable(Home(u"VIZO.DBF"_s), V1Fields(),
            {{{"COUNTRY", "France"},
              {"YEAR", "1960"},
              {"PURCHASEPR", "3.25"},
              {"PURCHDAY", "5"},
              {"PURCHMONTH", "Mar"},
              {"PURCHYEAR", "1990"},
              {"COMMEMORAT", "No"},
              {"CONTROLLER", "No"},
              {"GOLD", "Yes"},
              {"SILVER", "Yes"},
              {"QUANTITY", "3"},
              {"COMMENT", "Pair"},
              {"YEARAPPROX", "About"}},
             // No such day: the date stays empty and the coin is still converted.
             {{"COUNTRY", "Spain"},
              {"YEAR", "50"},
              {"YEARBC", "BC"},
              {"PURCHDAY", "31"},
              {"PURCHMONTH", "Feb"},
              {"PURCHYEAR", "1991"},
              {"COMMEMORAT", "Yes"}},
             {{"COUNTRY", "Italy"}}});
  // The date format the user chose is the one in force afterwards.
  DateDisplay& dates = CurrentDateDisplay();
  const DateDisplay before = dates;
  // A date format is chosen before the run, and the run must leave it in force afterwards.
  dates.Set(10, true);
  dialogs_.QueueAnswer(true);

  EXPECT_TRUE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());

  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Convert"_s, kV1Question}}));
  EXPECT_EQ(dates.value(), 10);
  EXPECT_TRUE(dates.leading_zeros());
  const std::vector<Coin> coins = Coins(master_);
  ASSERT_EQ(coins.size(), 4u);
  EXPECT_EQ(coins[1], (Coin{.country = "France",
                            .year = "1960",
                            .price = 3.25,
                            .date = Day(1990, 3, 5),
                            .miscellaneous = "Gold, Silver",
                            .quantity = 3,
                            .comment = "Pair",
                            .year_approx = "Yes"}));
  // Format 10 with leading zeros shows 5 March 1990 as 05/03/1990.
  EXPECT_EQ(dates.FormatJulianDay(coins[1].date), u"05/03/1990"_s);
  // Spain's 31 Feb is no date, so its date stays 0 while the coin is still converted, with "50"
  // and "BC" joined into "50 BC".
  EXPECT_EQ(coins[2], (Coin{.country = "Spain",
                            .year = "50 BC",
                            .miscellaneous = "Commemorative",
                            .year_approx = "No"}));
  EXPECT_EQ(coins[3], (Coin{.country = "Italy", .year_approx = "No"}));
  EXPECT_FALSE(QFileInfo::exists(Home(u"VIZO.DBF"_s)));
  // The date format is global, so it is restored for later tests.
  dates = before;
}

TEST_F(ConversionTest, BothOldFilesAreOfferedTheNewerFirstAndNoKeepsThem) {
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(), {{{"COUNTRY", "Two"}}});
  MakeTable(Home(u"VIZO.DBF"_s), V1Fields(), {{{"COUNTRY", "One"}}});
  const Texts both{{u"Convert"_s, kV2Question}, {u"Convert"_s, kV1Question}};
  struct Case {
    const char* name;
    std::vector<bool> answers;
    Texts asked;
    std::vector<std::string> countries;
  };
  // The cases run in turn over the same folder, so each one starts with the files the previous
  // case left. After the 1.X file is converted, only the 2.X question remains.
  const Case cases[] = {
      {"No to both", {false, false}, both, {"Kept"}},
      {"Yes to 1.X only", {false, true}, both, {"Kept", "One"}},
      {"then Yes to 2.X, asked alone",
       {true},
       {{u"Convert"_s, kV2Question}},
       {"Kept", "One", "Two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    for (const bool yes : c.answers) dialogs.QueueAnswer(yes);
    Start();
    LegacyConversion(*workspace_, dialogs).CheckForConversion();
    EXPECT_EQ(dialogs.Texts(), c.asked);
    EXPECT_EQ(Countries(master_), c.countries);
    // The 2.X file survives exactly when the first answer, which always belongs to the 2.X
    // question, was No.
    EXPECT_EQ(QFileInfo::exists(Home(u"R2OVO.DBF"_s)), c.answers.front() == false);
  }
  EXPECT_FALSE(QFileInfo::exists(Home(u"VIZO.DBF"_s)));
}

TEST_F(ConversionTest, AnOldFileNamedInLowerCaseIsFoundToo) {
  MakeTable(Home(u"vizo.dbf"_s), V1Fields(), {{{"COUNTRY", "Old"}}});
  dialogs_.QueueAnswer(true);
  EXPECT_TRUE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Convert"_s, kV1Question}}));
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept", "Old"}));
  EXPECT_FALSE(QFileInfo::exists(Home(u"vizo.dbf"_s)));
}

TEST_F(ConversionTest, AFileWithAnotherLayoutIsLeftAloneUnasked) {
  // The names are swapped: a 1.X layout under the 2.X name, and a current collection under the 1.X
  // name. Neither file is offered.
  MakeTable(Home(u"R2OVO.DBF"_s), V1Fields(), {{{"COUNTRY", "Wrong"}}});
  MakeTable(Home(u"VIZO.DBF"_s), CollectionFieldDefs(), {{{"Country", "Wrong"}}});
  EXPECT_FALSE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_TRUE(QFileInfo::exists(Home(u"R2OVO.DBF"_s)));
  EXPECT_TRUE(QFileInfo::exists(Home(u"VIZO.DBF"_s)));
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept"}));
}

TEST_F(ConversionTest, BrowseModeLeavesTheOldFilesForANormalStart) {
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(), {{{"COUNTRY", "Old"}}});
  // Browse mode (true) returns false without asking and leaves the old file for a normal start.
  RecordingWorkspace browsing(home_, true);
  browsing.set_current_database_path(master_);
  browsing.OpenTable();
  EXPECT_FALSE(LegacyConversion(browsing, dialogs_).CheckForConversion());
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_TRUE(QFileInfo::exists(Home(u"R2OVO.DBF"_s)));
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept"}));
}

TEST_F(ConversionTest, ARecordTheEngineRefusesUndoesTheWholeConversion) {
  // The layout check looks at names only: a price kept as text that is no number stops the
  // conversion at the third record.
  std::vector<dbase::FieldDef> fields = V1Fields();
  // The layout check looks only at field names, so a price field of type C passes it and fails
  // when "three" is posted.
  fields[6] = Def("PURCHASEPR", 'C', 12);
  MakeTable(Home(u"VIZO.DBF"_s), fields,
            {{{"COUNTRY", "A"}, {"PURCHASEPR", "1.00"}},
             {{"COUNTRY", "B"}, {"PURCHASEPR", "2"}},
             {{"COUNTRY", "C"}, {"PURCHASEPR", "three"}},
             {{"COUNTRY", "D"}}});
  DateDisplay& dates = CurrentDateDisplay();
  const DateDisplay before = dates;
  dates.Set(4, false);
  dialogs_.QueueAnswer(true);

  // The engine's DatabaseError reaches the caller only after everything is undone.
  EXPECT_THROW(LegacyConversion(*workspace_, dialogs_).CheckForConversion(), dbase::DatabaseError);

  EXPECT_EQ(dialogs_.wait_depth(), 0);
  // The date format set before the run is back, even though the run failed.
  EXPECT_EQ(dates.value(), 4);
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 1u);
  // The old file stays and no .CNV is left, so the next start can offer the conversion again.
  EXPECT_TRUE(QFileInfo::exists(Home(u"VIZO.DBF"_s)));
  EXPECT_FALSE(QFileInfo::exists(Home(u"VIZO.CNV"_s)));
  dates = before;
}

TEST_F(ConversionTest, ACollectionHeldByAnotherProgramIsLeftAsItWas) {
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(), {{{"COUNTRY", "Old"}}});
  {
    // Started with the table closed here: a forked child shares its parent's open files, and
    // with them their locks.
    workspace_->CloseTable();
    // The child takes the table while this process has it closed. The workspace then reopens it
    // alongside.
    const auto holder = Holder(master_);
    workspace_->OpenTable();
    dialogs_.QueueAnswer(true);
    EXPECT_THROW(LegacyConversion(*workspace_, dialogs_).CheckForConversion(),
                 dbase::DatabaseError);
    EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Convert"_s, kV2Question}}));
    EXPECT_EQ(dialogs_.wait_depth(), 0);
    // After the failure the workspace still has its collection open, with the one record it had.
    ASSERT_NE(workspace_->MyTable(), nullptr);
    EXPECT_EQ(workspace_->MyTable()->RecordCount(), 1u);
    EXPECT_TRUE(QFileInfo::exists(Home(u"R2OVO.DBF"_s)));
    EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.CNV"_s)));
    holder->Send('x');
    EXPECT_TRUE(holder->Wait(10000).exited);
  }
  dialogs_.QueueAnswer(true);
  EXPECT_TRUE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());
  // Once the other program lets go, the same conversion succeeds and adds its one record.
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 2u);
}

// ---- A run killed during a conversion

struct KillPoint {
  const char* name;
  ConversionStep step;
  // done matters only for kRecordPosted. converted says the kill came after the old file was
  // deleted, so nothing is left to offer.
  qint64 done;     // for kRecordPosted
  bool converted;  // the old file was already gone
};

void PrintTo(const KillPoint& point, std::ostream* os) { *os << point.name; }

class KilledConversionTest : public ConversionTest,
                             public ::testing::WithParamInterface<KillPoint> {};

// Forty records let HalfWay stop after 20 of them.
constexpr int kOldCoins = 40;

TEST_P(KilledConversionTest, TheNextStartConvertsEveryRecordOnce) {
  const KillPoint point = GetParam();
  workspace_->CloseTable();
  std::vector<OldRecord> old;
  // A deleted record between two live ones: the collection holds more records than it shows.
  MakeTable(master_, CollectionFieldDefs(),
            {{{"Country", "Kept"}}, {{"Country", "Gone"}}, {{"Country", "Also kept"}}});
  {
    const auto table = dbase::Table::Open(NativePath(master_), dbase::OpenAccess::kShared);
    // Bookmark 2 is "Gone". Deleting it leaves three records in the file but only two to show, so
    // a recovery that counts shown records instead of file records would cut back the wrong
    // amount.
    ASSERT_TRUE(table->GotoBookmark(2));
    table->Delete();
  }
  // "Gone" is absent from the expected list, and every old coin must appear after the two kept
  // records exactly once.
  std::vector<std::string> expected{"Kept", "Also kept"};
  for (int i = 0; i < kOldCoins; ++i) {
    const std::string country = "Coin " + std::to_string(100 + i);
    old.push_back({{"COUNTRY", country}, {"YEAR", "1900"}});
    expected.push_back(country);
  }
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(), old);
  // The collection is kept in a sort order, so its index is changed by every record too.
  workspace_->set_index_name(ApplySortOrder(master_, "Upper(Left(Country,80))"));

  // The child opens the collection in the sort tag just applied, so every appended record also
  // changes the index.
  KillConversionAt(point.step, point.done, std::string(kSortTagName));
  // Only a kill at kOldFileDeleted comes after the old file was removed.
  EXPECT_EQ(QFileInfo::exists(Home(u"R2OVO.DBF"_s)), !point.converted);

  // The next start: an unfinished conversion is offered again from the beginning.
  Start();
  // One Yes is queued only when the old file is still there to be offered.
  if (!point.converted) dialogs_.QueueAnswer(true);
  const bool added = LegacyConversion(*workspace_, dialogs_).CheckForConversion();
  EXPECT_EQ(added, !point.converted);
  // A finished conversion asks nothing; an unfinished one is asked again once, from the beginning.
  EXPECT_EQ(dialogs_.Texts().size(), point.converted ? 0u : 1u);
  // The table is closed so that the record list and the index check see the file as written.
  workspace_->CloseTable();
  std::vector<std::string> countries = Countries(master_);
  EXPECT_EQ(countries, expected);
  EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.DBF"_s)));
  EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.CNV"_s)));
  // The index must still match the records after the kill and the cut back.
  EXPECT_EQ(testing_support::CheckIndex(NativePath(master_)).fault, "");
}

// One instance per kill point, each named after its point so a failure names the step.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, KilledConversionTest,
    ::testing::Values(KillPoint{"JournalWritten", ConversionStep::kJournalWritten, 0, false},
                      KillPoint{"FirstRecord", ConversionStep::kRecordPosted, 1, false},
                      KillPoint{"HalfWay", ConversionStep::kRecordPosted, kOldCoins / 2, false},
                      KillPoint{"AllRecords", ConversionStep::kRecordsPosted, 0, false},
                      KillPoint{"OldFileDeleted", ConversionStep::kOldFileDeleted, 0, true}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

TEST_F(ConversionTest, AKilledConversionRefusedAtTheNextStartLeavesNothingBehind) {
  std::vector<OldRecord> old;
  for (int i = 0; i < 10; ++i) old.push_back({{"COUNTRY", "Old " + std::to_string(i)}});
  MakeTable(Home(u"VIZO.DBF"_s), V1Fields(), old);
  workspace_->CloseTable();
  // Killed once six of the ten old records were posted.
  KillConversionAt(ConversionStep::kRecordPosted, 6);
  // The collection holds "Kept" plus the six appended records, 7 in all.
  ASSERT_EQ(Countries(master_).size(), 7u);  // what the killed run had appended

  // While another program has the collection open it cannot be cut back: the old file is not
  // offered, and nothing changes.
  {
    // While another program holds the collection it cannot be cut back. The old file is not
    // offered, and the .CNV stays for a later start.
    const auto holder = Holder(master_);
    Start();
    EXPECT_FALSE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());
    EXPECT_TRUE(dialogs_.Texts().empty());
    EXPECT_NE(workspace_->MyTable(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(Home(u"VIZO.CNV"_s)));
    EXPECT_EQ(Countries(master_).size(), 7u);
    workspace_->CloseTable();
    holder->Send('x');
    EXPECT_TRUE(holder->Wait(10000).exited);
  }

  Start();
  // Answering No at the next start still removes the six half-converted records, leaves the old
  // file, and deletes the .CNV.
  dialogs_.QueueAnswer(false);
  EXPECT_FALSE(LegacyConversion(*workspace_, dialogs_).CheckForConversion());
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Convert"_s, kV1Question}}));
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 1u);
  EXPECT_TRUE(QFileInfo::exists(Home(u"VIZO.DBF"_s)));
  EXPECT_FALSE(QFileInfo::exists(Home(u"VIZO.CNV"_s)));
}

TEST_F(ConversionTest, AConversionKilledIntoAnotherCollectionIsCutBackThere) {
  std::vector<OldRecord> old;
  for (int i = 0; i < 10; ++i) old.push_back({{"COUNTRY", "Old " + std::to_string(i)}});
  MakeTable(Home(u"R2OVO.DBF"_s), V2Fields(), old);
  workspace_->CloseTable();
  // Killed after four records, so MASTER.DBF holds "Kept" and four old coins.
  KillConversionAt(ConversionStep::kRecordPosted, 4);
  ASSERT_EQ(Countries(master_).size(), 5u);

  // The next run starts in another collection.
  const QString other = Home(u"OTHER.DBF"_s);
  MakeTable(other, CollectionFieldDefs(), {});
  RecordingWorkspace elsewhere(home_, false);
  elsewhere.set_current_database_path(other);
  elsewhere.OpenTable();
  dialogs_.QueueAnswer(true);
  // The cut back happens in MASTER.DBF, the collection the killed run was converting into, while
  // all ten records go to OTHER.DBF, which is open now.
  EXPECT_TRUE(LegacyConversion(elsewhere, dialogs_).CheckForConversion());
  EXPECT_EQ(Countries(master_), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(elsewhere.MyTable()->RecordCount(), 10u);
  EXPECT_FALSE(QFileInfo::exists(Home(u"R2OVO.CNV"_s)));
}

}  // namespace
}  // namespace store
