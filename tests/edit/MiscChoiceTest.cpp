/*
 * Tests how ListOrder sorts without regard to case and how a comma-separated miscellaneous field
 * becomes a choice list and back. SplitMiscText is checked on its own. ChooseMisc is then given a
 * list, the field's text and a ListOrder, and its sorted items, selection flags and Joined text
 * are compared together.
 */
#include <gtest/gtest.h>

#include "edit/ListOrder.h"
#include "edit/MiscChoice.h"
#include "support/ScriptedDialogs.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;

// One fixed locale, so the collation the sort relies on (where "Éire" falls, for instance) does
// not change with the machine running the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(ListOrderTest, SortsAlphabeticallyWithoutRegardToLetterCase) {
  const ListOrder order(kEnglish);
  const QStringList items{u"cherry"_s, u"Banana"_s, u"apple"_s, u"Éire"_s,
                          u"banana"_s, u"Fiji"_s,   u"BANANA"_s};
  QStringList sorted;
  // SortedRows returns indices into items rather than strings, so the sorted text is rebuilt by
  // looking up each row.
  for (const int row : order.SortedRows(items)) sorted.append(items[row]);
  // Equal but for case, the three bananas keep the order they had.
  EXPECT_EQ(sorted, (QStringList{u"apple"_s, u"Banana"_s, u"banana"_s, u"BANANA"_s, u"cherry"_s,
                                 u"Éire"_s, u"Fiji"_s}));
  // PlaceOf gives the insertion index in an already sorted list. A value equal but for case to the
  // bananas at 1 to 3 goes after them, at 4. A value before everything goes at 0, and one after
  // everything goes at size().
  EXPECT_EQ(order.PlaceOf(sorted, u"bAnAnA"_s), 4);
  EXPECT_EQ(order.PlaceOf(sorted, u"Aardvark"_s), 0);
  EXPECT_EQ(order.PlaceOf(sorted, u"zinc"_s), sorted.size());
}

TEST(MiscChoiceTest, SplitsTheFieldAtCommas) {
  struct Case {
    QString text;
    QStringList values;
  };
  // Only commas split. Spaces after a comma are dropped and spaces before one stay, so "Proof ,"
  // gives "Proof ". A trailing comma adds no value, but two commas in a row give an empty one.
  const Case cases[] = {
      {u"Proof, Gold"_s, {u"Proof"_s, u"Gold"_s}},
      {u"Proof"_s, {u"Proof"_s}},
      {u""_s, {}},
      {u"Proof,"_s, {u"Proof"_s}},
      {u"Proof ,  Gold  , Holed"_s, {u"Proof "_s, u"Gold  "_s, u"Holed"_s}},
      {u"Proof,, Gold"_s, {u"Proof"_s, u""_s, u"Gold"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(SplitMiscText(c.text), c.values);
  }
}

TEST(MiscChoiceTest, ShowsTheListSortedWithTheFieldsValuesSelected) {
  struct Case {
    const char* name;
    QStringList misc_list;
    QString text;
    QStringList items;
    std::vector<bool> selected;
    QString joined;
  };
  // Each case lists the items shown, which start selected, and what Joined returns. In the first
  // case Proof joins Gold and Silver and sorts between them. Joined follows list order, so "Proof,
  // Gold" comes back as "Gold, Proof".
  const Case cases[] = {
      {"a value not in the list takes its sorted place",
       {u"Gold"_s, u"Silver"_s},
       u"Proof, Gold"_s,
       {u"Gold"_s, u"Proof"_s, u"Silver"_s},
       {true, true, false},
       u"Gold, Proof"_s},
      {"the list file's order does not matter",
       {u"silver"_s, u"Proof"_s, u"gold"_s},
       u""_s,
       {u"gold"_s, u"Proof"_s, u"silver"_s},
       {false, false, false},
       u""_s},
      {"letter case counts when matching",
       {u"Gold"_s},
       u"gold"_s,
       {u"Gold"_s, u"gold"_s},
       {false, true},
       u"gold"_s},
      {"of two equal items the first is chosen",
       {u"Gold"_s, u"Gold"_s},
       u"Gold, Gold"_s,
       {u"Gold"_s, u"Gold"_s},
       {true, false},
       u"Gold"_s},
      {"blank values are left out",
       {},
       u"Proof,  , Gold"_s,
       {u"Gold"_s, u"Proof"_s},
       {true, true},
       u"Gold, Proof"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MiscChoice choice = ChooseMisc(c.misc_list, c.text, ListOrder(kEnglish));
    EXPECT_EQ(choice.items, c.items);
    EXPECT_EQ(choice.selected, c.selected);
    EXPECT_EQ(choice.Joined(), c.joined);
  }
}

}  // namespace
}  // namespace edit
