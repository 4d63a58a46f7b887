/*
 * Checks the path helpers of DatabasePaths: cutting a file name at its first dot, the .DBF test
 * and finding companion files in any letter case. It also checks the order in which
 * ResolveDataFolder picks the data folder from arguments and environment variables, using
 * ScopedEnv so each case sees only its own variables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "store/DatabasePaths.h"
#include "support/ScriptedDialogs.h"  // prints QStrings
#include "support/TempDir.h"

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;

// The cut is at the first dot of the file name only, so "coins.v2.dbf" gives "coins" and a dot in
// a folder name survives.
TEST(DatabasePathsTest, BaseAndTableNameCutTheFileNameAtItsFirstDot) {
  EXPECT_EQ(TableNameOf(u"/d/coins.v2.dbf"_s), u"coins"_s);
  EXPECT_EQ(BasePathOf(u"/d/coins.v2.dbf"_s), u"/d/coins"_s);
  EXPECT_EQ(BasePathOf(u"/d.x/MASTER.DBF"_s), u"/d.x/MASTER"_s);  // dots in folders stay
  EXPECT_EQ(BasePathOf(u"/MASTER.DBF"_s), u"/MASTER"_s);
}

// Only a final .dbf suffix, in any case, passes; a missing dot or a suffix after .dbf fails.
TEST(DatabasePathsTest, OnlyDbfEndingsInAnyCasePass) {
  EXPECT_TRUE(HasDbfExtension(u"/d/COINS.DBF"_s));
  EXPECT_TRUE(HasDbfExtension(u"/d/COINS.dbf"_s));
  EXPECT_FALSE(HasDbfExtension(u"/d/coins.txt"_s));
  EXPECT_FALSE(HasDbfExtension(u"/d/coinsdbf"_s));
  EXPECT_FALSE(HasDbfExtension(u"/d/coins.dbf.bak"_s));
}

TEST(DatabasePathsTest, FindCompanionAcceptsANameInAnotherCase) {
  testing_support::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  // Creates an empty lower-case file. FindCompanion returns the name actually on disk when one
  // matches ignoring case, and returns the asked name unchanged when none does.
  QFile(folder + u"/coins.mdx"_s).open(QIODevice::WriteOnly);
  EXPECT_EQ(FindCompanion(folder + u"/coins.MDX"_s), folder + u"/coins.mdx"_s);
  EXPECT_TRUE(CompanionExists(folder + u"/COINS.MDX"_s));
  EXPECT_EQ(FindCompanion(folder + u"/coins.INI"_s), folder + u"/coins.INI"_s);
  EXPECT_FALSE(CompanionExists(folder + u"/coins.INI"_s));
}

// Sets (or unsets) environment variables for a scope and puts the old values back.
class ScopedEnv {
 public:
  // The old value is saved before the new one is applied, so the destructor can restore it.
  void Set(const char* name, std::optional<QString> value) {
    saved_.push_back({name, qEnvironmentVariableIsSet(name)
                                ? std::optional(qEnvironmentVariable(name))
                                : std::nullopt});
    Apply(name, value);
  }
  // Restores in reverse order, so if a name was set twice its original value is the last one
  // applied.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }

 private:
  static void Apply(const char* name, const std::optional<QString>& value) {
    if (value) {
      qputenv(name, value->toLocal8Bit());
    } else {
      qunsetenv(name);
    }
  }
  // Names are kept as raw pointers, so callers must pass strings that outlive the object, such as
  // literals.
  std::vector<std::pair<const char*, std::optional<QString>>> saved_;
};

// Precedence is the --home argument, then a non-empty QUILLBURY_HOME, then an absolute
// XDG_DATA_HOME plus "/quillbury", then ".local/share/quillbury" under the home folder. --home
// takes the next argument or "=DIR", drops a trailing slash, resolves relative folders from the
// current one and is ignored with no folder.
TEST(DatabasePathsTest, DataFolderComesFromOptionThenEnvironment) {
  struct Case {
    const char* sentence;
    QStringList arguments;
    std::optional<QString> quillbury_home, xdg_data_home;
    QString folder;
  };
  const QString home = QDir::homePath();
  const QString cwd = QDir::currentPath();
  const Case cases[] = {
      {"--home wins over the environment",
       {u"quillbury"_s, u"--home"_s, u"/data/coins"_s},
       u"/env"_s,
       u"/xdg"_s,
       u"/data/coins"_s},
      {"--home=DIR is the same",
       {u"quillbury"_s, u"--home=/data/coins/"_s},
       u"/env"_s,
       std::nullopt,
       u"/data/coins"_s},
      {"a relative --home is taken from the current folder",
       {u"quillbury"_s, u"/BROWSE"_s, u"--home"_s, u"here"_s},
       std::nullopt,
       std::nullopt,
       cwd + u"/here"_s},
      {"--home without a folder is ignored",
       {u"quillbury"_s, u"--home"_s},
       u"/env"_s,
       std::nullopt,
       u"/env"_s},
      {"QUILLBURY_HOME comes next", {u"quillbury"_s}, u"/env"_s, u"/xdg"_s, u"/env"_s},
      {"then XDG_DATA_HOME", {u"quillbury"_s}, std::nullopt, u"/xdg"_s, u"/xdg/quillbury"_s},
      {"an empty QUILLBURY_HOME counts as unset",
       {u"quillbury"_s},
       u""_s,
       u"/xdg"_s,
       u"/xdg/quillbury"_s},
      {"a relative XDG_DATA_HOME is ignored",
       {u"quillbury"_s},
       std::nullopt,
       u"rel"_s,
       home + u"/.local/share/quillbury"_s},
      {"the default is under the home folder",
       {u"quillbury"_s},
       std::nullopt,
       std::nullopt,
       home + u"/.local/share/quillbury"_s},
  };
  for (const Case& c : cases) {
    // One ScopedEnv per case restores both variables before the next case runs.
    ScopedEnv env;
    env.Set("QUILLBURY_HOME", c.quillbury_home);
    env.Set("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(ResolveDataFolder(c.arguments), c.folder) << c.sentence;
  }
}

}  // namespace
}  // namespace store
