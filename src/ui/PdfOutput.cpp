#include "ui/PdfOutput.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ui {

using namespace Qt::Literals::StringLiterals;

PdfOutput::PdfOutput(QString target) : target_(std::move(target)) {
  // Made as any new file of this user is (a temporary file would be its owner's alone, and
  // so would the PDF once it took the target's name); one that replaces a file keeps that
  // file's permissions.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name =
        target_ + u'.' + QString::number(QRandomGenerator::global()->generate(), 36);
    QFile scratch(name);
    if (scratch.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      scratch_ = name;
      break;
    }
    scratch_error_ = scratch.errorString();
    if (!QFileInfo::exists(name)) return;
  }
  if (scratch_.isEmpty()) return;
  const QFileInfo existing(target_);
  if (existing.isFile()) QFile::setPermissions(scratch_, existing.permissions());
}

PdfOutput::~PdfOutput() {
  if (!finished_ && !scratch_.isEmpty()) QFile::remove(scratch_);
}

std::optional<QString> PdfOutput::Finish() {
  if (scratch_.isEmpty()) return scratch_error_;
  finished_ = true;
  if (!IsCompletePdf(scratch_)) {
    QFile::remove(scratch_);
    return u"the document could not be written whole (the disk may be full)"_s;
  }
  // On the disk before it takes the name, so that a power cut after the rename cannot leave
  // an empty file where the earlier one was.
  {
    QFile written(scratch_);
    if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0) {
      const QString why =
          written.isOpen() ? QString::fromLocal8Bit(std::strerror(errno)) : written.errorString();
      written.close();
      QFile::remove(scratch_);
      return why;
    }
  }
  // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
  if (std::rename(QFile::encodeName(scratch_).constData(),
                  QFile::encodeName(target_).constData()) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(scratch_);
    return why;
  }
  return std::nullopt;
}

QString PdfOutput::NotSavedMessage(const QString& why) const {
  return u"The PDF file %1 could not be written: %2.  An earlier file of that name was left "
         u"as it was."_s.arg(target_, why);
}

bool IsCompletePdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const qint64 tail_size = std::min<qint64>(size, 1024);
  if (!file.seek(size - tail_size)) return false;
  const QByteArray tail = file.read(tail_size);
  if (!tail.trimmed().endsWith("%%EOF")) return false;
  const qsizetype start = tail.lastIndexOf("startxref");
  if (start < 0) return false;
  bool ok = false;
  const qint64 xref = tail.mid(start + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  if (!ok || xref < 0 || xref >= size || !file.seek(xref)) return false;
  return file.read(4) == "xref";
}

}  // namespace ui
