// The order the list windows put values in: alphabetical as the collector's language has it,
// without regard to letter case ("apple", "Banana", "cherry"). Values equal but for their
// letter case keep the order they came in, so sorting twice changes nothing.
#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace edit {

class ListOrder {
 public:
  explicit ListOrder(const QLocale& locale = QLocale());

  // True when `a` goes before `b`.
  bool Less(const QString& a, const QString& b) const;
  // The rows of `items` in sorted order; rows of equal items keep their order.
  std::vector<int> SortedRows(const QStringList& items) const;
  // The row `item` takes in the sorted `items`: after every item that does not go after it.
  qsizetype PlaceOf(const QStringList& items, const QString& item) const;

 private:
  QCollator collator_;
};

}  // namespace edit
