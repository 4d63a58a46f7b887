/*
 * Orders list values with a case-insensitive collator for the given locale. SortedRows gives a
 * stable permutation of row numbers, and PlaceOf gives the insertion point of a value in a list
 * that is already sorted.
 */
#include "edit/ListOrder.h"

#include <algorithm>
#include <numeric>

namespace edit {

ListOrder::ListOrder(const QLocale& locale) : collator_(locale) {
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool ListOrder::Less(const QString& a, const QString& b) const {
  return collator_.compare(a, b) < 0;
}

std::vector<int> ListOrder::SortedRows(const QStringList& items) const {
  std::vector<int> rows(static_cast<size_t>(items.size()));
  std::iota(rows.begin(), rows.end(), 0);
  // Stable, so ["Apple", "apple"] stays rows [0, 1]: Less is false both ways for them.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](int a, int b) { return Less(items[a], items[b]); });
  return rows;
}

qsizetype ListOrder::PlaceOf(const QStringList& items, const QString& item) const {
  // upper_bound needs `items` already sorted by Less; inserting "apple" into ["Apple", "banana"]
  // gives 1, after its equal.
  const auto place =
      std::upper_bound(items.begin(), items.end(), item,
                       [this](const QString& a, const QString& b) { return Less(a, b); });
  return place - items.begin();
}

}  // namespace edit
