#include "edit/RecordPrintout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/PdfOutput.h"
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
  const ui::PrintJob job;
  if (job.busy()) {
    dialogs.ShowMessage(u"Error"_s, u"Other print job currently in progress."_s,
                        store::MessageIcon::kError);
    return;
  }
  const std::optional<store::PrintChoice> choice = dialogs.ChoosePrinter();
  if (!choice) return;
  store::WaitCursor wait(dialogs);
  std::optional<ui::PdfOutput> pdf;
  store::PrintChoice target = *choice;
  if (!choice->pdf_file.isEmpty()) {
    pdf.emplace(choice->pdf_file);
    target.pdf_file = pdf->scratch_path();
  }
  bool printed = false;
  // Without a scratch file there is nothing to write a PDF into; Finish says why.
  if (!pdf || !pdf->scratch_path().isEmpty()) {
    const std::unique_ptr<QPrinter> printer = ui::MakePrinter(target);
    printed = PaintRecordPages(*printer, lines, choice->copies);
  }  // the printer lets go of a PDF file before it is checked
  if (pdf && (printed || pdf->scratch_path().isEmpty())) {
    if (const std::optional<QString> why = pdf->Finish()) {
      wait.End();
      dialogs.ShowMessage(u"Error"_s, pdf->NotSavedMessage(*why), store::MessageIcon::kError);
    }
  } else if (!printed) {
    wait.End();
    QString where = choice->pdf_file.isEmpty() ? choice->printer_name : choice->pdf_file;
    if (where.isEmpty()) where = u"the default printer"_s;
    dialogs.ShowMessage(u"Error"_s, u"Unable to print to %1."_s.arg(where),
                        store::MessageIcon::kError);
  }
}

}  // namespace edit
