// What the Miscellaneous chooser shows and gives back. A coin's Miscellaneous field holds
// several values separated by commas ("Proof, Gold"); the chooser offers the values of
// MISC.LST together with those already in the field, the latter selected, and writes the
// selection back as one text.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "edit/ListOrder.h"

namespace edit {

// The values of a Miscellaneous text: the text before the first comma is a value; the rest
// after that comma, trimmed, is split the same way until nothing remains. Blanks inside a
// value and before a comma stay: "Proof , Gold" gives "Proof " and "Gold".
QStringList SplitMiscText(const QString& text);

// The rows of the chooser and which of them are selected.
struct MiscChoice {
  QStringList items;           // sorted by ListOrder
  std::vector<bool> selected;  // one per item

  // The selected items in list order, joined with ", "; empty when none is selected.
  QString Joined() const;
};

// `misc_list` (MISC.LST as read) in sorted order, with every value of `misc_text` selected:
// an item equal to it (letter case counts; the first of equal items) is selected, a value
// not in the list is added at its sorted place and selected. Values that are blank once
// trimmed are left out, since a blank row offers the collector nothing to choose.
MiscChoice ChooseMisc(const QStringList& misc_list, const QString& misc_text,
                      const ListOrder& order = ListOrder());

}  // namespace edit
