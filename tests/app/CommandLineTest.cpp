/*
 * Checks ParseCommandLine on argument lists built by Line, which puts a program name first as a
 * real command line has. Browse mode comes from /browse in any letter case or from --browse, but
 * only as the first argument left after options such as --home and their values. --home sets the
 * data folder, made absolute against the current directory. --help, --version and unknown or
 * incomplete options set exit_now and fill output, and failed marks the mistakes.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/CommandLine.h"
#include "support/ScriptedDialogs.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

// The leading element stands for the program name, so the arguments that follow sit where a real
// command line puts them.
QStringList Line(std::initializer_list<QString> arguments) {
  QStringList line{u"quillbury"_s};
  for (const QString& argument : arguments) line << argument;
  return line;
}

struct BrowseCase {
  const char* name;
  QStringList arguments;
  bool browse;
};

TEST(CommandLineTest, BrowseModeComesFromTheFirstArgument) {
  const BrowseCase cases[] = {
      {"lower case /browse switches it on", Line({u"/browse"_s}), true},
      {"upper case /BROWSE switches it on", Line({u"/BROWSE"_s}), true},
      {"mixed case counts as well", Line({u"/BrOwSe"_s}), true},
      {"more letters after it do not", Line({u"/BROWSEX"_s}), false},
      {"nor does a blank after it", Line({u"/BROWSE "_s}), false},
      {"no argument leaves it off", Line({}), false},
      {"--browse switches it on", Line({u"--browse"_s}), true},
      {"only the first argument counts", Line({u"coins"_s, u"/BROWSE"_s}), false},
      {"--home in front is not the first argument", Line({u"--home"_s, u"/tmp/q"_s, u"/BROWSE"_s}),
       true},
  };
  // Every browse case must also leave exit_now false, so none of them ends the program early.
  for (const BrowseCase& c : cases) {
    const StartOptions options = ParseCommandLine(c.arguments);
    EXPECT_FALSE(options.exit_now) << c.name;
    EXPECT_EQ(options.browse_mode, c.browse) << c.name;
  }
}

TEST(CommandLineTest, HomeNamesTheDataFolder) {
  EXPECT_EQ(ParseCommandLine(Line({u"--home"_s, u"/tmp/coins"_s})).data_folder, u"/tmp/coins"_s);
  EXPECT_EQ(ParseCommandLine(Line({u"--home=/tmp/more"_s, u"/browse"_s})).data_folder,
            u"/tmp/more"_s);
  // A relative --home is resolved against the current directory: "relative" in /work becomes
  // /work/relative.
  EXPECT_EQ(ParseCommandLine(Line({u"--home"_s, u"relative"_s})).data_folder,
            QDir::current().absoluteFilePath(u"relative"_s));
}

TEST(CommandLineTest, HelpVersionAndMistakesEndBeforeAnyWindow) {
  const StartOptions help = ParseCommandLine(Line({u"--help"_s}));
  EXPECT_TRUE(help.exit_now);
  EXPECT_FALSE(help.failed);
  EXPECT_TRUE(help.output.startsWith(u"Usage: quillbury [options] [/BROWSE]\n"_s))
      << help.output.toStdString();
  EXPECT_TRUE(help.output.contains(u"--browse"_s)) << help.output.toStdString();
  EXPECT_TRUE(help.output.contains(u"--home"_s)) << help.output.toStdString();

  const StartOptions version = ParseCommandLine(Line({u"--version"_s}));
  EXPECT_TRUE(version.exit_now);
  // The version line ends with the QUILL_VERSION value the build defines, followed by a newline.
  EXPECT_EQ(version.output, u"Quillbury Coins 97 "_s + QStringLiteral(QUILL_VERSION) + u'\n');

  const StartOptions unknown = ParseCommandLine(Line({u"--colour"_s}));
  EXPECT_TRUE(unknown.exit_now);
  EXPECT_TRUE(unknown.failed);
  EXPECT_TRUE(unknown.output.contains(u"colour"_s)) << unknown.output.toStdString();

  // --home without a following value is a mistake and sets failed.
  const StartOptions missing = ParseCommandLine(Line({u"--home"_s}));
  EXPECT_TRUE(missing.failed);
}

}  // namespace
}  // namespace app
