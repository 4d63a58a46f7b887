#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "store/DatabasePaths.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

bool IsBrowseArgument(const QString& argument) {
  return argument.left(30).toUpper() == u"/BROWSE"_s;
}

StartOptions ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(u"Quillbury Coins 97: catalogue a coin collection."_s);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption home(
      u"home"_s, u"Keep MASTER.DBF, the default lists and the reports in <folder>."_s, u"folder"_s);
  const QCommandLineOption browse(u"browse"_s, u"Show the collection without allowing changes."_s);
  parser.addOption(home);
  parser.addOption(browse);
  parser.addPositionalArgument(u"/BROWSE"_s, u"The same as --browse."_s, u"[/BROWSE]"_s);

  StartOptions options;
  if (!parser.parse(arguments)) {
    options.exit_now = true;
    options.failed = true;
    options.output = parser.errorText() + u'\n';
    return options;
  }
  if (parser.isSet(help)) {
    // Qt names the program after the running application, and only once one exists; the
    // help is given before, so the usage line names the program the user typed.
    const QString text = parser.helpText();
    options.exit_now = true;
    options.output = u"Usage: "_s + QFileInfo(arguments.value(0)).fileName() +
                     u" [options] [/BROWSE]"_s + text.mid(text.indexOf(u'\n'));
    return options;
  }
  if (parser.isSet(version)) {
    options.exit_now = true;
    options.output = u"Quillbury Coins 97 "_s + QStringLiteral(QUILL_VERSION) + u'\n';
    return options;
  }
  // Older versions looked at the first argument only; "--home DIR" in front of it is ours, so
  // the first argument that is not an option counts.
  const QStringList positional = parser.positionalArguments();
  options.browse_mode =
      parser.isSet(browse) || (!positional.isEmpty() && IsBrowseArgument(positional.front()));
  options.data_folder = store::ResolveDataFolder(arguments);
  return options;
}

}  // namespace app
