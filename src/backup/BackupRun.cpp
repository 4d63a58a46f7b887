/*
 * Carries out one backup of the open database's table, its lists, its settings, or the report
 * definitions file into a chosen folder. Run picks the kind, and each kind refuses when source and
 * destination are one file; the table and report kinds also test free space. Copies go through
 * Copy, which stages with the stager and then commits. The table is opened exclusively for its
 * copy and reopened shared through Reopen afterwards. Each path ends the wait cursor before its
 * one message and returns true only after the success notice.
 */
#include "backup/BackupRun.h"

#include <QDir>
#include <QFileInfo>

#include "dbase/DatabaseError.h"
#include "store/DatabasePaths.h"

namespace backup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIdenticalFolder =
    u"Destination File and Source File are identical.  You cannot copy a file  over top of "
    u"itself.  Please choose a different directory/folder to backup to."_s;
const QString kIdenticalDirectory =
    u"Destination File and Source File are identical.  You cannot copy a file  over top of "
    u"itself.  Please choose a different directory to backup to."_s;
const QString kExclusiveUse =
    u"Backing up the database requires exclusive use of the DBase File.  Make sure that the "
    u"DBase File is not in use by another program  or that no other users are running the "
    u"software or that no other copies of the software are in use."_s;
const QString kNoRoomForTable =
    u"There is not enough room on the destination drive to perform a backup.  If you are "
    u"already using blank empty media, then you will need to use the ASCII Delimited "
    u"Import/Export functions for backup and restore purposes."_s;
const QString kNoRoomForReports =
    u"There is not enough room on the destination drive to backup this file.  You will need to "
    u"free up space on the destination drive or use an alternative method to backup the "
    u"\"VOVIVUZ.URP\" file."_s;

}  // namespace

// An empty stager falls back to DirectStager, which captures `io` by reference.
BackupRun::BackupRun(store::Workspace& workspace, store::Dialogs& dialogs, CopyIo& io,
                     Stager stager)
    : workspace_(workspace),
      dialogs_(dialogs),
      io_(io),
      stager_(stager ? std::move(stager) : DirectStager(io)) {}

bool BackupRun::Run(FileKind kind, const QString& folder) {
  switch (kind) {
    case FileKind::kTable:
      return Table(folder);
    case FileKind::kLists:
      return Lists(folder);
    case FileKind::kSettings:
      return Settings(folder);
    case FileKind::kReports:
      return Reports(folder);
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// For example, folder "/media/backup" and source "/data/COINS.DBF" give "/media/backup/COINS.DBF".
QString BackupRun::Destination(const QString& folder, const QString& source) {
  // The backup keeps the file's own name, letter case included, so that restoring it puts
  // back the very file it came from.
  return QDir(folder).absoluteFilePath(QFileInfo(source).fileName());
}

// A kCancelled or kFailed staging passes through unchanged. A staged copy that is not committed is
// removed when `staged` goes out of scope, so a failed commit leaves any older backup in place.
CopyResult BackupRun::Copy(const QString& source, const QString& destination, bool large) {
  StagedCopy staged;
  const CopyResult result = stager_(source, destination, large, &staged);
  if (result != CopyResult::kCopied) return result;
  return staged.Commit() ? CopyResult::kCopied : CopyResult::kFailed;
}

// Closing comes first so that the exclusive hold ends before the shared open.
void BackupRun::Reopen(bool search_was_on) {
  workspace_.CloseTable();
  if (search_was_on) workspace_.EnableEndSearch();
  workspace_.OpenTable(dbase::OpenAccess::kShared);
  workspace_.SetViewerOptions();
}

bool BackupRun::Table(const QString& folder) {
  const QString source = workspace_.current_database_path();
  const QString destination = Destination(folder, source);
  // Checked before the search or the table is touched, so this refusal needs no reopening.
  if (SameFile(source, destination)) {
    Error(kIdenticalFolder);
    return false;
  }
  const bool search_was_on = workspace_.search_on();
  if (search_was_on) workspace_.DisableEndSearch();

  store::WaitCursor wait(dialogs_);
  // The exclusive open proves that no other program or user has the table, and is held for
  // the length of the copy, so that nobody can change the file while it is being read.
  try {
    workspace_.CloseTable();
    workspace_.OpenTable(dbase::OpenAccess::kExclusive);
  } catch (const dbase::DatabaseError&) {
    Reopen(search_was_on);
    wait.End();
    Error(kExclusiveUse);
    return false;
  }
  // Free space is tested only once the exclusive open has succeeded, so each refusal from here on
  // reopens the table shared before its message.
  if (!HasRoomFor(source, destination, io_)) {
    Reopen(search_was_on);
    wait.End();
    Error(kNoRoomForTable);
    return false;
  }
  // The copy runs while the exclusive open is held. A cancelled copy returns false without any
  // message.
  const CopyResult result = Copy(source, destination, true);
  Reopen(search_was_on);
  wait.End();
  if (result == CopyResult::kFailed) CopyFailed();
  if (result != CopyResult::kCopied) return false;
  Succeeded();
  return true;
}

bool BackupRun::Lists(const QString& folder) {
  // Saved first so that the list files on disk hold the lists as they are now.
  workspace_.SavePickLists();
  store::WaitCursor wait(dialogs_);
  for (const char16_t* extension : kListExtensions) {
    const QString source =
        store::FindCompanion(workspace_.database_base_path() + QString::fromUtf16(extension));
    // A database need not have all three lists.
    if (!QFileInfo::exists(source)) continue;
    const QString destination = Destination(folder, source);
    if (SameFile(source, destination)) {
      wait.End();
      Error(kIdenticalFolder);
      return false;
    }
    // Stops at the first failure, and lists already copied into the folder stay there.
    if (Copy(source, destination, false) != CopyResult::kCopied) {
      wait.End();
      CopyFailed();
      return false;
    }
  }
  // Also reached when none of the three lists exists, and the run then reports success.
  wait.End();
  Succeeded();
  return true;
}

bool BackupRun::Settings(const QString& folder) {
  workspace_.SaveDatabaseSettings();
  const QString source = store::FindCompanion(workspace_.settings_file_path());
  // Even after saving, there may be no settings file, and that counts as a finished backup.
  if (!QFileInfo::exists(source)) {
    Succeeded();
    return true;
  }
  const QString destination = Destination(folder, source);
  if (SameFile(source, destination)) {
    Error(kIdenticalFolder);
    return false;
  }
  return CopySmallFile(source, destination);
}

bool BackupRun::Reports(const QString& folder) {
  const QString source = store::FindCompanion(
      QDir(workspace_.data_folder()).absoluteFilePath(QString::fromUtf16(kReportDefinitionsName)));
  const QString destination = Destination(folder, source);
  if (SameFile(source, destination)) {
    Error(kIdenticalDirectory);
    return false;
  }
  // Nothing checks that the file exists. A missing one needs no room, and the copy then fails with
  // the general backup error.
  if (!HasRoomFor(source, destination, io_)) {
    Error(kNoRoomForReports);
    return false;
  }
  return CopySmallFile(source, destination);
}

bool BackupRun::CopySmallFile(const QString& source, const QString& destination) {
  // Any result other than kCopied, cancellation included, gets the general failure message.
  store::WaitCursor wait(dialogs_);
  const CopyResult result = Copy(source, destination, false);
  wait.End();
  if (result != CopyResult::kCopied) {
    CopyFailed();
    return false;
  }
  Succeeded();
  return true;
}

void BackupRun::Error(const QString& text) {
  dialogs_.ShowMessage(u"Error"_s, text, store::MessageIcon::kError);
}

void BackupRun::Succeeded() {
  dialogs_.ShowMessage(u"Notice"_s, u"Backup completed successfully."_s,
                       store::MessageIcon::kInformation);
}

void BackupRun::CopyFailed() {
  Error(u"An error occurred during backup.  Backup not completed."_s);
}

}  // namespace backup
