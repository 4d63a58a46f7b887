// The command line: quillbury [--home DIR] [/BROWSE | --browse], plus --help and --version.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct StartOptions {
  // The data folder, as store::ResolveDataFolder finds it (--home, the environment, or the
  // user's data folder).
  QString data_folder;
  bool browse_mode = false;
  // --help or --version was asked for, or the line could not be read: print `output` (to the
  // error stream when `failed`) and end without opening a window.
  bool exit_now = false;
  bool failed = false;
  QString output;
};

// True for the argument that starts browse mode: "/BROWSE" in any letter case, looking at no
// more than the argument's first 30 characters (as older versions did).
bool IsBrowseArgument(const QString& argument);

// `arguments` as QCoreApplication::arguments() gives them, the program first.
StartOptions ParseCommandLine(const QStringList& arguments);

}  // namespace app
