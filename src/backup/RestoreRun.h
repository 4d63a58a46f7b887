// Restoring one kind of file from a folder the user points at: the choice of the source in
// the file-open dialog, the checks, the copy, every message, and for a table the switch of the
// open collection to the restored one. A restore that fails at any step leaves the open
// collection as it was. Works on the main window's state through Workspace and talks to the
// user through Dialogs only.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "backup/BackupKinds.h"
#include "store/Dialogs.h"
#include "store/Settings.h"
#include "store/Workspace.h"

namespace backup {

class RestoreRun {
 public:
  // `io` gives the free space; `stager` copies (DirectStager(io) when empty);
  // `reports_replaced` runs after the report definitions file was restored, for whatever
  // holds its list. All must outlive the run.
  RestoreRun(store::Workspace& workspace, store::Dialogs& dialogs, CopyIo& io, Stager stager = {},
             std::function<void()> reports_replaced = {});

  // Asks for the source of `kind` in the file-open dialog, starting in `folder` (the home
  // folder when empty), and restores it; `folder` becomes the chosen file's folder. True
  // when the window offers Close afterwards.
  bool Run(FileKind kind, QString& folder);
  // The same with the file already chosen.
  bool From(FileKind kind, const QString& chosen);

 private:
  // What a table restore changes in the workspace, to put back when it fails.
  struct Before {
    QString database_path, base_path, index_path, settings_path;
    store::SortLevels sort_levels{};
    std::string sort_expression, index_name;
    store::Settings settings;
  };

  bool Table(const QString& source);
  bool Lists(const QString& chosen);
  bool Settings(const QString& chosen);
  bool Reports(const QString& chosen);

  // Makes the staged table the open collection, as opening a database does. On failure the
  // previous collection is open again, every file as it was, and the engine's words are
  // returned; `in_use` is set when the failure was another program opening the table being
  // replaced.
  std::optional<QString> OpenRestored(StagedCopy staged, bool* in_use);
  Before Remember() const;
  void PutBack(const Before& before);
  // The database settings file read again into the open collection: fonts, colours, viewer
  // and, when the sort order changed, its index.
  void ApplySettings();
  void ReopenShared();
  // Copies a list, settings or report definitions file; false after telling the user it
  // failed.
  bool CopySmallFile(const QString& source, const QString& destination);

  void Error(const QString& text);
  void Warn(const QString& file_name);
  void Notice(const QString& text);

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  CopyIo& io_;
  Stager stager_;
  std::function<void()> reports_replaced_;
};

}  // namespace backup
