// Export without its window: the export grid's rules, the list of fields to write, and
// writing the records in view to an ASCII delimited file or a new dBase table. A file is
// written beside the chosen name and renamed onto it only when complete, so a failed write
// (a full disk, a folder that cannot be written) leaves no half-written file under that name
// and an existing file there as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "dbase/Env.h"
#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "store/Settings.h"
#include "store/Workspace.h"

namespace transfer {

// The export grid, row by row: a field title and "Yes" or "No".
struct ExportRow {
  QString title;
  QString flag;
  bool operator==(const ExportRow&) const = default;
};
using ExportRows = std::array<ExportRow, store::kFieldCount>;

// Each field in the row of its export position (positions that do not make up 1..20 once
// each give the field order).
ExportRows ExportRowsFromSettings(const store::DatabaseSettings& settings);
// The titles in field order, all "Yes".
ExportRows DefaultExportRows(const store::DatabaseSettings& settings);
// Each field takes the position of the first row showing its title, and its flag from there.
void StoreExportRows(const ExportRows& rows, store::DatabaseSettings& settings);
// Swaps row `row` with the next one up (step -1) or down (+1); the row current afterwards.
int MoveExportRow(ExportRows& rows, int row, int step);
// "Yes" becomes "No", anything else "Yes".
void ToggleExportFlag(ExportRows& rows, int row);

// The field numbers to write, in export-position order, only those flagged.
std::vector<int> ExportFieldList(const store::DatabaseSettings& settings);

// A field's text as export writes it: text as stored, numbers in general form with up to 15
// significant digits, dates in the order and separator of `dates` with a four-digit year,
// blank fields empty.
QString ExportText(const dbase::Table& table, int table_field, store::FieldKind kind,
                   const store::DateDisplay& dates);

// The first line's labels: the title of a field the viewer shows, the dBase name of one it
// does not.
QStringList ExportLabels(const std::vector<int>& fields, const store::DatabaseSettings& settings);

struct ExportJob {
  std::vector<int> fields;  // field numbers, in the order written
  bool dbase = false;       // a dBase table instead of text
  bool title_line = false;  // text only: a first line of labels
  QStringList labels;       // with title_line
  QString path;
  // The whole collection, even while a search narrows the viewer (ended for the run and
  // put back after).
  bool entire = true;
};

// (step, total): the gauge.
using ExportProgressFn = std::function<void(qint64, qint64)>;

// Writes the records in view of `table` from the first, in its current order. Nothing on
// success, else what to tell the user (caption "Error"); nothing is then left under the name.
std::optional<QString> WriteExport(dbase::Table& table, const ExportJob& job,
                                   const store::DateDisplay& dates,
                                   const ExportProgressFn& progress = {},
                                   dbase::Env* env = dbase::Env::Default());

// The export as the window runs it on the collection: a running search is ended for an entire
// export and switched on again after (the viewer narrowed as before), the viewer is kept still
// while the records are read.
std::optional<QString> RunExport(store::Workspace& workspace, const ExportJob& job,
                                 const ExportProgressFn& progress = {});

}  // namespace transfer
