#include "store/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace store {

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<QFileDevice> ReplacingFile(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile() && !info.isDir()) return std::make_unique<QFile>(path);
  return std::make_unique<QSaveFile>(path);
}

bool FinishReplacingFile(QFileDevice& file) {
  // Flushed here and not left to commit: QSaveFile::commit flushes its buffer without
  // looking at the result, and would put a file cut short by a full disk in place of the
  // whole one it replaces.
  const bool flushed = file.flush();
  if (auto* save = qobject_cast<QSaveFile*>(&file)) {
    if (!flushed) {
      save->cancelWriting();
      return false;
    }
    return save->commit();
  }
  file.close();
  return flushed && file.error() == QFileDevice::NoError;
}

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const std::unique_ptr<QFileDevice> file = ReplacingFile(path);
  if (!file->open(QIODevice::WriteOnly)) return file->errorString();
  // The file buffers: a full disk may only show when the last bytes are flushed at the end.
  if (file->write(bytes) != bytes.size() || !FinishReplacingFile(*file)) {
    return file->errorString();
  }
  return std::nullopt;
}

QString NotSavedMessage(const QString& path, const QString& reason) {
  return u"The file %1 could not be saved: %2.  The copy on disk was left as it was."_s.arg(path,
                                                                                            reason);
}

}  // namespace store
