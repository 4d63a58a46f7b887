// Printing the Statistics window through the program's print path (the print dialog, with
// "PDF file" among the printers): the totals on the first page, then each chart with its
// table beneath, a table that does not fit going on over the next pages under its heads.
#pragma once

#include <QChart>
#include <QPagedPaintDevice>
#include <QString>
#include <memory>
#include <vector>

#include "stats/StatsTables.h"
#include "store/Dialogs.h"

namespace stats {

struct PrintedChart {
  std::unique_ptr<QChart> chart;  // drawn in print colours; no view shows it
  TextTable table;
};

struct StatsPrintout {
  QString heading;  // "Statistics - Whole Collection"
  TextTable totals;
  QString notes;
  std::vector<PrintedChart> charts;
};

// Paints `copies` copies (at least one) of the printout on `device`. False when the device
// could not be painted on.
bool PaintStatistics(QPagedPaintDevice& device, StatsPrintout& printout, int copies);

// The Print command: refused with a message while another job prints; otherwise the print
// dialog, then the pages under the wait cursor. A cancelled dialog prints nothing.
void PrintStatistics(store::Dialogs& dialogs, StatsPrintout& printout);

}  // namespace stats
