// The report definitions file VOVIVUZ.URP in the data folder: a flat array of
// ReportDefinition records (layout in ReportDefinition.h) with no header, where a record's
// position is the report's identity. Every operation passes through the working definition,
// the one definition the program holds in memory.
//
// Each change writes the whole new file beside the old one and renames it over, so a crash at
// any moment leaves either the old file or the new one, never a mix. A file that does not hold
// whole records is read as far as its whole records go and is never written: the user is told
// which record is damaged, and the reports before it stay usable.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "reports/ReportDefinition.h"
#include "store/Dialogs.h"

namespace reports {

inline constexpr char16_t kReportFileName[] = u"VOVIVUZ.URP";
inline constexpr char16_t kLegacyReportFileName[] = u"KORVA.URP";

class ReportFile {
 public:
  // SaveReport's index for adding a record at the end.
  static constexpr int kAppend = -1;

  enum class LoadResult {
    kLoaded,
    kNoFile,  // the file is missing or cannot be opened; nothing was said (callers differ)
    kFailed,  // the file opened but the record could not be read; the user was told why
  };

  // Messages go to `dialogs`, captioned "Error".
  ReportFile(QString data_folder, store::Dialogs& dialogs);

  // The file on disk (a name differing only in letter case counts).
  QString path() const;
  QString legacy_path() const;

  ReportDefinition& working() { return working_; }
  const ReportDefinition& working() const { return working_; }

  // The names of the records in file order; the working definition ends holding the last
  // one. Empty, and nothing said, when the file is missing or cannot be opened.
  QStringList ListReports();
  // Record `index` into the working definition.
  LoadResult LoadReport(int index);
  // The working definition written at `index` (an existing record) or, with kAppend, after
  // the last record (creating the file when it is missing). The index written, or nothing
  // when the file was left as it was (the user was told why).
  std::optional<int> SaveReport(int index);
  // Removes record `index`; every later record moves one place forward. False when the file
  // was left as it was (the user was told why).
  bool DeleteReport(int index);

  // Start-up: when the file is missing, creates it holding the built-in definitions (nothing
  // is written, and nothing said, when it cannot be created). Then converts KORVA.URP.
  void MakeReady();
  bool CreateDefaultReports();
  // Appends the reports of the older report file KORVA.URP (built-in names skipped) and
  // deletes it. The older file is kept when the new records could not be written, so the
  // next start tries again; records already converted by a start that stopped before the
  // delete are recognised and not added twice.
  void ConvertLegacyReports();

 private:
  // The whole file, or nothing (and `missing` set) when it cannot be opened; a read failure
  // is told to the user and also gives nothing. `whole_records` receives how many complete
  // records it holds; a trailing partial record is told to the user.
  std::optional<QByteArray> ReadFile(bool* missing, int* whole_records, bool tell_partial);
  // Replaces the file's contents with `bytes`, atomically. False (and the user told) on failure.
  bool WriteFile(const QString& path, const QByteArray& bytes);
  void TellPartial(int whole_records, qint64 size);
  void Tell(const QString& text);

  // Constant for the object's life.
  const QString data_folder_;
  store::Dialogs& dialogs_;

  // The working definition: what was last listed, loaded, or set up for saving.
  ReportDefinition working_;
};

}  // namespace reports
