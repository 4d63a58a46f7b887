/*
 * Splits a Miscellaneous field text into values and builds the chooser's rows. The MISC.LST items
 * are inserted one at a time at their sorted places, then each value of the field is either found
 * and selected or inserted at its sorted place and selected, keeping `selected` parallel to
 * `items`.
 */
#include "edit/MiscChoice.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

QStringList SplitMiscText(const QString& text) {
  QStringList values;
  QString rest = text;
  // "Proof, Gold" gives "Proof", then the rest "Gold" has no comma and is taken whole; "A," leaves
  // an empty rest, so only "A" results.
  while (!rest.isEmpty()) {
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0) {
      values.append(rest);
      break;
    }
    values.append(rest.left(comma));
    // Trimming the rest drops the blanks after each comma, but not those at the start of the whole
    // text.
    rest = rest.mid(comma + 1).trimmed();
  }
  return values;
}

QString MiscChoice::Joined() const {
  QStringList chosen;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (selected[static_cast<size_t>(i)]) chosen.append(items[i]);
  }
  return chosen.join(u", "_s);
}

MiscChoice ChooseMisc(const QStringList& misc_list, const QString& misc_text,
                      const ListOrder& order) {
  MiscChoice choice;
  // Each item takes its sorted place as it comes, as the chooser's sorted list box has it.
  for (const QString& item : misc_list) {
    choice.items.insert(order.PlaceOf(choice.items, item), item);
  }
  // All unselected at first; sized only once every MISC.LST item is in place.
  choice.selected.assign(static_cast<size_t>(choice.items.size()), false);
  for (const QString& value : SplitMiscText(misc_text)) {
    if (value.trimmed().isEmpty()) continue;
    // An exact, case-sensitive match; "proof" does not select "Proof" but is added as a row of its
    // own.
    qsizetype row = choice.items.indexOf(value);
    if (row < 0) {
      row = order.PlaceOf(choice.items, value);
      choice.items.insert(row, value);
      // Inserting at the same row keeps each flag beside its item.
      choice.selected.insert(choice.selected.begin() + row, false);
    }
    choice.selected[static_cast<size_t>(row)] = true;
  }
  return choice;
}

}  // namespace edit
