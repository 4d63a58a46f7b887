#include "edit/RecordPrintout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/PrintJob.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

QStringList RecordPrintLines(const FieldTexts& titles, const FieldTexts& texts) {
  QStringList lines;
  lines.reserve(store::kFieldCount);
  for (int number : kPrintedFieldOrder) {
    lines.append(titles[number - 1] + u": "_s + texts[number - 1]);
  }
  return lines;
}

bool PaintRecordPages(QPrinter& printer, const QStringList& lines, int copies) {
  printer.setDocName(u"Quillbury Coins 97"_s);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const int left = printer.width() / 17;
  const int top = printer.height() / 22;
  // Point sizes on a painter are taken at the device's resolution, so the font is 10 points
  // on paper whatever the printer's dots per inch.
  painter.setFont(QFont(u"Arial"_s, 10));
  const QFontMetrics metrics = painter.fontMetrics();
  const int line_height = static_cast<int>(
      std::lround(metrics.size(Qt::TextSingleLine, u"ABCDEWjky"_s).height() * 1.1));
  // A line's position is the top of its text; Qt draws from the baseline.
  const int ascent = metrics.ascent();
  for (int copy = 0; copy < std::max(copies, 1); ++copy) {
    if (copy > 0) printer.newPage();
    for (int n = 0; n < lines.size(); ++n) {
      painter.drawText(left, top + n * line_height + ascent, lines[n]);
    }
  }
  return painter.end();
}

void PrintRecord(store::Dialogs& dialogs, const QStringList& lines) {
  ui::PrintWithDialog(dialogs, [&lines](QPrinter& printer, int copies) {
    return PaintRecordPages(printer, lines, copies);
  });
}

}  // namespace edit
