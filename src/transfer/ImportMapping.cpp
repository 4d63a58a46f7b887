/*
 * Keeps the import grid as rows of an import field name and a use flag, seeded so that row i holds
 * import field i and padded with "<EMPTY>" rows up to the coin field count. MoveUp, MoveDown and
 * ToggleUse edit those rows in place, and BuildFieldMap reads only the first kFieldCount rows back
 * into a map from each import field to the coin field whose row it stands in.
 */
#include "transfer/ImportMapping.h"

#include <algorithm>
#include <utility>

namespace transfer {

using namespace Qt::Literals::StringLiterals;

ImportMapping::ImportMapping(QStringList import_names) : names_(std::move(import_names)) {
  // Example: 3 import names against 20 coin fields give 20 rows, the last 17 empty; 25 names give
  // 25 rows, five of them past the coin fields.
  const int rows = std::max(static_cast<int>(names_.size()), store::kFieldCount);
  rows_.resize(static_cast<size_t>(rows), Row{u"<EMPTY>"_s, QString()});
  for (qsizetype i = 0; i < names_.size(); ++i) {
    rows_[static_cast<size_t>(i)] = Row{names_.at(i), u"Yes"_s};
  }
}

int ImportMapping::MoveUp(int row) {
  if (row < 1 || row >= row_count()) return row;
  std::swap(rows_[static_cast<size_t>(row)], rows_[static_cast<size_t>(row - 1)]);
  return row - 1;
}

int ImportMapping::MoveDown(int row) {
  if (row < 0 || row >= row_count() - 1) return row;
  std::swap(rows_[static_cast<size_t>(row)], rows_[static_cast<size_t>(row + 1)]);
  return row + 1;
}

void ImportMapping::ToggleUse(int row) {
  if (row < 0 || row >= row_count()) return;
  QString& use = rows_[static_cast<size_t>(row)].use;
  if (use == u"Yes"_s) {
    use = u"No"_s;
  } else if (use == u"No"_s) {
    use = u"Yes"_s;
  }
}

FieldMap ImportMapping::BuildFieldMap() const {
  FieldMap map(static_cast<size_t>(names_.size()), -1);
  for (qsizetype i = 0; i < names_.size(); ++i) {
    for (int r = 0; r < store::kFieldCount; ++r) {
      const Row& candidate = rows_[static_cast<size_t>(r)];
      if (candidate.import_name != names_.at(i)) continue;
      // The loop breaks on the first row with a matching name even when that row says "No", so a
      // later row of the same name is never used; r + 1 turns the 0-based row into the 1-based
      // coin field number.
      if (candidate.use == u"Yes"_s) map[static_cast<size_t>(i)] = r + 1;
      break;
    }
  }
  return map;
}

}  // namespace transfer
