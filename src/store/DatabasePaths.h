// Paths of a collection and its companion files, and the data folder.
//
// A collection stored as D/N.DBF has the base path D/N (the file name cut at its first "."),
// from which its companions are named: .MDX, .INI and the pick-list files. Files made by other
// tools may carry the companion names in another letter case (coins.dbf beside coins.mdx);
// FindCompanion accepts those.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace store {

// Between Qt's paths and the engine's file names (the file system's own encoding).
std::string NativePath(const QString& path);
QString PathFromNative(const std::string& path);

// `path` made absolute against the current folder, with "." and ".." resolved. Links are
// left as they are.
QString AbsolutePath(const QString& path);
// The file name cut at its first ".": "/d/coins.v2.dbf" -> "coins".
QString TableNameOf(const QString& path);
// The absolute folder plus the table name: "/d/coins.v2.dbf" -> "/d/coins".
QString BasePathOf(const QString& path);

// `path` when that file exists; otherwise a file in the same folder whose name differs only
// in letter case; otherwise `path` itself.
QString FindCompanion(const QString& path);
bool CompanionExists(const QString& path);

// True when the last four characters, in upper case, are ".DBF".
bool HasDbfExtension(const QString& path);

// The data folder (where MASTER.DBF, the report definitions and the default lists live):
// "--home DIR" (or "--home=DIR") among `arguments` (QCoreApplication::arguments(), the program
// first), else $QUILLBURY_HOME, else $XDG_DATA_HOME/quillbury, else
// ~/.local/share/quillbury. Always absolute. The folder is not created here.
QString ResolveDataFolder(const QStringList& arguments);

}  // namespace store
