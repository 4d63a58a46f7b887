// Backing up one kind of file of the open database (or the report definitions) into a folder
// the user chose: the checks before the copy, the copy, and every message. Works on the main
// window's state through Workspace and talks to the user through Dialogs only.
#pragma once

#include <QString>

#include "backup/BackupKinds.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

namespace backup {

class BackupRun {
 public:
  // `io` gives the free space; `stager` copies (DirectStager(io) when empty). All must
  // outlive the run.
  BackupRun(store::Workspace& workspace, store::Dialogs& dialogs, CopyIo& io, Stager stager = {});

  // Backs up `kind` into `folder`. True when the run ended with "Backup completed
  // successfully.", after which the window offers Close.
  bool Run(FileKind kind, const QString& folder);

 private:
  bool Table(const QString& folder);
  bool Lists(const QString& folder);
  bool Settings(const QString& folder);
  bool Reports(const QString& folder);

  // The backup of `source` in `folder`, under the source's own name.
  static QString Destination(const QString& folder, const QString& source);
  // Stages and commits one copy; false when either failed (the destination as it was).
  CopyResult Copy(const QString& source, const QString& destination, bool large);
  // Copies one file that needs no progress, then says how it went; true on success.
  bool CopySmallFile(const QString& source, const QString& destination);
  // After the table was closed for the proof of exclusive use: shared again, the search back
  // on when it was, the viewer brought up to date.
  void Reopen(bool search_was_on);

  void Error(const QString& text);
  void Succeeded();
  void CopyFailed();

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  CopyIo& io_;
  Stager stager_;
};

}  // namespace backup
