#include "store/DatabaseFiles.h"

#include <QDir>
#include <QFileInfo>

#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"

namespace store {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kError = QStringLiteral("Error");
const QString kConfirm = QStringLiteral("Confirm");
const QString kDatabaseFilter = QStringLiteral("Database Files (*.DBF)");
const QString kDbfExtension = QStringLiteral("DBF");

void ShowError(Dialogs& dialogs, const QString& text) {
  dialogs.ShowMessage(kError, text, MessageIcon::kError);
}

void ShowInvalidFileType(Dialogs& dialogs) {
  ShowError(dialogs, QStringLiteral("Invalid file type selected."));
}

}  // namespace

DatabaseFiles::DatabaseFiles(Workspace& workspace, Dialogs& dialogs)
    : workspace_(workspace), dialogs_(dialogs) {}

// ---- Start-up

bool DatabaseFiles::StartupOpen() {
  const QString last = workspace_.current_database_path();
  if (last.isEmpty() || !QFileInfo::exists(last)) {
    workspace_.set_current_database_path(workspace_.data_folder() + u"/MASTER.DBF"_s);
  }
  const QString path = workspace_.current_database_path();
  if (!QFileInfo::exists(path)) {
    QDir().mkpath(workspace_.data_folder());
    bool made = false;
    try {
      made = MakeNewDB(dialogs_, path);
    } catch (const dbase::DatabaseError& error) {
      ShowError(dialogs_, ErrorText(error));
    }
    if (!made) return false;
  }

  if (!CheckDBaseFormat(dialogs_, path)) {
    ShowError(dialogs_,
              QStringLiteral("The last database used as recorded in the INI file is not a valid "
                             "Quillbury Coins 97 file.  You will need to choose a new file."));
    for (;;) {
      const OpenResult result = RunOpenDialog();
      if (result == OpenResult::kSwitched) return true;
      // Without a way out here, a user with no collection at hand could only kill the program.
      if (result == OpenResult::kCancelled &&
          dialogs_.Ask(kConfirm, QStringLiteral("Quillbury Coins 97 cannot run without a "
                                                "database.  Do you want to quit?"))) {
        return false;
      }
      if (CheckDBaseFormat(dialogs_, workspace_.current_database_path())) break;
    }
  }

  // The last database is still a collection: it becomes current without saving anything or
  // touching the last-files list.
  SetUpPaths(workspace_.current_database_path());
  workspace_.ReadDatabaseSettings();
  workspace_.set_sort_expression(SortExpression(workspace_.sort_levels()));
  OpenWithSortTagAtStartup();
  return true;
}

void DatabaseFiles::OpenWithSortTagAtStartup() {
  const std::string& expression = workspace_.sort_expression();
  workspace_.set_index_name(expression.empty() ? std::string() : std::string(kSortTagName));
  // The table is opened once, in the tag when the file has it (OpenTable falls back to record
  // order when it has not): opening a large collection is the slow part of starting.
  workspace_.OpenTable(dbase::OpenAccess::kShared);
  dbase::Table* table = workspace_.MyTable();
  if (expression.empty() || HasTag(*table, kSortTagName)) return;
  // The tag is made only when it is missing (its index file was lost or never made); an
  // existing one is trusted, since the engine has already checked it against the table.
  WaitCursor wait(dialogs_);
  try {
    table->AddIndex(std::string(kSortTagName), expression);
    table->SetIndex(std::string(kSortTagName));
  } catch (const dbase::DatabaseError& error) {
    workspace_.set_index_name({});
    wait.End();
    ShowError(dialogs_, ErrorText(error));
  }
}

// ---- Choosing a database

void DatabaseFiles::DoNew() {
  const std::optional<QString> chosen = dialogs_.SaveFileName(
      QStringLiteral("New Database File"), DialogFolder(), kDatabaseFilter, kDbfExtension, true);
  if (chosen) {
    if (workspace_.search_on()) workspace_.DoEndSearch();
    if (!HasDbfExtension(*chosen)) {
      ShowInvalidFileType(dialogs_);
    } else if (MakeNewDB(dialogs_, *chosen)) {
      SwitchTo(*chosen, Switch::kNew);
    }
  }
  workspace_.DisplayCount();
}

void DatabaseFiles::DoOpen() {
  RunOpenDialog();
  workspace_.DisplayCount();
}

DatabaseFiles::OpenResult DatabaseFiles::RunOpenDialog() {
  const std::optional<QString> chosen = dialogs_.OpenFileName(
      QStringLiteral("Open Database File"), DialogFolder(), kDatabaseFilter, kDbfExtension);
  if (!chosen) return OpenResult::kCancelled;
  if (!HasDbfExtension(*chosen)) {
    ShowInvalidFileType(dialogs_);
    return OpenResult::kRefused;
  }
  if (!CheckDBaseFormat(dialogs_, *chosen)) return OpenResult::kRefused;
  SwitchTo(*chosen, Switch::kOpen);
  return OpenResult::kSwitched;
}

QString DatabaseFiles::DialogFolder() const {
  // Collections are kept together, most likely beside the one in use; before one is open (the
  // last one would not open at start-up) the data folder is where MASTER.DBF lives.
  if (workspace_.MyTable() != nullptr && !workspace_.current_database_path().isEmpty()) {
    return QFileInfo(workspace_.current_database_path()).absolutePath();
  }
  return workspace_.data_folder();
}

void DatabaseFiles::OpenSaveFile(const QString& path) {
  if (CheckDBaseFormat(dialogs_, path)) SwitchTo(path, Switch::kLastFile);
  workspace_.DisplayCount();
}

void DatabaseFiles::SetUpPaths(const QString& path) {
  workspace_.CloseTable();
  workspace_.SetCaption(u"Quillbury Coins 97 ("_s + TableNameOf(path) + u')');
  const QString base = BasePathOf(path);
  workspace_.set_index_file_path(base + u".MDX"_s);
  workspace_.set_settings_file_path(base + u".INI"_s);
  workspace_.set_database_base_path(base);
}

void DatabaseFiles::SwitchTo(const QString& chosen, Switch kind) {
  // A search belongs to the database it ran on. The table is closed and reopened below, so
  // clearing the flag is all ending it takes here.
  if (workspace_.search_on()) workspace_.DisableEndSearch();
  const QString previous = workspace_.current_database_path();
  const QString path = AbsolutePath(chosen);
  workspace_.set_current_database_path(path);
  workspace_.CloseTable();
  workspace_.SetCaption(u"Quillbury Coins 97 ("_s + TableNameOf(path) + u')');
  const QString base = BasePathOf(path);
  workspace_.set_index_file_path(base + u".MDX"_s);

  // The database being left keeps its own settings and lists. Before the start-up open
  // settled on a database there is none.
  if (!workspace_.settings_file_path().isEmpty()) {
    workspace_.SaveDatabaseSettings();
    workspace_.SavePickLists();
  }
  workspace_.set_settings_file_path(base + u".INI"_s);
  workspace_.set_database_base_path(base);
  if (kind == Switch::kNew) {
    // A new database starts from the program-wide defaults.
    workspace_.LoadDefaultPickLists();
    workspace_.ReadDefaultDatabaseSettings();
  } else {
    workspace_.LoadPickLists();
    workspace_.ReadDatabaseSettings();
  }
  workspace_.set_sort_expression(SortExpression(workspace_.sort_levels()));

  // A table another program holds cannot have its index remade; it opens shared in whatever
  // index the table object was last set to.
  if (kind == Switch::kNew || !DBaseInUse(path)) ApplySortOrderReporting();

  workspace_.OpenTable(dbase::OpenAccess::kShared);
  workspace_.DoFileSpecific();
  DoLastFiles(previous, path);
}

void DatabaseFiles::ApplySortOrderReporting() {
  WaitCursor wait(dialogs_);
  try {
    workspace_.set_index_name(
        ApplySortOrder(workspace_.current_database_path(), workspace_.sort_expression()));
  } catch (const dbase::DatabaseError& error) {
    workspace_.set_index_name({});
    wait.End();
    ShowError(dialogs_, ErrorText(error));
  }
}

void DatabaseFiles::DoLastFiles(const QString& previous, const QString& current) {
  workspace_.last_files().Update(previous, current);
  workspace_.SetMenuLastFiles();
}

// ---- Reopening the current database

void DatabaseFiles::UpdateDatabase() {
  const bool search_was_on = workspace_.search_on();
  if (search_was_on) workspace_.DisableEndSearch();
  workspace_.SaveDatabaseSettings();
  workspace_.CloseTable();
  // The same search narrows the viewer again once the table is back.
  if (search_was_on) workspace_.EnableEndSearch();
  workspace_.OpenTable(dbase::OpenAccess::kShared);
  workspace_.SetViewerOptions();
}

void DatabaseFiles::PackDatabase() {
  if (!dialogs_.Ask(kConfirm,
                    QStringLiteral("Deleted items are not permanently removed from the database "
                                   "until packing occurs.  Packing simply removes them to free up "
                                   "space.  Continue?"))) {
    return;
  }
  ReopenExclusive(&dbase::Table::Pack,
                  QStringLiteral("Unable to pack table.  Packing requires exclusive use of the "
                                 "DBase File.  Make sure that the DBase File is not in use by "
                                 "another program  or that no other users are running the "
                                 "software or that no other copies of the software are in use."));
}

void DatabaseFiles::RebuildIndexes() {
  if (!dialogs_.Ask(kConfirm,
                    QStringLiteral("It is possible for your index files to become corrupted.  As "
                                   "a result, some items may not show up in the viewer or in "
                                   "reports.  This will rebuild your index files correctly.  "
                                   "Continue?"))) {
    return;
  }
  ReopenExclusive(&dbase::Table::RegenerateIndexes,
                  QStringLiteral("Unable to reindex table.  Reindexing requires exclusive use of "
                                 "the DBase File.  Make sure that the DBase File is not in use by "
                                 "another program  or that no other users are running the "
                                 "software or that no other copies of the software are in use."));
}

void DatabaseFiles::ReopenExclusive(void (dbase::Table::*operation)(), const QString& failure) {
  bool failed = false;
  {
    WaitCursor wait(dialogs_);
    try {
      workspace_.CloseTable();
      workspace_.OpenTable(dbase::OpenAccess::kExclusive);
      (workspace_.MyTable()->*operation)();
    } catch (const dbase::DatabaseError&) {
      failed = true;
    }
    // Shared again on every way out, so the viewer shows the table whatever happened.
    workspace_.CloseTable();
    workspace_.OpenTable(dbase::OpenAccess::kShared);
    workspace_.SetViewerOptions();
  }
  if (failed) ShowError(dialogs_, failure);
}

}  // namespace store
