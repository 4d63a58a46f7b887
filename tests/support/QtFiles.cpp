/*
 * QFile helpers for tests that write and read whole files in a TempDir.
 */
#include "support/QtFiles.h"

#include <gtest/gtest.h>

#include <QFile>

namespace testing_support {

QString InTemp(const TempDir& dir, const char* name) { return QString::fromStdString(dir.File(name)); }

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // On a failed open, ASSERT_TRUE returns from here and nothing is written.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace testing_support
