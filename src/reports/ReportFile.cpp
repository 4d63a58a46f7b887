/*
 * Keeps report definitions in one file of fixed-size records of kReportRecordSize bytes. Each
 * operation reads the whole file, changes the bytes in memory and writes the whole file back.
 * working_ is the one shared definition: LoadReport decodes into it, SaveReport encodes from it,
 * and ListReports overwrites it with each record in turn. A file ending in a partial record can
 * still be listed and loaded, but SaveReport and DeleteReport refuse it. MakeReady first writes
 * the built-in reports when no file exists, then folds in the legacy file's reports.
 */
#include "reports/ReportFile.h"

#include <QDir>
#include <QFile>
#include <map>

#include "store/DatabasePaths.h"
#include "store/WholeFile.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

ReportFile::ReportFile(QString data_folder, store::Dialogs& dialogs)
    : data_folder_(std::move(data_folder)), dialogs_(dialogs), working_(NewReportDefinition()) {}

QString ReportFile::path() const {
  return store::FindCompanion(data_folder_ + u'/' + QString::fromUtf16(kReportFileName));
}

QString ReportFile::legacy_path() const {
  return store::FindCompanion(data_folder_ + u'/' + QString::fromUtf16(kLegacyReportFileName));
}

void ReportFile::Tell(const QString& text) {
  dialogs_.ShowMessage(u"Error"_s, text, store::MessageIcon::kError);
}

void ReportFile::TellPartial(int whole_records, qint64 size) {
  // For example, a file of 3 whole records plus 10 bytes reports record 4 as holding 10 bytes.
  const qint64 rest = size - qint64{whole_records} * kReportRecordSize;
  Tell(
      u"The report definitions file \"%1\" ends in an incomplete record: record %2 holds %3 "
      u"of its %4 bytes. The reports before it can be used, but no report can be saved or "
      u"deleted until the file is restored from a backup."_s.arg(path())
          .arg(whole_records + 1)
          .arg(rest)
          .arg(kReportRecordSize));
}

// `missing` is set whenever the file cannot be opened, even if it exists; callers that care check
// QFile::exists.
std::optional<QByteArray> ReportFile::ReadFile(bool* missing, int* whole_records,
                                               bool tell_partial) {
  *missing = false;
  *whole_records = 0;
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly)) {
    *missing = true;
    return std::nullopt;
  }
  const qint64 size = file.size();
  QByteArray bytes(size, Qt::Uninitialized);
  qint64 done = 0;
  // read may return fewer bytes than asked for, hence the loop. A return of 0 means the file ended
  // before its reported size.
  while (done < size) {
    const qint64 got = file.read(bytes.data() + done, size - done);
    if (got <= 0) {
      Tell(u"The report definitions file \"%1\" could not be read at record %2: %3."_s.arg(path())
               .arg(done / kReportRecordSize + 1)
               .arg(got < 0 ? file.errorString() : u"the file ended early"_s));
      return std::nullopt;
    }
    done += got;
  }
  *whole_records = static_cast<int>(size / kReportRecordSize);
  if (size % kReportRecordSize != 0 && tell_partial) TellPartial(*whole_records, size);
  return bytes;
}

bool ReportFile::WriteFile(const QString& target, const QByteArray& bytes) {
  // Written beside and renamed over: a crash or a full disk leaves the old file whole.
  if (const std::optional<QString> why = store::WriteWholeFile(target, bytes)) {
    Tell(u"The report definitions file \"%1\" could not be written: %2. It was left as it was."_s
             .arg(target, *why));
    return false;
  }
  return true;
}

// Returns an empty list when the file is missing or unreadable. Afterwards working_ holds the last
// record listed.
QStringList ReportFile::ListReports() {
  bool missing;
  int count;
  const std::optional<QByteArray> bytes = ReadFile(&missing, &count, true);
  QStringList names;
  if (!bytes) return names;
  for (int r = 0; r < count; ++r) {
    working_ = DecodeReport(
        QByteArrayView(*bytes).sliced(qsizetype{r} * kReportRecordSize, kReportRecordSize));
    names.append(working_.ReportName);
  }
  return names;
}

ReportFile::LoadResult ReportFile::LoadReport(int index) {
  bool missing;
  int count;
  // Partial-record notice is off here, so it is given only when the partial record itself is asked
  // for.
  const std::optional<QByteArray> bytes = ReadFile(&missing, &count, false);
  if (missing) return LoadResult::kNoFile;
  if (!bytes) return LoadResult::kFailed;
  if (index < 0 || index >= count) {
    if (index >= 0 && bytes->size() % kReportRecordSize != 0 && index == count) {
      TellPartial(count, bytes->size());
    } else {
      Tell(u"The report definitions file \"%1\" has no record %2."_s.arg(path()).arg(index + 1));
    }
    return LoadResult::kFailed;
  }
  working_ = DecodeReport(
      QByteArrayView(*bytes).sliced(qsizetype{index} * kReportRecordSize, kReportRecordSize));
  return LoadResult::kLoaded;
}

std::optional<int> ReportFile::SaveReport(int index) {
  QString unstorable;
  // Encoded before the file is read, so an unstorable character stops the save without touching
  // the file.
  const std::optional<QByteArray> record = EncodeReport(working_, &unstorable);
  if (!record) {
    Tell(
        u"The report cannot be saved: \"%1\" holds a character the report definitions file "
        u"cannot store."_s.arg(unstorable));
    return std::nullopt;
  }
  bool missing;
  int count;
  std::optional<QByteArray> bytes = ReadFile(&missing, &count, true);
  // A file that is absent starts empty, so the first save becomes record 0. A file that exists but
  // cannot be opened is refused.
  if (missing) {
    if (QFile::exists(path())) {
      Tell(u"The report definitions file \"%1\" could not be opened."_s.arg(path()));
      return std::nullopt;
    }
    bytes = QByteArray();
  }
  // A read failure or partial record was already reported by ReadFile, so this returns quietly.
  if (!bytes || bytes->size() % kReportRecordSize != 0) return std::nullopt;
  if (index == kAppend) {
    // An append's index is the old record count.
    index = count;
    bytes->append(*record);
  } else if (index >= 0 && index < count) {
    bytes->replace(qsizetype{index} * kReportRecordSize, kReportRecordSize, *record);
  } else {
    Tell(u"The report definitions file \"%1\" has no record %2."_s.arg(path()).arg(index + 1));
    return std::nullopt;
  }
  if (!WriteFile(path(), *bytes)) return std::nullopt;
  return index;
}

bool ReportFile::DeleteReport(int index) {
  bool missing;
  int count;
  std::optional<QByteArray> bytes = ReadFile(&missing, &count, true);
  if (missing) {
    Tell(u"The report definitions file \"%1\" could not be opened."_s.arg(path()));
    return false;
  }
  if (!bytes || bytes->size() % kReportRecordSize != 0) return false;
  if (index < 0 || index >= count) {
    Tell(u"The report definitions file \"%1\" has no record %2."_s.arg(path()).arg(index + 1));
    return false;
  }
  // Later records move down one index, so stored indexes past this one change.
  bytes->remove(qsizetype{index} * kReportRecordSize, kReportRecordSize);
  return WriteFile(path(), *bytes);
}

void ReportFile::MakeReady() {
  CreateDefaultReports();
  ConvertLegacyReports();
}

bool ReportFile::CreateDefaultReports() {
  // Returns true only when it wrote the built-in file; an existing file is never replaced.
  if (QFile::exists(path())) return false;
  QByteArray bytes;
  for (const ReportDefinition& definition : BuiltInReportDefinitions()) {
    bytes.append(*EncodeReport(definition));
  }
  // Nothing to tell when the data folder cannot take the file: listing shows no reports.
  QDir().mkpath(data_folder_);
  // WriteWholeFile returns a reason only on failure.
  return !store::WriteWholeFile(path(), bytes);
}

void ReportFile::ConvertLegacyReports() {
  const QString legacy = legacy_path();
  QFile file(legacy);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  // Errors are checked after readAll, since a short read yields partial bytes without failing.
  const QByteArray old_bytes = file.readAll();
  const bool read_failed = file.error() != QFileDevice::NoError;
  file.close();
  if (read_failed) {
    Tell(u"The old report file \"%1\" could not be read: %2. It was left as it was."_s.arg(
        legacy, file.errorString()));
    return;
  }

  bool missing;
  int count;
  std::optional<QByteArray> bytes = ReadFile(&missing, &count, true);
  if (missing) {
    if (QFile::exists(path())) return;
    bytes = QByteArray();
  }
  // The old reports wait for a start where they can be added to a sound file.
  if (!bytes || bytes->size() % kReportRecordSize != 0) return;

  // A start that was stopped between writing the converted reports and deleting the old file
  // left them in the file already: each record there stands for one converted report.
  std::map<QByteArray, int> present;
  // Counts each existing record, so duplicates are matched one for one. Two identical records here
  // skip two identical legacy reports; a third identical one is appended.
  for (int r = 0; r < count; ++r) {
    ++present[bytes->sliced(qsizetype{r} * kReportRecordSize, kReportRecordSize)];
  }
  const int legacy_count = static_cast<int>(old_bytes.size() / kLegacyRecordSize);
  bool added = false;
  for (int r = 0; r < legacy_count; ++r) {
    const ReportDefinition definition = ConvertLegacyReport(
        QByteArrayView(old_bytes).sliced(qsizetype{r} * kLegacyRecordSize, kLegacyRecordSize));
    // Built-in names are skipped because CreateDefaultReports already wrote those reports.
    if (IsBuiltInReportName(definition.ReportName)) continue;
    const std::optional<QByteArray> record = EncodeReport(definition);
    if (!record) continue;  // every text came from single bytes, so this cannot happen
    auto found = present.find(*record);
    if (found != present.end() && found->second > 0) {
      --found->second;
      continue;
    }
    bytes->append(*record);
    added = true;
  }
  if (old_bytes.size() % kLegacyRecordSize != 0) {
    Tell(
        u"The old report file \"%1\" ends in an incomplete record: record %2 could not be "
        u"converted."_s.arg(legacy)
            .arg(legacy_count + 1));
  }
  // Reached either when nothing was added or after a successful write; a failed write keeps the
  // legacy file.
  if (added && !WriteFile(path(), *bytes)) return;
  QFile::remove(legacy);
}

}  // namespace reports
