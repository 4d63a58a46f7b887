/*
 * Runs poppler tools through QProcess and splits pdftotext's output into pages of trimmed,
 * non-empty lines.
 */
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace testing_support {

using namespace Qt::Literals::StringLiterals;

QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A timeout after 60 seconds, a crash or a nonzero exit adds a non-fatal failure and gives an
  // empty string, so PdfPages then returns no pages.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << QString::fromUtf8(process.readAllStandardError()).toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<QStringList> PdfPages(const QString& pdf) {
  std::vector<QStringList> pages;
  const QString text = RunTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
  // Pages are split at form feeds; a piece with no text is dropped.
  for (const QString& page : text.split(u'\f')) {
    QStringList lines;
    for (const QString& line : page.split(u'\n')) {
      if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
    }
    if (!lines.isEmpty()) pages.push_back(lines);
  }
  return pages;
}

}  // namespace testing_support
