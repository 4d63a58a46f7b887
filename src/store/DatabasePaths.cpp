#include "store/DatabasePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dbase/Companion.h"

namespace store {

using namespace Qt::Literals::StringLiterals;

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString PathFromNative(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString AbsolutePath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString TableNameOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

QString BasePathOf(const QString& path) {
  const QString folder = QFileInfo(AbsolutePath(path)).path();
  // The root's path already ends in "/".
  return folder.endsWith(u'/') ? folder + TableNameOf(path) : folder + u'/' + TableNameOf(path);
}

QString FindCompanion(const QString& path) {
  // The engine's own lookup, so that the program and the engine agree on which file belongs
  // to a table.
  return PathFromNative(dbase::FindCompanionFile(dbase::Env::Default(), NativePath(path)));
}

bool CompanionExists(const QString& path) { return QFileInfo::exists(FindCompanion(path)); }

bool HasDbfExtension(const QString& path) {
  return path.right(4).toUpper() == QStringLiteral(".DBF");
}

QString ResolveDataFolder(const QStringList& arguments) {
  const QString option = QStringLiteral("--home");
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == option && i + 1 < arguments.size()) return AbsolutePath(arguments[i + 1]);
    if (argument.startsWith(option + u'=') && argument.size() > option.size() + 1) {
      return AbsolutePath(argument.mid(option.size() + 1));
    }
  }
  const QString home = qEnvironmentVariable("QUILLBURY_HOME");
  if (!home.isEmpty()) return AbsolutePath(home);
  // A relative XDG_DATA_HOME is to be ignored, as the XDG base directory rules say.
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg + u"/quillbury"_s);
  return QDir::cleanPath(QDir::homePath() + u"/.local/share/quillbury"_s);
}

}  // namespace store
