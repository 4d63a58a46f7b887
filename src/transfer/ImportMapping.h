// The mapping grid of an import, kept apart from its window: which import field stands in the
// row of which coin field, and whether it is used. The coin fields never move; the user brings
// each import field to the row of the field that should receive it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "store/FieldTable.h"

namespace transfer {

// For each import field (0-based), the coin field number (1..20) that receives it, or -1.
using FieldMap = std::vector<int>;

class ImportMapping {
 public:
  struct Row {
    QString import_name;  // "<EMPTY>" below the import fields
    QString use;          // "Yes", "No", or empty below the import fields
    bool operator==(const Row&) const = default;
  };

  // Row i (0-based) starts with import field i; there are max(count, 20) rows.
  explicit ImportMapping(QStringList import_names);

  int row_count() const { return static_cast<int>(rows_.size()); }
  const Row& row(int i) const { return rows_.at(static_cast<size_t>(i)); }
  const QStringList& import_names() const { return names_; }

  // Swaps row `row` with the one above / below; returns the row that is current afterwards
  // (`row` itself when it cannot move).
  int MoveUp(int row);
  int MoveDown(int row);
  // "Yes" becomes "No" and "No" "Yes"; an empty cell stays empty.
  void ToggleUse(int row);

  // Each import field goes to the first of the twenty coin rows that shows its name, when that
  // row says "Yes"; fields of the same name therefore share that row, and a field standing in a
  // row past 20 is not imported.
  FieldMap BuildFieldMap() const;

 private:
  QStringList names_;
  std::vector<Row> rows_;
};

}  // namespace transfer
