// How a database becomes current (start-up, New Database, Open Database, the last-files
// list), and the File and Tools commands that reopen it: Update Database, Pack Database,
// Rebuild Indexes. Works on the main window's state through Workspace and talks to the user
// through Dialogs only.
#pragma once

#include <QString>

#include "store/Dialogs.h"
#include "store/Workspace.h"

namespace store {

class DatabaseFiles {
 public:
  DatabaseFiles(Workspace& workspace, Dialogs& dialogs);

  // Called once while the main window is made, after the global settings set the current
  // database path (possibly empty): opens that database, or MASTER.DBF in the data folder
  // (made when missing). A file that is no collection sends the user to the Open dialog until
  // one is chosen. False when the program should end: MASTER.DBF could not be made, or the
  // user chose to quit rather than pick a database.
  bool StartupOpen();

  // The File menu commands. Each ends by showing the record count, whether or not the
  // database changed. An engine error while opening the chosen table (held for exclusive use
  // by another program, say) reaches the caller and leaves MyTable closed.
  void DoNew();
  void DoOpen();
  // A last-files item: `path` is its slot.
  void OpenSaveFile(const QString& path);
  void UpdateDatabase();

  // The Tools menu commands: after a Yes, the table is reopened for exclusive use, packed or
  // reindexed, and reopened shared on every way out. Only when that last shared open fails
  // does an engine error reach the caller.
  void PackDatabase();
  void RebuildIndexes();

  // After a switch from `previous` to `current`: updates and shows the last-files list.
  void DoLastFiles(const QString& previous, const QString& current);

 private:
  enum class Switch { kOpen, kNew, kLastFile };
  enum class OpenResult { kCancelled, kRefused, kSwitched };

  OpenResult RunOpenDialog();
  // Where the Open and New dialogs start: the folder of the open database, else the data
  // folder.
  QString DialogFolder() const;
  void SwitchTo(const QString& chosen, Switch kind);
  // Start-up: MyTable closed, the caption and the companion paths for the database at `path`.
  // (A switch does the same steps with the saving of the database being left among them.)
  void SetUpPaths(const QString& path);
  // Brings NewIndex in line with the sort expression and sets the index to open in; an engine
  // failure is reported and leaves natural order.
  void ApplySortOrderReporting();
  // Start-up keeps an existing NewIndex and only makes a missing one.
  void OpenWithSortTagAtStartup();
  void ReopenExclusive(void (dbase::Table::*operation)(), const QString& failure);

  Workspace& workspace_;
  Dialogs& dialogs_;
};

}  // namespace store
