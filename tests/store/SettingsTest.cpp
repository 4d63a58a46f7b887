/*
 * Tests Settings, the model behind the global settings file and each database's own settings file.
 * ReadGlobal takes a ProfileFile and a start folder. ReadDatabase takes the database's file and
 * the global file to fall back on, and the matching Write calls save the model. Changed() moves
 * every value off its default, so a round trip, a reset to defaults or a lost key shows as a
 * difference. Further tests pin the written layout, values cut to length, lenient parsing of
 * hand-made files, the global fallback and the config folder path.
 */
#include "store/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/ScriptedDialogs.h"  // prints QStrings
#include "support/QtFiles.h"
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Returns an empty list when the file cannot be opened. Because each written file ends with a
// newline, splitting leaves an empty last element.
QStringList LinesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n');
}

// Every setting moved away from its default, so a key that is lost on the way shows.
Settings Changed() {
  Settings s;
  // Aggregate initialisation follows MiscSettings' member order, so these positions must track
  // that struct's declaration.
  s.misc = {3, 10, 20, 800, 600, u"/in/a.txt"_s, u"/out/b.txt"_s, u"/d/COINS.DBF"_s,
            {u"/d/1.DBF"_s, u"/d/2.DBF"_s, u"/d/3.DBF"_s, u"/d/4.DBF"_s, u"/d/5.DBF"_s},
            false, 1280, 11, true, 2, 2};
  RecordDefaults& d = s.record_defaults;
  // Chained assignment sets all four flags to true.
  d.load_with_add = d.load_with_clear = d.approximate_year = d.wanted = true;
  d.country = u"Canada"_s;
  d.face_value = u"1 Cent"_s;
  d.year = u"1997"_s;
  d.mint_mark = u"D"_s;
  d.condition = u"Fine"_s;
  d.topic = u"Birds"_s;
  d.description = u"Loon"_s;
  d.comments = u"From the fair"_s;
  d.miscellaneous = u"Box 3"_s;
  d.purchase_date = u"03/05/97"_s;
  d.user_defined = {u"u1"_s, u"u2"_s, u"u3"_s, u"u4"_s};
  d.quantity = u"2"_s;
  d.purchase_price = u"1.50"_s;
  d.market_value = u"2.00"_s;
  d.premium_value = u"3.00"_s;

  DatabaseSettings& db = s.database;
  // Each field gets values made from its index, so no two fields are alike. For example, i = 1
  // gives {"Title 1", false, 6, kFieldCount - 1, false, 101}.
  for (int i = 0; i < kFieldCount; ++i) {
    db.fields[i] = {u"Title "_s + QString::number(i), i % 2 == 0, 5 + i, kFieldCount - i,
                    i % 3 == 0, 100 + i};
  }
  db.export_first_row = db.import_skip_first = false;
  db.export_file_type = 2;
  db.import_file_type = 3;
  db.sort = {1, 2, 3, 4};
  for (int g = 0; g < kWindowGroupCount; ++g) {
    // Each colour is g * 100 + c, for example group 1, colour 3 gives 103, so a colour read into
    // the wrong slot shows.
    for (int c = 0; c < kColorCount; ++c) db.window_colors[g][c] = g * 100 + c;
  }
  db.grid_show_titles = false;
  db.grid_title_background = 255;
  db.grid_title_alignment = 3;
  db.grid_title_font = {1, u"Times"_s, 14, true, false, true, false};
  db.grid_font = {2, u"Courier"_s, 8, false, true, false, true};
  db.grid_cell_color = 7;
  db.grid_column_lines = db.grid_row_lines = db.grid_row_indicator = false;
  db.grid_field_editing = true;
  db.edit_font = {u"A"_s, true, false};
  db.label_font = {u"B"_s, false, true};
  db.button_font = {u"C"_s, true, true};
  db.last_report = 4;
  db.default_printer = false;
  db.printer_index = 2;
  db.report_window_left = 1;
  db.report_window_top = 2;
  db.report_window_width = 3;
  db.report_window_height = 4;
  return s;
}

// The test starts from Changed(), so reading missing files must reset every value to its default,
// not just leave it as it was.
TEST(SettingsTest, MissingFilesGiveTheDefaults) {
  testing_support::TempDir dir;
  Settings s = Changed();
  ProfileFile none(InTemp(dir, "none.ini"));
  // With no file, both the last import and last export file fall back to the start folder given
  // here.
  s.ReadGlobal(none, u"/start"_s);
  // The database file does not exist, and the fallback global file is the same missing file.
  s.ReadDatabase(InTemp(dir, "COINS.INI"), InTemp(dir, "none.ini"));

  EXPECT_EQ(s.misc.last_import_file, u"/start"_s);
  EXPECT_EQ(s.misc.last_export_file, u"/start"_s);
  MiscSettings misc;
  misc.last_import_file = misc.last_export_file = u"/start"_s;
  EXPECT_EQ(s.misc, misc);
  EXPECT_EQ(s.record_defaults, RecordDefaults{});
  EXPECT_EQ(s.database, DatabaseSettings{});

  const DatabaseSettings& db = s.database;
  EXPECT_EQ(db.fields[1].title, u"Face Value"_s);
  EXPECT_EQ(db.fields[19].order, 20);
  EXPECT_EQ(db.fields[19].export_order, 20);
  EXPECT_EQ(db.sort, (SortLevels{12, 0, 0, 0}));
  EXPECT_EQ(db.window_colors[4][0], 12632256);
  EXPECT_EQ(db.window_colors[4][3], 16777215);
  EXPECT_EQ(db.grid_title_font.size, 12);
  EXPECT_EQ(db.grid_font.size, 10);
  EXPECT_EQ(db.grid_font.name, u"Arial"_s);
}

// Whole structures are compared, so any key written but not read back, or read into the wrong
// member, fails here.
TEST(SettingsTest, WrittenAndReadBackGivesTheSameModel) {
  testing_support::TempDir dir;
  const Settings written = Changed();
  ProfileFile global(InTemp(dir, "VOVIVUZ.INI"));
  ASSERT_TRUE(written.WriteGlobal(global));
  ASSERT_TRUE(written.WriteDatabase(InTemp(dir, "COINS.INI")));

  Settings read;
  // A new ProfileFile on the same path makes the values come from disk, not from the writer's
  // memory.
  read.ReadGlobal(ProfileFile(InTemp(dir, "VOVIVUZ.INI")), u"/start"_s);
  read.ReadDatabase(InTemp(dir, "COINS.INI"), InTemp(dir, "VOVIVUZ.INI"));
  EXPECT_EQ(read.misc, written.misc);
  EXPECT_EQ(read.record_defaults, written.record_defaults);
  EXPECT_EQ(read.database, written.database);
}

// Written from default settings. The checks pin the key order at the head of [Misc] and the line
// where [Defaults] starts. "Wanted=No" is at size() - 2 because the last element is the empty
// string after the final newline.
TEST(SettingsTest, NewFilesHaveTheUsualLayout) {
  testing_support::TempDir dir;
  const Settings s;
  ProfileFile global(InTemp(dir, "VOVIVUZ.INI"));
  ASSERT_TRUE(s.WriteGlobal(global));
  const QStringList g = LinesOf(InTemp(dir, "VOVIVUZ.INI"));
  const QStringList misc_head = {u"[Misc]"_s,
                                 u"Button Bar=1"_s,
                                 u"Main Window Left=0"_s,
                                 u"Main Window Top=0"_s,
                                 u"Main Window Width=640"_s,
                                 u"Main Window Height=480"_s,
                                 u"Last Import File="_s,
                                 u"Last Export File="_s,
                                 u"Last Database="_s,
                                 u"Last File 1="_s};
  EXPECT_EQ(g.mid(0, misc_head.size()), misc_head);
  EXPECT_TRUE(g.contains(u"Date Leading Zeros=No"_s));
  EXPECT_EQ(g.indexOf(u"[Defaults]"_s), 21);
  EXPECT_EQ(g[22], u"Load Defaults With Add=No"_s);
  EXPECT_EQ(g.at(g.size() - 2), u"Wanted=No"_s);

  ASSERT_TRUE(s.WriteDatabase(InTemp(dir, "COINS.INI")));
  const QStringList d = LinesOf(InTemp(dir, "COINS.INI"));
  QStringList sections;
  // Only header lines are collected, to check that the sections come out in this order.
  for (const QString& line : d) {
    if (line.startsWith(u'[')) sections << line;
  }
  const QStringList expected = {
      u"[Field Names]"_s,         u"[Display Fields]"_s,      u"[Field Width]"_s,
      u"[Field Order]"_s,         u"[Export Fields]"_s,       u"[Export Order]"_s,
      u"[Export]"_s,              u"[Import]"_s,              u"[Sort Order]"_s,
      u"[Main Window Color]"_s,   u"[Edit Window Color]"_s,   u"[Search Window Color]"_s,
      u"[Report Window Color]"_s, u"[Configure Window Color]"_s, u"[Grid Title]"_s,
      u"[Grid Title Font]"_s,     u"[Grid Font]"_s,           u"[Grid Options]"_s,
      u"[Edit Font]"_s,           u"[Label Font]"_s,          u"[Button Font]"_s,
      u"[Reports]"_s};
  EXPECT_EQ(sections, expected);
  EXPECT_EQ(d.mid(0, 3), (QStringList{u"[Field Names]"_s, u"Country=Country"_s,
                                      u"FaceValue=Face Value"_s}));
  EXPECT_TRUE(d.contains(u"UserDef4=User Defined 4"_s));
  EXPECT_TRUE(d.contains(u"Main Background=12632256"_s));
  EXPECT_TRUE(d.contains(u"Background Color=8553090"_s));
}

// Each value comes back cut to its limit: "ABCDE" as a mint mark gives "ABC", 30 letters of
// country give 20, and a 25-letter field title gives 20.
TEST(SettingsTest, LongValuesAreStoredCut) {
  testing_support::TempDir dir;
  Settings s;
  s.record_defaults.mint_mark = u"ABCDE"_s;
  s.record_defaults.country = QString(30, u'c');
  s.database.fields[0].title = QString(25, u't');
  ProfileFile global(InTemp(dir, "G.INI"));
  ASSERT_TRUE(s.WriteGlobal(global));
  ASSERT_TRUE(s.WriteDatabase(InTemp(dir, "D.INI")));

  Settings read;
  read.ReadGlobal(ProfileFile(InTemp(dir, "G.INI")), {});
  read.ReadDatabase(InTemp(dir, "D.INI"), {});
  EXPECT_EQ(read.record_defaults.mint_mark, u"ABC"_s);
  EXPECT_EQ(read.record_defaults.country, QString(20, u'c'));
  EXPECT_EQ(read.database.fields[0].title, QString(20, u't'));
}

// The file has CRLF line ends, names in odd letter case, blanks around "=" and values, a missing
// start folder key, and values that are not in the expected form.
TEST(SettingsTest, HandMadeFileWithOddCaseBlanksAndGapsReads) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "VOVIVUZ.INI");
  WriteBytes(path,
             "[MISC]\r\n"
             "date format = 11\r\n"
             "DATE LEADING ZEROS=yes\r\n"
             "Show Tips=true\r\n"
             "Window Size=  1024\r\n"
             "Button Bar=none\r\n"
             "last file 3=/d/X.DBF\r\n"
             "[defaults]\r\n"
             "WANTED=YES\r\n"
             "topic= Birds \r\n");
  Settings s;
  s.ReadGlobal(ProfileFile(path), u"/start"_s);

  // Both sides are ints, so the bool settings compare as 0 or 1.
  struct Case {
    const char* sentence;
    int actual, expected;
  };
  const Case cases[] = {
      {"keys and sections match in any letter case", s.misc.date_format, 11},
      {"yes in another letter case is yes", s.misc.date_leading_zeros, true},
      {"a yes/no value other than yes is no", s.misc.show_tips, false},
      {"leading blanks before a number are allowed", s.misc.window_size, 1024},
      {"a number key with text keeps the default", s.misc.button_bar, 1},
      {"a missing key keeps its default", s.misc.main_window_height, 480},
      {"a yes/no key of the defaults section reads", s.record_defaults.wanted, true},
      {"a missing yes/no key keeps its default", s.record_defaults.load_with_add, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.sentence;
  EXPECT_EQ(s.misc.last_files[2], u"/d/X.DBF"_s);
  // Only "last file 3" is present, and it must go to index 2 while the other slots stay empty.
  EXPECT_EQ(s.misc.last_files[0], QString());
  // The blanks around " Birds " are trimmed.
  EXPECT_EQ(s.record_defaults.topic, u"Birds"_s);
  EXPECT_EQ(s.misc.last_import_file, u"/start"_s);
}

// The database's own file is missing, so its sections are read from the global file. Names match
// in any letter case there too, and keys absent from the global file keep their defaults.
TEST(SettingsTest, DatabaseWithoutItsOwnFileTakesTheGlobalSections) {
  testing_support::TempDir dir;
  const QString global = InTemp(dir, "VOVIVUZ.INI");
  WriteBytes(global,
             "[Misc]\nDate Format=3\n"
             "[Sort Order]\nPrimary Sort=4\nsecondary sort=1\n"
             "[Field Width]\nCOUNTRY=30\n"
             "[Field Order]\nCountry=2\nFaceValue=1\n"
             "[Edit Window Color]\nEdit Background=255\n"
             "[Grid Font]\nFont Name=Helvetica\nBold=Yes\n");
  // Not created until later in the test.
  const QString own = InTemp(dir, "COINS.INI");

  Settings s;
  s.ReadDatabase(own, global);
  const DatabaseSettings& db = s.database;
  EXPECT_EQ(db.sort, (SortLevels{4, 1, 0, 0}));
  EXPECT_EQ(db.fields[0].width, 30);
  EXPECT_EQ(db.fields[1].width, 15) << "keys missing there keep their defaults";
  EXPECT_EQ(db.fields[0].order, 2);
  EXPECT_EQ(db.fields[1].order, 1);
  EXPECT_EQ(db.window_colors[1][3], 255);
  EXPECT_EQ(db.window_colors[0][3], 16777215);
  EXPECT_EQ(db.grid_font.name, u"Helvetica"_s);
  EXPECT_EQ(db.grid_font.Style(), 1);
  EXPECT_EQ(db.grid_title_font.name, u"Arial"_s);

  // Once the database has a file of its own, the global sections no longer count.
  WriteBytes(own, "[Sort Order]\nPrimary Sort=7\n");
  // Each ReadDatabase starts again from the defaults, so the width of 30 taken from the global
  // file earlier falls back to 15.
  s.ReadDatabase(own, global);
  EXPECT_EQ(s.database.sort, (SortLevels{7, 0, 0, 0}));
  EXPECT_EQ(s.database.fields[0].width, 15);
}

// /proc/self lets no one create files. Both writes must return false without throwing, and no
// database file may appear.
TEST(SettingsTest, WritingWhereNoFileMayBeMadeFailsQuietly) {
  const Settings s = Changed();
  ProfileFile global(u"/proc/self/VOVIVUZ.INI"_s);
  EXPECT_FALSE(s.WriteGlobal(global));
  EXPECT_FALSE(s.WriteDatabase(u"/proc/self/COINS.INI"_s));
  EXPECT_FALSE(QFile::exists(u"/proc/self/COINS.INI"_s));
}

// XDG_CONFIG_HOME is pointed at the temporary folder only while GlobalSettingsPath runs. It is
// restored before the check, so a failure cannot leak the change, and an unset variable is unset
// again rather than left empty.
TEST(SettingsTest, GlobalFileLivesInTheConfigFolder) {
  testing_support::TempDir dir;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.path()));
  const QString path = GlobalSettingsPath();
  if (old.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", old);
  }
  EXPECT_EQ(path, QString::fromStdString(dir.path()) + u"/quillbury/VOVIVUZ.INI"_s);
}

}  // namespace
}  // namespace store
