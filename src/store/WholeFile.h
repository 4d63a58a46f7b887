// Files the program writes whole (settings, pick lists, exports, text reports): written
// beside the target and renamed over it only once every byte is on disk, so a full disk or a
// crash leaves the earlier copy as it was; and the one message that tells the user of a
// failed save.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <memory>
#include <optional>

namespace store {

// A file to be written in place of `path` (not yet open): a QSaveFile, except where `path`
// is no regular file (a device such as /dev/full, a pipe), where renaming would put a plain
// file in the device's place: there the bytes go straight to it.
std::unique_ptr<QFileDevice> ReplacingFile(const QString& path);
// Makes what was written to a ReplacingFile the file's contents: flushes it, then commits it
// (or closes a direct one). False when that failed, the target then left as it was;
// errorString() says why.
bool FinishReplacingFile(QFileDevice& file);

// Writes `bytes` as the whole of `path` (its folder must exist). Nothing on success;
// otherwise the system's reason, with `path` untouched.
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes);

// "The file ... could not be saved: <reason>.  ..." for a failed WriteWholeFile.
QString NotSavedMessage(const QString& path, const QString& reason);

}  // namespace store
