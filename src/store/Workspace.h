// What the main window owns and what the other windows reach through it: the collection table
// MyTable, the paths of the current database, its sort order, the last-files list and the
// program-wide flags. TMain derives from it and supplies the window side (the pure virtual
// functions); tests derive a plain recorder. Windows outside app/ take a Workspace&, never a
// TMain.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "store/LastFiles.h"
#include "store/Settings.h"

namespace store {

class Workspace {
 public:
  // `data_folder`: where MASTER.DBF, the report definitions and the default lists live (see
  // ResolveDataFolder). `browse_mode`: the data may be seen but not changed, for the whole run.
  Workspace(QString data_folder, bool browse_mode);
  // Only lets go of the table; a derived class closes it itself (CloseTable) in its own
  // destructor, while the views bound to it still exist.
  virtual ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // ---- Constant for the run.
  const QString& data_folder() const { return data_folder_; }
  bool browse_mode() const { return browse_mode_; }

  // ---- Every option of the program as read from the settings files and changed since; the
  // system's number marks (read once at start-up); the scale factor of the secondary windows
  // (1.0, 1.25, 1.6 or 2.0 for the window sizes 640, 800, 1024 and 1280).
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  const IntlValues& intl() const { return intl_; }
  void set_intl(const IntlValues& intl) { intl_ = intl; }
  double scale_factor() const { return scale_factor_; }
  void set_scale_factor(double factor) { scale_factor_ = factor; }

  // ---- The current database and its companion files. Empty until the start-up open; changed
  // only by a database switch and by a restore, one step at a time (the settings of the
  // database being left are saved while its settings path is still set).
  //
  // Full path of the open .DBF.
  const QString& current_database_path() const { return current_database_path_; }
  // Its directory plus its file name cut at the first "."; the stem of the companion files.
  const QString& database_base_path() const { return database_base_path_; }
  // Base path + ".MDX" and base path + ".INI" (the database settings file). On disk the
  // files may differ in letter case: look them up with FindCompanion.
  const QString& index_file_path() const { return index_file_path_; }
  const QString& settings_file_path() const { return settings_file_path_; }
  void set_current_database_path(QString path) { current_database_path_ = std::move(path); }
  void set_database_base_path(QString path) { database_base_path_ = std::move(path); }
  void set_index_file_path(QString path) { index_file_path_ = std::move(path); }
  void set_settings_file_path(QString path) { settings_file_path_ = std::move(path); }

  // ---- Sort order of the current database: the levels come from its settings; the
  // expression (SortExpression) is the key of the tag NewIndex, empty for natural order.
  const SortLevels& sort_levels() const { return sort_levels_; }
  void set_sort_levels(const SortLevels& levels) { sort_levels_ = levels; }
  const std::string& sort_expression() const { return sort_expression_; }
  void set_sort_expression(std::string expression) { sort_expression_ = std::move(expression); }

  // ---- Databases used before the current one (File menu).
  LastFiles& last_files() { return last_files_; }
  const LastFiles& last_files() const { return last_files_; }

  // ---- The collection table. Open from the start-up open to exit, except while a command
  // has closed it to reopen it with other options; null while closed.
  dbase::Table* MyTable() const { return table_.get(); }
  // The tag MyTable is opened in ("NewIndex"), empty for natural order. A setting of the
  // table object, not of the file: it survives closing, reopening and switching databases.
  const std::string& index_name() const { return index_name_; }
  void set_index_name(std::string name) { index_name_ = std::move(name); }
  // Opens MyTable on the current database path in `access` (closing it first when open), in
  // the index setting when the file has that tag and in natural order when it has not, and
  // with the search filter while a search is on. Throws dbase::DatabaseError and leaves
  // MyTable closed when the engine cannot open the table.
  void OpenTable(dbase::OpenAccess access = dbase::OpenAccess::kShared);
  // Closes MyTable (an edit in progress is cancelled). Nothing happens when it is closed.
  void CloseTable();

  // ---- The settings files.
  //
  // Start-up: the global settings file into settings(), the last database and the last
  // files taken over from it. `startup_dir` is the default of the import and export folders.
  void ReadGlobalSettings(const QString& startup_dir);
  // The current database and the last files into the settings, then the global settings file
  // written (with the saved record defaults). The main window adds its placement first.
  // A failed write goes to ReportNotSaved; the settings stay in memory for the run.
  virtual void WriteGlobalSettings();
  // Writes the current settings, sort levels included, to settings_file_path(). A failed
  // write goes to ReportNotSaved; the settings stay in memory for the run.
  virtual void SaveDatabaseSettings();
  // Reads settings_file_path() into the current settings, sort levels included; a database
  // without its own file takes the global file's sections of the same names.
  virtual void ReadDatabaseSettings();
  // The database-level settings from the global settings file, for a new database.
  virtual void ReadDefaultDatabaseSettings();

  // ---- Search. While the search-on flag is set, MyTable shows only the records the search
  // filter accepts.
  bool search_on() const { return search_on_; }
  // Installed by the search window once; used whenever the search is on.
  void SetSearchFilter(dbase::Table::RecordFilter filter);
  // Set / clear the flag, apply / drop the filter on the open table, and update the End Search
  // controls. The viewer is not refetched here.
  void EnableEndSearch();
  void DisableEndSearch();
  // End Search: the flag cleared, MyTable closed and reopened with every record in view, the
  // viewer options applied again and the count shown.
  void DoEndSearch();

  // ---- The window side, supplied by the main window.
  // Applies the viewer settings to the grid; called whenever MyTable was closed and reopened.
  virtual void SetViewerOptions() = 0;
  // Shows MyTable's record count.
  virtual void DisplayCount() = 0;
  // After a switch: the user fonts, SetViewerOptions, the window colours and DisplayCount.
  virtual void DoFileSpecific() = 0;
  // Shows last_files() in the File menu (LastFiles::MenuItems).
  virtual void SetMenuLastFiles() = 0;
  virtual void SetCaption(const QString& caption) = 0;
  // Opens the help window at the page of `keyword` ("Input Window", "Search Window", ...).
  virtual void ShowHelp(const QString& keyword) = 0;
  // Tells the user that a settings or list file could not be saved (`message` names the
  // file and the reason; store::NotSavedMessage).
  virtual void ReportNotSaved(const QString& message) = 0;
  // The Country, Topic and Condition lists of database_base_path(); a failed write goes to
  // ReportNotSaved.
  virtual void SavePickLists() = 0;
  virtual void LoadPickLists() = 0;
  // The program-wide default lists from the data folder, for a new database.
  virtual void LoadDefaultPickLists() = 0;

 protected:
  // Views bound to MyTable attach after it opened and let go before it closes.
  virtual void TableOpened() {}
  virtual void TableClosing() {}
  // The End Search button, menu item and speed button, and the SEARCH ON label.
  virtual void SearchStateChanged(bool on) = 0;

 private:
  // Constant for the run.
  const QString data_folder_;
  const bool browse_mode_;

  // Program-wide options.
  Settings settings_;
  IntlValues intl_;
  double scale_factor_ = 1.0;

  // The current database.
  QString current_database_path_;
  QString database_base_path_;
  QString index_file_path_;
  QString settings_file_path_;
  SortLevels sort_levels_{};
  std::string sort_expression_;
  LastFiles last_files_;

  // The table object: its index setting outlives each open.
  std::unique_ptr<dbase::Table> table_;
  std::string index_name_;

  bool search_on_ = false;
  dbase::Table::RecordFilter search_filter_;
};

}  // namespace store
