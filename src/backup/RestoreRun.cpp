#include "backup/RestoreRun.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"

namespace backup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIdentical =
    u"Destination File and Source File are identical.  You cannot copy a file  over top of "
    u"itself.  Please choose a different directory/folder to restore from."_s;
const QString kUnableToRestore =
    u"Unable to restore the database.  Make sure the database is not in use by any other users "
    u"or by another copy of the software."_s;
const QString kNoRoom =
    u"There is not enough room on the destination drive to perform a restore.  You will need "
    u"to free up hard drive space before completing the restore."_s;
const QString kRestoreFailed = u"An error occurred during restore.  Restore not completed."_s;
const QString kRestored = u"Restore completed successfully."_s;
const QString kDatabaseFilter = u"DBase Files (*.DBF)"_s;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A file kept under a hidden name beside itself while a restore replaces it, so that a
// failure can put it back. A file that does not exist needs nothing kept. The kept file is
// held (ScratchHold) while it is kept: a run killed meanwhile leaves it for the next
// restore's RemoveLeftovers.
class Kept {
 public:
  static constexpr char kTag[] = "kept";

  // `link_first`: the file keeps its own name too until the replacement takes it (a hard
  // link), so a crash at any moment leaves a file there.
  Kept(QString path, bool link_first) : path_(std::move(path)) {
    if (!QFileInfo::exists(path_)) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QString aside = UnusedNameBeside(path_, kTag);
      const bool linked =
          link_first && ::link(Native(path_).constData(), Native(aside).constData()) == 0;
      if (linked || ::rename(Native(path_).constData(), Native(aside).constData()) == 0) {
        aside_ = aside;
        hold_.Take(aside_);
        return;
      }
      if (errno != EEXIST) break;
    }
    failed_ = true;
  }
  ~Kept() { Drop(); }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  bool failed() const { return failed_; }
  bool kept() const { return !aside_.isEmpty(); }
  // Whether the kept file is held. A kept table that cannot be is open in another program,
  // which would go on writing to a file no longer in the collection.
  bool held() const { return hold_.held(); }
  // The kept file takes its name again, over whatever has it now. The hold ends first: it
  // locks the whole file, and the table is to be opened again.
  void PutBack() {
    if (aside_.isEmpty()) return;
    hold_.Release();
    // A link that was never replaced has nothing to put back, and renaming one link of a file
    // over another does nothing: it just goes.
    if (SameFile(aside_, path_)) {
      ::unlink(Native(aside_).constData());
    } else {
      ::rename(Native(aside_).constData(), Native(path_).constData());
    }
    aside_.clear();
  }
  // The kept file is no longer needed.
  void Drop() {
    if (aside_.isEmpty()) return;
    ::unlink(Native(aside_).constData());
    aside_.clear();
    hold_.Release();
  }

 private:
  QString path_;
  QString aside_;
  ScratchHold hold_;
  bool failed_ = false;
};

QString InFolder(const QString& folder, const QString& name) {
  return QDir(folder).absoluteFilePath(name);
}

QString Records(uint64_t n) { return QString::number(n) + (n == 1 ? u" record"_s : u" records"_s); }

// What is wrong with a table file whose records do not agree with its header: cut off
// part-way, or with a count that is not the number of records it holds. Opening such a file
// goes by its size and quietly drops what is missing; a backup in that state has lost records
// and must not replace a good collection. Nothing when the file is whole.
std::optional<QString> DamageOf(const QString& path) {
  std::unique_ptr<dbase::DbfFile> dbf;
  try {
    dbf = dbase::DbfFile::Open(dbase::Env::Default(), store::NativePath(path), false);
  } catch (const dbase::DatabaseError& error) {
    return store::ErrorText(error);
  }
  const uint64_t size = QFileInfo(path).size();
  const uint64_t start = static_cast<uint64_t>(dbf->header_length());
  const uint64_t length = static_cast<uint64_t>(dbf->record_length());
  const uint64_t whole = size > start ? (size - start) / length : 0;
  // After the last record comes at most the end-of-file mark.
  const bool part = size > start + whole * length + 1;
  if (dbf->header_record_count() == whole && !part) return std::nullopt;
  return u"The file "_s + path + u" is damaged: its header counts "_s +
         Records(dbf->header_record_count()) + u", but the file holds "_s +
         (part ? QString::number(whole) + u" and part of another"_s : QString::number(whole)) +
         u'.';
}

}  // namespace

RestoreRun::RestoreRun(store::Workspace& workspace, store::Dialogs& dialogs, CopyIo& io,
                       Stager stager, std::function<void()> reports_replaced)
    : workspace_(workspace),
      dialogs_(dialogs),
      io_(io),
      stager_(stager ? std::move(stager) : DirectStager(io)),
      reports_replaced_(std::move(reports_replaced)) {}

bool RestoreRun::Run(FileKind kind, QString& folder) {
  const QString start = folder.isEmpty() ? QDir::homePath() : folder;
  std::optional<QString> chosen;
  switch (kind) {
    case FileKind::kTable:
      chosen = dialogs_.OpenFileName(u"Restore Database File"_s, start, kDatabaseFilter, u"DBF"_s);
      break;
    case FileKind::kLists:
      chosen =
          dialogs_.OpenFileName(u"Restore Data List Files"_s, start, kDatabaseFilter, u"DBF"_s);
      break;
    case FileKind::kSettings:
      chosen =
          dialogs_.OpenFileName(u"Restore Configuration File"_s, start, kDatabaseFilter, u"DBF"_s);
      break;
    case FileKind::kReports:
      // The dialog opens with the file's usual name already chosen.
      chosen = dialogs_.OpenFileName(u"Restore URP File"_s,
                                     InFolder(start, QString::fromUtf16(kReportDefinitionsName)),
                                     u"Reports Files (*.URP)"_s, u"URP"_s);
      break;
  }
  if (!chosen) return false;
  folder = QFileInfo(*chosen).absolutePath();
  return From(kind, *chosen);
}

bool RestoreRun::From(FileKind kind, const QString& chosen) {
  switch (kind) {
    case FileKind::kTable:
      return Table(store::AbsolutePath(chosen));
    case FileKind::kLists:
      return Lists(store::AbsolutePath(chosen));
    case FileKind::kSettings:
      return Settings(store::AbsolutePath(chosen));
    case FileKind::kReports:
      return Reports(store::AbsolutePath(chosen));
  }
  return false;
}

// ---- Table

bool RestoreRun::Table(const QString& source) {
  const QString current = workspace_.current_database_path();
  const QString destination = InFolder(workspace_.data_folder(), QFileInfo(source).fileName());
  if (SameFile(source, current) || SameFile(source, destination)) {
    Error(kIdentical);
    return false;
  }
  if (!store::CheckDBaseFormat(dialogs_, source)) return false;
  if (const std::optional<QString> damage = DamageOf(source)) {
    Error(kRestoreFailed + u"\n\n"_s + *damage);
    return false;
  }
  if (workspace_.search_on()) workspace_.DoEndSearch();

  store::WaitCursor wait(dialogs_);
  // Nobody else may have the table that is about to be replaced. The open one is held
  // exclusively until the copy is ready to take its place.
  const bool replaces_open = SameFile(destination, current);
  if (replaces_open) {
    try {
      workspace_.CloseTable();
      workspace_.OpenTable(dbase::OpenAccess::kExclusive);
    } catch (const dbase::DatabaseError&) {
      ReopenShared();
      wait.End();
      dialogs_.ShowMessage(u"Quillbury Coins 97"_s, kUnableToRestore, store::MessageIcon::kNone);
      return false;
    }
  } else if (QFileInfo::exists(destination) && store::DBaseInUse(destination)) {
    wait.End();
    dialogs_.ShowMessage(u"Quillbury Coins 97"_s, kUnableToRestore, store::MessageIcon::kNone);
    return false;
  }
  if (!HasRoomFor(source, destination, io_)) {
    if (replaces_open) ReopenShared();
    wait.End();
    Error(kNoRoom);
    return false;
  }
  StagedCopy staged;
  const CopyResult result = stager_(source, destination, true, &staged);
  if (result != CopyResult::kCopied) {
    if (replaces_open) ReopenShared();
    wait.End();
    if (result == CopyResult::kFailed) Error(kRestoreFailed);
    return false;
  }
  bool in_use = false;
  const std::optional<QString> failure = OpenRestored(std::move(staged), &in_use);
  wait.End();
  if (in_use) {
    dialogs_.ShowMessage(u"Quillbury Coins 97"_s, kUnableToRestore, store::MessageIcon::kNone);
    return false;
  }
  if (failure) {
    Error(kRestoreFailed + u"\n\n"_s + *failure);
    return false;
  }
  Notice(kRestored);
  return true;
}

RestoreRun::Before RestoreRun::Remember() const {
  return {workspace_.current_database_path(),
          workspace_.database_base_path(),
          workspace_.index_file_path(),
          workspace_.settings_file_path(),
          workspace_.sort_levels(),
          workspace_.sort_expression(),
          workspace_.index_name(),
          workspace_.settings()};
}

void RestoreRun::PutBack(const Before& before) {
  workspace_.set_current_database_path(before.database_path);
  workspace_.set_database_base_path(before.base_path);
  workspace_.set_index_file_path(before.index_path);
  workspace_.set_settings_file_path(before.settings_path);
  workspace_.set_sort_levels(before.sort_levels);
  workspace_.set_sort_expression(before.sort_expression);
  workspace_.set_index_name(before.index_name);
  workspace_.settings() = before.settings;
  workspace_.SetCaption(u"Quillbury Coins 97 ("_s + store::TableNameOf(before.database_path) +
                        u')');
}

std::optional<QString> RestoreRun::OpenRestored(StagedCopy staged, bool* in_use) {
  const QString destination = staged.destination();
  const QString base = store::BasePathOf(destination);
  const Before before = Remember();
  workspace_.CloseTable();

  // The file being replaced and its index stay under hidden names until the restored table
  // has opened. What a killed restore left kept is of no more use: the table that has the
  // name is whole either way.
  const QString index = store::FindCompanion(base + u".MDX"_s);
  RemoveLeftovers(destination, Kept::kTag);
  RemoveLeftovers(index, Kept::kTag);
  Kept old_table(destination, true);
  Kept old_index(index, false);
  // The table being replaced may have been opened elsewhere since it was found free (a table
  // other than the open one is not held during the copy): it is not taken from under that
  // program.
  *in_use = old_table.kept() && !old_table.held();
  if (*in_use || old_table.failed() || old_index.failed() || !staged.Commit()) {
    old_index.PutBack();
    old_table.PutBack();
    workspace_.OpenTable(dbase::OpenAccess::kShared);
    workspace_.SetViewerOptions();
    return u"The restored table could not take the name "_s + destination + u'.';
  }

  try {
    // The collection being left keeps its settings and lists, as on any switch.
    workspace_.SaveDatabaseSettings();
    workspace_.SavePickLists();
    workspace_.set_current_database_path(destination);
    workspace_.SetCaption(u"Quillbury Coins 97 ("_s + store::TableNameOf(destination) + u')');
    workspace_.set_index_file_path(base + u".MDX"_s);
    workspace_.set_settings_file_path(base + u".INI"_s);
    workspace_.set_database_base_path(base);
    // The copy carries no index: it is built anew from the restored database's own sort
    // order, and the restored database's lists and settings come with it, as on opening.
    store::RemoveMDXByte(destination);
    workspace_.LoadPickLists();
    workspace_.ReadDatabaseSettings();
    workspace_.set_sort_expression(store::SortExpression(workspace_.sort_levels()));
    workspace_.set_index_name(store::ApplySortOrder(destination, workspace_.sort_expression()));
    workspace_.OpenTable(dbase::OpenAccess::kShared);
  } catch (const dbase::DatabaseError& error) {
    workspace_.CloseTable();
    const QString new_index = store::FindCompanion(base + u".MDX"_s);
    if (QFileInfo::exists(new_index)) QFile::remove(new_index);
    // Where nothing was kept, nothing had the name before the restore.
    if (!old_table.kept()) QFile::remove(destination);
    old_index.PutBack();
    old_table.PutBack();
    PutBack(before);
    workspace_.LoadPickLists();
    workspace_.OpenTable(dbase::OpenAccess::kShared);
    workspace_.DoFileSpecific();
    return store::ErrorText(error);
  }
  workspace_.DoFileSpecific();
  return std::nullopt;
}

void RestoreRun::ReopenShared() {
  workspace_.CloseTable();
  workspace_.OpenTable(dbase::OpenAccess::kShared);
  workspace_.SetViewerOptions();
}

// ---- Lists

bool RestoreRun::Lists(const QString& chosen) {
  const QString source_folder = QFileInfo(chosen).absolutePath();
  const QString table = store::TableNameOf(workspace_.current_database_path());
  bool missed = false;
  // The lists are the open database's: they go beside it, where it reads them.
  for (const char16_t* extension : kListExtensions) {
    const QString name = table + QString::fromUtf16(extension);
    const QString source = store::FindCompanion(InFolder(source_folder, name));
    const QString destination =
        store::FindCompanion(workspace_.database_base_path() + QString::fromUtf16(extension));
    if (SameFile(source, destination)) {
      Error(kIdentical);
      return false;
    }
    if (!QFileInfo::exists(source)) {
      Warn(name);
      missed = true;
      continue;
    }
    if (!CopySmallFile(source, destination)) return false;
  }
  Notice(missed ? u"One or more files were not restored.  Restore may not have completed "
                  u"successfully."_s
                : u"ALL proper \"Data List\" files restored successfully."_s);
  workspace_.LoadPickLists();
  return true;
}

// ---- Settings

bool RestoreRun::Settings(const QString& chosen) {
  const QString base = store::TableNameOf(chosen);
  const QString name = base + u".INI"_s;
  const QString source = store::FindCompanion(InFolder(QFileInfo(chosen).absolutePath(), name));
  // The open database's own settings file is where it reads them; another database's goes
  // to the data folder, where its table is restored to.
  const bool open_database = base == store::TableNameOf(workspace_.current_database_path());
  const QString destination = open_database
                                  ? store::FindCompanion(workspace_.settings_file_path())
                                  : store::FindCompanion(InFolder(workspace_.data_folder(), name));
  if (SameFile(source, destination)) {
    Error(kIdentical);
    return false;
  }
  if (!QFileInfo::exists(source)) {
    Warn(name);
    return true;
  }
  if (!CopySmallFile(source, destination)) return false;
  if (open_database) ApplySettings();
  Notice(u"Configuration File restored successfully."_s);
  return true;
}

void RestoreRun::ApplySettings() {
  const std::string before = workspace_.sort_expression();
  workspace_.ReadDatabaseSettings();
  workspace_.set_sort_expression(store::SortExpression(workspace_.sort_levels()));
  if (workspace_.sort_expression() != before) {
    // The restored sort order needs its index; a table another program holds keeps the one
    // it has, as when it is opened.
    store::WaitCursor wait(dialogs_);
    workspace_.CloseTable();
    const QString path = workspace_.current_database_path();
    std::optional<QString> failure;
    if (!store::DBaseInUse(path)) {
      try {
        workspace_.set_index_name(store::ApplySortOrder(path, workspace_.sort_expression()));
      } catch (const dbase::DatabaseError& error) {
        workspace_.set_index_name({});
        failure = store::ErrorText(error);
      }
    }
    workspace_.OpenTable(dbase::OpenAccess::kShared);
    wait.End();
    if (failure) Error(*failure);
  }
  workspace_.DoFileSpecific();
}

// ---- Reports

bool RestoreRun::Reports(const QString& chosen) {
  const QString name = QString::fromUtf16(kReportDefinitionsName);
  const QString source = store::FindCompanion(InFolder(QFileInfo(chosen).absolutePath(), name));
  const QString destination = store::FindCompanion(InFolder(workspace_.data_folder(), name));
  if (SameFile(source, destination)) {
    Error(kIdentical);
    return false;
  }
  if (!QFileInfo::exists(source)) {
    Error(
        u"The Report Definitions file \"VOVIVUZ.URP\" could not be  located on the specified "
        u"source drive."_s);
    return false;
  }
  if (!HasRoomFor(source, destination, io_)) {
    Error(kNoRoom);
    return false;
  }
  if (!CopySmallFile(source, destination)) return false;
  if (reports_replaced_) reports_replaced_();
  Notice(kRestored);
  return true;
}

bool RestoreRun::CopySmallFile(const QString& source, const QString& destination) {
  store::WaitCursor wait(dialogs_);
  const CopyResult result = CopyWholeFile(source, destination, io_);
  wait.End();
  if (result == CopyResult::kCopied) return true;
  Error(kRestoreFailed);
  return false;
}

// ---- Messages

void RestoreRun::Error(const QString& text) {
  dialogs_.ShowMessage(u"Error"_s, text, store::MessageIcon::kError);
}

void RestoreRun::Warn(const QString& file_name) {
  dialogs_.ShowMessage(u"Warning"_s,
                       u"The following file \""_s + file_name +
                           u"\" could not be located on the specified source drive."_s,
                       store::MessageIcon::kWarning);
}

void RestoreRun::Notice(const QString& text) {
  dialogs_.ShowMessage(u"Notice"_s, text, store::MessageIcon::kInformation);
}

}  // namespace backup
