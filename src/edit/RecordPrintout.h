// Printing the record shown in the edit window on a page of its own: twenty lines of
// "title: value", one copy per page, as many copies as the print dialog asked for.
#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <array>

#include "store/Dialogs.h"
#include "store/FieldTable.h"

namespace edit {

// By field number - 1.
using FieldTexts = std::array<QString, store::kFieldCount>;

// The order of the printed lines by field number: the fields in their own order, but the
// four user-defined ones come before the two check boxes, as the window shows them.
inline constexpr std::array<int, store::kFieldCount> kPrintedFieldOrder{
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 15, 16};

// The check boxes' values as printed (and as stored).
inline QString YesNo(bool checked) {
  return checked ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The twenty printed lines, "<title>: <text>", in kPrintedFieldOrder. `texts` holds what
// each control shows; YesNo() of the check state for the two check boxes.
QStringList RecordPrintLines(const FieldTexts& titles, const FieldTexts& texts);

// Writes `copies` copies of `lines` (at least one), a page each, on an Arial 10 point font:
// the left margin a seventeenth of the page width, the first line a twenty-second of the page
// height down, lines 1.1 text heights apart (all in the printer's device pixels). The job is
// titled "Quillbury Coins 97". False when the printer could not start the job.
bool PaintRecordPages(QPrinter& printer, const QStringList& lines, int copies);

// The Print Record command: refused with a message while another job prints; otherwise the
// print dialog, then the copies it asked for under the wait cursor. A cancelled dialog
// prints nothing.
void PrintRecord(store::Dialogs& dialogs, const QStringList& lines);

}  // namespace edit
