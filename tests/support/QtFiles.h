// Files for tests of the Qt side: paths in a test's temporary folder, and whole-file bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include "support/TempDir.h"

namespace testing_support {

// dir.File(name) as a QString.
QString InTemp(const TempDir& dir, const char* name);
// Writes `bytes` as the whole file (a failed open fails the test).
void WriteBytes(const QString& path, const QByteArray& bytes);
// The whole file, or nothing when it cannot be read.
QByteArray ReadBytes(const QString& path);

}  // namespace testing_support
