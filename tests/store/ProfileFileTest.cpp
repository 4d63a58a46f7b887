/*
 * Tests for ProfileFile, the reader and writer of the program's INI-style settings files. They
 * check how keys are found: letter case, blanks around keys and values, a cut-off length, and
 * fallbacks. They check how numbers and yes/no values are parsed, and how writes change a file in
 * place. They also cover UTF-8 text with a single-byte fallback, batched saves, and writes that
 * fail when no file may be made. Each test builds its file as raw bytes in a temporary folder,
 * drives a ProfileFile on it, then reads the bytes back to compare.
 */
#include "store/ProfileFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "support/ScriptedDialogs.h"  // prints QStrings
#include "support/QtFiles.h"
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// As text, so a failing comparison shows lines rather than bytes.
QString ReadText(const QString& path) { return QString::fromUtf8(ReadBytes(path)); }

// Packs every quirk the tests pick at into one file: CRLF line ends, a comment line, blanks around
// a key and its value, a section name with blanks inside its brackets, an empty value, and a blank
// line between sections.
const QByteArray kHandMade =
    "; kept by hand\r\n"
    "[misc]\r\n"
    "  button BAR =  3  \r\n"
    "Show Tips=yes\r\n"
    "Name=Some long text here\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ Grid Font ]\r\n"
    "Bold=Y\r\n";

TEST(ProfileFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "a.ini");
  WriteBytes(path, kHandMade);
  const ProfileFile file(path);

  // limit is the most characters returned, so "Some long text here" with a limit of 9 gives "Some
  // long".
  struct Case {
    const char* sentence;
    QString section, key, fallback;
    int limit;
    QString expected;
  };
  const Case cases[] = {
      {"a key in another letter case with blanks around is found and trimmed", u"MISC"_s,
       u"Button Bar"_s, u"x"_s, 15, u"3"_s},
      {"a section header with blanks inside the brackets is found", u"grid font"_s, u"bold"_s,
       u"x"_s, 15, u"Y"_s},
      {"the value is cut to the limit", u"Misc"_s, u"Name"_s, u"x"_s, 9, u"Some long"_s},
      {"an empty value is present and empty", u"Misc"_s, u"Empty"_s, u"x"_s, 15, u""_s},
      {"a missing key gives the fallback", u"Misc"_s, u"Nothing"_s, u"dflt"_s, 15, u"dflt"_s},
      {"a missing section gives the fallback", u"Other"_s, u"Name"_s, u"dflt"_s, 15,
       u"dflt"_s},
      {"a comment line is no key", u"Misc"_s, u"; kept by hand"_s, u"dflt"_s, 15, u"dflt"_s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.ReadString(c.section, c.key, c.fallback, c.limit), c.expected) << c.sentence;
  }
  // A section must match as a whole name, so "Grid" finds nothing even though "Grid Font" exists.
  EXPECT_TRUE(file.HasSection(u"GRID FONT"));
  EXPECT_FALSE(file.HasSection(u"Grid"));
}

// Each value is written alone under [S] and read as s/k, which checks case-insensitive lookup
// again. A missing or unreadable number must give the fallback -99, not zero.
TEST(ProfileFileTest, ReadsWholeNumbersAndYesNo) {
  struct IntCase {
    const char* sentence;
    QByteArray text;
    int expected;
  };
  const IntCase int_cases[] = {
      {"leading blanks are skipped", "   42", 42},
      {"a minus sign makes it negative", "-7", -7},
      {"a plus sign is allowed", "+12", 12},
      {"digits after the number are ignored", "640x480", 640},
      {"text that is no number gives the fallback", "wide", -99},
      {"an empty value gives the fallback", "", -99},
      {"a sign without digits gives the fallback", "-", -99},
      {"a number too large for an int gives the fallback", "99999999999", -99},
      {"the largest colour value fits", "16777215", 16777215},
  };
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "n.ini");
  for (const IntCase& c : int_cases) {
    // The same path is rewritten for each case, and a fresh ProfileFile reads it each time, so no
    // case sees another's contents.
    WriteBytes(path, "[S]\nK=" + c.text + "\n");
    EXPECT_EQ(ProfileFile(path).ReadInt(u"s", u"k", -99), c.expected) << c.sentence;
  }

  struct YesCase {
    const char* sentence;
    QByteArray text;
    bool fallback, expected;
  };
  // Only "yes", in any letter case, counts as true. A present value other than yes is false even
  // when the fallback is true, and the fallback applies only to a missing key, as the last check
  // shows.
  const YesCase yes_cases[] = {
      {"Yes reads as yes", "Yes", false, true},
      {"yes in any letter case reads as yes", "yEs", false, true},
      {"No reads as no", "No", true, false},
      {"anything else present reads as no, not as the fallback", "Y", true, false},
      {"1 is not yes", "1", true, false},
  };
  for (const YesCase& c : yes_cases) {
    WriteBytes(path, "[S]\nK=" + c.text + "\n");
    EXPECT_EQ(ProfileFile(path).ReadYesNo(u"S", u"K", c.fallback), c.expected) << c.sentence;
  }
  EXPECT_TRUE(ProfileFile(path).ReadYesNo(u"S", u"Missing", true));
}

// The path's folders do not exist yet, so the first write must create them. The expected text
// shows LF line ends, keys spelled as given, and one blank line before each section after the
// first.
TEST(ProfileFileTest, WriteCreatesFolderFileSectionAndKey) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "config/quillbury/VOVIVUZ.INI");
  ProfileFile file(path);
  ASSERT_TRUE(file.WriteString(u"Misc", u"Last Database", u"/data/COINS.DBF"_s));
  ASSERT_TRUE(file.WriteYesNo(u"Misc", u"Show Tips", false));
  ASSERT_TRUE(file.WriteInt(u"Sort Order", u"Primary Sort", -3));
  EXPECT_EQ(ReadText(path),
            u"[Misc]\nLast Database=/data/COINS.DBF\nShow Tips=No\n\n"
            "[Sort Order]\nPrimary Sort=-3\n"_s);
  // A new ProfileFile reads the saved file, with names in other letter cases, so these values come
  // from disk and not from memory.
  const ProfileFile again(path);
  EXPECT_EQ(again.ReadInt(u"sort order", u"primary sort", 0), -3);
  EXPECT_FALSE(again.ReadYesNo(u"Misc", u"Show Tips", true));
}

// Names given in other letter cases must land in the existing section and key. The rewritten file
// has LF line ends in place of CRLF, and the blanks around "button BAR" and its value are gone.
TEST(ProfileFileTest, WriteReplacesInPlaceAndKeepsTheRestOfTheFile) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "a.ini");
  WriteBytes(path, kHandMade);
  ProfileFile file(path);
  ASSERT_TRUE(file.WriteInt(u"MISC", u"BUTTON BAR", 2));
  ASSERT_TRUE(file.WriteString(u"Misc", u"Added", u"new"_s));
  ASSERT_TRUE(file.WriteYesNo(u"grid font", u"Italic", true));
  // The key keeps its spelling, the new key goes at the end of its section before the blank
  // line, and comments stay.
  EXPECT_EQ(ReadText(path),
            u"; kept by hand\n"
            "[misc]\n"
            "button BAR=2\n"
            "Show Tips=yes\n"
            "Name=Some long text here\n"
            "Empty=\n"
            "Added=new\n"
            "\n"
            "[ Grid Font ]\n"
            "Bold=Y\n"
            "Italic=Yes\n"_s);
}

// First checks that new text is stored as UTF-8. Then a file in the old single-byte code, which is
// not valid UTF-8, must still read to the same characters.
TEST(ProfileFileTest, TextRoundTripsAsUtf8AndOldSingleByteFilesStillRead) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "a.ini");
  ProfileFile file(path);
  ASSERT_TRUE(file.WriteString(u"Defaults", u"Country", u"Côte d’Ivoire"_s));
  EXPECT_EQ(ReadBytes(path), QByteArray("[Defaults]\nCountry=C\xc3\xb4te d\xe2\x80\x99Ivoire\n"));
  EXPECT_EQ(ProfileFile(path).ReadString(u"Defaults", u"Country", {}, 110), u"Côte d’Ivoire"_s);

  WriteBytes(path, "[Defaults]\r\nCountry=Cura\xe7\x61o \x80\r\n");
  EXPECT_EQ(ProfileFile(path).ReadString(u"Defaults", u"Country", {}, 110), u"Curaçao €"_s);
}

// Batches nest: each BeginBatch needs an EndBatch, and only the outermost one saves. The inner
// EndBatch returns true even though nothing is written.
TEST(ProfileFileTest, BatchWritesTheFileOnceAtTheEnd) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "a.ini");
  ProfileFile file(path);
  file.BeginBatch();
  file.BeginBatch();
  file.WriteInt(u"A", u"One", 1);
  file.WriteInt(u"A", u"Two", 2);
  EXPECT_TRUE(file.EndBatch());
  EXPECT_FALSE(QFile::exists(path)) << "an inner batch end does not save";
  EXPECT_TRUE(file.EndBatch());
  EXPECT_EQ(ReadText(path), u"[A]\nOne=1\nTwo=2\n"_s);
}

// The folder is made read and execute only (0500). A probe file tests whether that binds the
// current user. If it does not, permissions are restored so the temporary folder can still be
// removed, and the test is skipped.
TEST(ProfileFileTest, ReadOnlyFolderIsNotWrittenAndTheOldFileStays) {
  testing_support::TempDir dir;
  const QString folder = InTemp(dir, "ro");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + u"/a.ini"_s;
  WriteBytes(path, "[A]\nOne=1\n");
  namespace fs = std::filesystem;
  fs::permissions(folder.toStdString(), fs::perms::owner_read | fs::perms::owner_exec);
  if (QFile probe(folder + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
    probe.remove();
    fs::permissions(folder.toStdString(), fs::perms::owner_all);
    GTEST_SKIP() << "folder permissions do not bind this user (super-user)";
  }

  ProfileFile file(path);
  // A direct write, a batch end and a write to a file not yet made must all report false.
  EXPECT_FALSE(file.WriteInt(u"A", u"One", 5));
  file.BeginBatch();
  file.WriteInt(u"A", u"Two", 2);
  EXPECT_FALSE(file.EndBatch());
  ProfileFile fresh(folder + u"/new.ini"_s);
  EXPECT_FALSE(fresh.WriteInt(u"A", u"One", 1));

  fs::permissions(folder.toStdString(), fs::perms::owner_all);
  // Permissions are restored before reading so the check and the clean-up can open the folder.
  // Listing hidden files too makes a leftover dot-named temporary file show.
  EXPECT_EQ(ReadText(path), u"[A]\nOne=1\n"_s);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.ini"_s});
}

// A folder not even the super-user may create files in, so this runs everywhere.
TEST(ProfileFileTest, FolderNobodyMayWriteFailsWithoutThrowing) {
  ProfileFile file(u"/proc/self/quillbury-test.ini"_s);
  EXPECT_FALSE(file.WriteString(u"Misc", u"Last Database", u"x"_s));
  EXPECT_FALSE(QFile::exists(u"/proc/self/quillbury-test.ini"_s));
  EXPECT_EQ(file.ReadString(u"Misc", u"Last Database", u"d"_s, 250), u"x"_s)
      << "the value stays in memory for the rest of the session";
}

// The second write replaces an existing file. Afterwards only a.ini may remain, hidden files
// included.
TEST(ProfileFileTest, SuccessfulWritesLeaveNoTemporaryFileBeside) {
  testing_support::TempDir dir;
  const QString path = InTemp(dir, "a.ini");
  ProfileFile file(path);
  ASSERT_TRUE(file.WriteInt(u"A", u"One", 1));
  ASSERT_TRUE(file.WriteInt(u"A", u"One", 2));
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden),
            QStringList{u"a.ini"_s});
}

}  // namespace
}  // namespace store
