/*
 * Keeps the tip texts in a constant array numbered from 1 and turns a number into its QString.
 * NextTip and RandomTip only produce numbers in 1..kTipCount, which the tip window then passes to
 * TipText.
 */
#include "app/Tips.h"

#include <QRandomGenerator>
#include <array>
#include <string_view>

namespace app {

namespace {

// The array is sized by kTipCount, so the compiler rejects any initialiser beyond that count.
constexpr std::array<std::u16string_view, kTipCount> kTips{
    u"You can rename database fields to your liking.",
    u"You can edit data directly on the Main Window Viewer.",
    u"You can choose to see only those database fields you desire in the Main Window Viewer.",
    u"You can choose the order in which the database fields appear in the Main Window Viewer.",
    u"You can select the font for edit boxes allowing for support of foreign language input.",
    u"You can do a global search and replace on any database field.",
    u"You can select numeric and currency formats for reports to either match your Windows "
    u"setup or to be a U.S. format.",
    u"You can choose from among several date formats to be used through out the program.",
    u"You can sort your data by any database field and go four levels deep.",
    u"You can maintain multiple databases and Quillbury will display the last five used in the "
    u"menu for easy retrieval.",
    u"You can easily import data from ASCII Delimited or DBase compatible files.",
    u"You can export data to ASCII Delimited or DBase compatible files and choose which "
    u"database fields to export and the order.",
    u"When exporting data, you can limit the data to export by first doing a search.",
    u"When printing a report, you can limit the data to print by first doing a search.",
    u"You can preview reports, print reports to a text file or send them directly to the "
    u"printer.",
    u"You can design and build as many of your own report layouts as you like.",
    u"You can choose to have speed buttons or large lettered buttons on the main window for "
    u"quick program functions.",
    u"You can choose among popular screen sizes allowing program windows to appear the size "
    u"you prefer.",
    u"You can choose the font style for text input, labels and buttons allowing for a more "
    u"personal appearance.",
    u"You can narrow the data that is displayed in the Main Window Viewer to just the result "
    u"of a search.",
    u"Logical OR searches can be performed: Find all records where the item = xxxx OR where "
    u"the item = yyyy.",
    u"User defined reports allow for Title Lines, Font Selection, Margin Settings, Page "
    u"Numbers, Date On Pages and More.",
    u"User defined reports allow for Column Headers, Vertical and Horizontal lines, Grouping of "
    u"Data, Totals and More.",
    u"A \"Browse Mode\" is available where a user has access to the data, but cannot change it.",
};

}  // namespace

QString TipText(int number) {
  // Tip 1 is index 0. at() throws std::out_of_range for 0 or for kTipCount + 1 rather than reading
  // past the array.
  const std::u16string_view tip = kTips.at(static_cast<size_t>(number - 1));
  // The copy takes the view's exact length, so it does not rely on a terminating null.
  return QString::fromUtf16(tip.data(), static_cast<qsizetype>(tip.size()));
}

// For example, 5 % 24 + 1 = 6, and 24 % 24 + 1 = 1, which wraps the last tip to the first. A 0
// also gives 1.
int NextTip(int number) { return number % kTipCount + 1; }

// bounded's upper limit is exclusive, so this returns 1..kTipCount inclusive.
int RandomTip() { return QRandomGenerator::global()->bounded(1, kTipCount + 1); }

}  // namespace app
