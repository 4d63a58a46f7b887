/*
 * Checks two path helpers. FindCompanionFile maps a wanted path to an existing regular file whose
 * name differs only in the case of ASCII letters, and otherwise gives back the wanted path
 * unchanged. TableBasePath cuts the last path component at its first dot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbase/Companion.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::TempDir;

TEST(CompanionTest, ANameIsFoundUnderAnotherCaseOfItsAsciiLettersOnly) {
  TempDir dir;
  // The names on disk mix cases, and one holds the non-ASCII byte 0xE9, so the cases below can
  // tell folding of ASCII letters only from any wider folding.
  for (const char* name : {"coins.mdx", "Caf\xE9.mdx", "LISTS.ini"}) {
    std::ofstream(dir.File(name)) << "x";
  }
  // A directory that matches archive.mdx when case is ignored; the case table expects it to be
  // passed over, so only regular files count as matches.
  std::filesystem::create_directory(dir.File("ARCHIVE.MDX"));
  struct Case {
    const char* name;
    std::string wanted;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"the exact name", dir.File("coins.mdx"), dir.File("coins.mdx")},
      {"upper case asked, lower case on disk", dir.File("COINS.MDX"), dir.File("coins.mdx")},
      {"mixed case", dir.File("Coins.Mdx"), dir.File("coins.mdx")},
      {"ASCII letters around a non-ASCII one", dir.File("CAF\xE9.MDX"), dir.File("Caf\xE9.mdx")},
      // 0xC9 is the upper case of 0xE9 in Windows-1252, but dBase folds ASCII letters only.
      {"a non-ASCII letter in another case", dir.File("CAF\xC9.MDX"), dir.File("CAF\xC9.MDX")},
      {"no such file", dir.File("coins.ini"), dir.File("coins.ini")},
      {"a folder is not a companion", dir.File("archive.mdx"), dir.File("archive.mdx")},
      {"another file of the same letters plus one", dir.File("LISTS.inix"), dir.File("LISTS.inix")},
  };
  // When nothing matches, the expected result is the wanted path itself, not an empty string and
  // not an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindCompanionFile(Env::Default(), c.wanted), c.found);
  }
}

TEST(CompanionTest, TheBasePathCutsTheFileNameAtItsFirstDot) {
  EXPECT_EQ(TableBasePath("/d/coins.dbf"), "/d/coins");
  EXPECT_EQ(TableBasePath("/d/coins.old.dbf"), "/d/coins");
  // The dot in the folder name is kept, because only the final path component is cut.
  EXPECT_EQ(TableBasePath("/d.x/coins"), "/d.x/coins");
  EXPECT_EQ(TableBasePath("coins.dbf"), "coins");
}

}  // namespace
}  // namespace dbase
