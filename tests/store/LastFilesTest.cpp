/*
 * Checks the list of the five databases used last: how switching databases reorders its slots, and
 * how the slots become menu captions with a separator. Slots are numbered from 1, not 0.
 */
#include <gtest/gtest.h>

#include "store/LastFiles.h"
#include "support/ScriptedDialogs.h"  // prints QStrings

namespace store {
namespace {

using namespace Qt::Literals::StringLiterals;

// Reads slots 1 through kSlots so that a whole list, empty slots included, compares in one
// expectation.
std::vector<QString> Slots(const LastFiles& list) {
  std::vector<QString> paths;
  for (int i = 1; i <= LastFiles::kSlots; ++i) paths.push_back(list.slot(i));
  return paths;
}

// Fills slots from 1 in the given order. An empty QString still takes its slot and leaves a gap.
LastFiles Filled(std::initializer_list<QString> paths) {
  LastFiles list;
  int n = 0;
  for (const QString& p : paths) list.set_slot(++n, p);
  return list;
}

TEST(LastFilesTest, UpdateKeepsFiveNewestWithoutRepeats) {
  struct Case {
    const char* sentence;
    std::initializer_list<QString> before;
    QString previous, current;
    std::vector<QString> after;
  };
  // Update takes the opened database out of the list and moves the later slots up. It then puts
  // the database left into slot 1 and drops whatever passes slot 5. For {1,N,3,4,5}, with P left
  // and N opened, N goes to give {1,3,4,5}, and P in front gives {P,1,3,4,5}.
  const Case cases[] = {
      {"the first switch puts the database left into slot 1",
       {},
       u"/d/S.DBF"_s,
       u"/d/A.DBF"_s,
       {u"/d/S.DBF"_s, {}, {}, {}, {}}},
      {"a full list loses its slot 5",
       {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s},
       u"P"_s,
       u"N"_s,
       {u"P"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
      {"the database opened leaves the list and the slots after it move up first",
       {u"1"_s, u"N"_s, u"3"_s, u"4"_s, u"5"_s},
       u"P"_s,
       u"N"_s,
       {u"P"_s, u"1"_s, u"3"_s, u"4"_s, u"5"_s}},
      {"paths are compared with their letter case",
       {u"/d/a.dbf"_s},
       u"P"_s,
       u"/d/A.DBF"_s,
       {u"P"_s, u"/d/a.dbf"_s, {}, {}, {}}},
      {"re-opening the current database puts it at the head",
       {u"1"_s, u"2"_s},
       u"C"_s,
       u"C"_s,
       {u"C"_s, u"1"_s, u"2"_s, {}, {}}},
  };
  for (const Case& c : cases) {
    LastFiles list = Filled(c.before);
    list.Update(c.previous, c.current);
    EXPECT_EQ(Slots(list), c.after) << c.sentence;
  }
}

TEST(LastFilesTest, MenuHidesEmptySlotsAndTheSeparatorWhenAllAre) {
  const LastFiles::MenuItems none = LastFiles().Menu();
  EXPECT_FALSE(none.separator_visible);
  for (const auto& caption : none.captions) EXPECT_FALSE(caption.has_value());

  // Each caption is "&", the slot number, three spaces and the path, with any "&" in the path
  // doubled. The separator shows as soon as any slot is filled.
  const LastFiles::MenuItems some = Filled({u"/d/A.DBF"_s, {}, u"/d/R&D.DBF"_s}).Menu();
  EXPECT_TRUE(some.separator_visible);
  EXPECT_EQ(some.captions[0], u"&1   /d/A.DBF"_s);
  EXPECT_FALSE(some.captions[1].has_value());
  EXPECT_EQ(some.captions[2], u"&3   /d/R&&D.DBF"_s);  // shows as "R&D", not a shortcut
  EXPECT_FALSE(some.captions[3].has_value());
  EXPECT_FALSE(some.captions[4].has_value());
}

}  // namespace
}  // namespace store
