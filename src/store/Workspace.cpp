/*
 * Implements Workspace's table lifecycle and its link to the settings model. OpenTable and
 * CloseTable call the TableOpened and TableClosing hooks around each open and close. The search
 * filter is applied to the table only while search_on_ is set. The settings methods move working
 * state (current database, last files, sort levels) between Workspace fields and settings_ before
 * a write and after a read.
 */
#include "store/Workspace.h"

#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/ProfileFile.h"
#include "store/WholeFile.h"

namespace store {

Workspace::Workspace(QString data_folder, bool browse_mode)
    : data_folder_(std::move(data_folder)), browse_mode_(browse_mode) {}

Workspace::~Workspace() = default;

void Workspace::OpenTable(dbase::OpenAccess access) {
  // Closing first means that if Open throws, MyTable stays null rather than keeping the old table.
  CloseTable();
  std::unique_ptr<dbase::Table> table =
      dbase::Table::Open(NativePath(current_database_path_), access);
  // The setting may name a tag this file does not have (a database another program held when
  // it was switched to, so its index was not made); it then shows in record order.
  if (!index_name_.empty() && HasTag(*table, index_name_)) table->SetIndex(index_name_);
  // The filter goes in only when both a search is on and a filter has been installed.
  if (search_on_ && search_filter_) table->SetFilter(search_filter_);
  // table_ is set only once the index and filter are in place, so TableOpened sees a fully
  // configured table.
  table_ = std::move(table);
  TableOpened();
}

void Workspace::CloseTable() {
  if (!table_) return;
  // Views are told before the reset while the table still exists.
  TableClosing();
  table_.reset();
}

void Workspace::SetSearchFilter(dbase::Table::RecordFilter filter) {
  search_filter_ = std::move(filter);
  // A filter installed while no search is on is just stored; EnableEndSearch applies it later.
  if (table_ && search_on_) table_->SetFilter(search_filter_);
}

void Workspace::EnableEndSearch() {
  search_on_ = true;
  // Installed only while searching: without a filter the engine counts records without
  // reading them.
  if (table_ && search_filter_) table_->SetFilter(search_filter_);
  SearchStateChanged(true);
}

void Workspace::DisableEndSearch() {
  // Cleared before DoEndSearch reopens the table, so OpenTable does not put the filter back.
  search_on_ = false;
  if (table_) table_->ClearFilter();
  SearchStateChanged(false);
}

void Workspace::DoEndSearch() {
  // Must come first: it clears search_on_, so the reopened table shows every record.
  DisableEndSearch();
  CloseTable();
  OpenTable();
  SetViewerOptions();
  DisplayCount();
}

void Workspace::ReadGlobalSettings(const QString& startup_dir) {
  // A temporary ProfileFile loads the global file just for this read.
  settings_.ReadGlobal(ProfileFile(GlobalSettingsPath()), startup_dir);
  const MiscSettings& misc = settings_.misc;
  current_database_path_ = misc.last_database;
  for (int slot = 1; slot <= LastFiles::kSlots; ++slot) {
    last_files_.set_slot(slot, misc.last_files[static_cast<size_t>(slot - 1)]);
  }
  // ReadGlobal leaves settings_.database as it was, so the levels taken here are those it already
  // holds.
  sort_levels_ = settings_.database.sort;
}

void Workspace::WriteGlobalSettings() {
  MiscSettings& misc = settings_.misc;
  // The working state is copied into settings_ before the write, because WriteGlobal writes only
  // what settings_ holds.
  misc.last_database = current_database_path_;
  for (int slot = 1; slot <= LastFiles::kSlots; ++slot) {
    misc.last_files[static_cast<size_t>(slot - 1)] = last_files_.slot(slot);
  }
  ProfileFile file(GlobalSettingsPath());
  // On failure the message uses the file's own path and its save_error from the failed batch.
  if (!settings_.WriteGlobal(file)) ReportNotSaved(NotSavedMessage(file.path(), file.save_error()));
}

void Workspace::SaveDatabaseSettings() {
  // With no database settings path yet, nothing is written.
  if (settings_file_path_.isEmpty()) return;
  // Sort levels are kept in Workspace while a database is open and only enter the settings here.
  settings_.database.sort = sort_levels_;
  const QString path = FindCompanion(settings_file_path_);
  QString why;
  if (!settings_.WriteDatabase(path, &why)) ReportNotSaved(NotSavedMessage(path, why));
}

void Workspace::ReadDatabaseSettings() {
  // If the companion file is missing, ReadDatabase falls back to the global file.
  settings_.ReadDatabase(FindCompanion(settings_file_path_), GlobalSettingsPath());
  sort_levels_ = settings_.database.sort;
}

void Workspace::ReadDefaultDatabaseSettings() {
  // An empty path never exists, so ReadDatabase always takes the global file here.
  settings_.ReadDatabase(QString(), GlobalSettingsPath());
  sort_levels_ = settings_.database.sort;
}

}  // namespace store
