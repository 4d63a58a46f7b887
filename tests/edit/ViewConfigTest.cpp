#include <gtest/gtest.h>

#include "edit/ViewConfig.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"  // prints QStrings
#include "support/TempDir.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;

// The default titles, by field number - 1.
GridColumn DefaultTitles() { return DefaultOrderRows(store::DatabaseSettings().fields); }

TEST(ViewConfigTest, DuplicateTitlesAreFoundPairByPair) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, QString>> changes;  // (row, title) over the default titles
    std::optional<QString> duplicate;
  };
  const QString long_a = u"Catalogue number, Krause"_s;  // 24 characters
  const QString long_b = u"Catalogue number, Kroll"_s;   // alike in the first 20
  const Case cases[] = {
      {"default titles all differ", {}, std::nullopt},
      {"two fields named alike", {{3, u"Grade"_s}, {12, u"Grade"_s}}, u"Grade"_s},
      {"a field renamed to another's default title", {{19, u"Country"_s}}, u"Country"_s},
      {"names differing only in letter case pass",
       {{3, u"Grade"_s}, {12, u"GRADE"_s}},
       std::nullopt},
      {"trailing blank makes a different name", {{3, u"Grade"_s}, {12, u"Grade "_s}}, std::nullopt},
      // The pair with the lower first row is reported, not the pair found first by its second.
      {"first pair by its first row",
       {{4, u"Alpha"_s}, {5, u"Beta"_s}, {6, u"Beta"_s}, {7, u"Alpha"_s}},
       u"Alpha"_s},
      {"names alike up to the cut are one title",
       {{16, long_a}, {17, long_b}},
       u"Catalogue number, Kr"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridColumn titles = DefaultTitles();
    for (const auto& [row, title] : c.changes) titles[static_cast<size_t>(row)] = title;
    EXPECT_EQ(FindDuplicateTitle(titles), c.duplicate);
  }
}

TEST(ViewConfigTest, WidthCellsReadTheirLeadingDigitsWithinOneTo255) {
  struct Case {
    QString cell;
    int width;
  };
  const Case cases[] = {
      {u"15"_s, 15},  {u"  42 "_s, 42}, {u"12abc"_s, 12}, {u"007"_s, 7},
      {u"1"_s, 1},    {u"255"_s, 255},  {u"0"_s, 10},     {u"256"_s, 10},
      {u"300"_s, 10}, {u""_s, 10},      {u"   "_s, 10},   {u"wide"_s, 10},
      {u"-5"_s, 10},  {u"+5"_s, 10},    {u"1 2"_s, 1},    {u"99999999999999999999"_s, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.toStdString());
    EXPECT_EQ(ReadWidth(c.cell), c.width);
  }
}

TEST(ViewConfigTest, OnlyYesShowsAFieldAndADoubleClickFlipsIt) {
  EXPECT_TRUE(ReadShown(u"Yes"));
  for (const QStringView other : {u"No", u"yes", u"YES", u" Yes", u""}) {
    SCOPED_TRACE(other.toString().toStdString());
    EXPECT_FALSE(ReadShown(other));
    EXPECT_EQ(ToggledShown(other), u"Yes"_s);
  }
  EXPECT_EQ(ToggledShown(u"Yes"), u"No"_s);
}

TEST(ViewConfigTest, OrderRowsListTheFieldOfEachPosition) {
  store::DatabaseSettings settings;
  EXPECT_EQ(OrderRows(settings.fields), DefaultTitles());

  // Topic (9) first, the others one further down.
  for (size_t f = 0; f < 8; ++f) settings.fields[f].order = static_cast<int>(f) + 2;
  settings.fields[8].order = 1;
  GridColumn rows = OrderRows(settings.fields);
  EXPECT_EQ(rows[0], u"Topic"_s);
  EXPECT_EQ(rows[1], u"Country"_s);
  EXPECT_EQ(rows[8], u"Premium Value"_s);
  EXPECT_EQ(rows[9], u"Description"_s);
}

TEST(ViewConfigTest, OrderRowsOfABrokenOrderStillListEveryFieldOnce) {
  store::DatabaseSettings settings;
  settings.fields[3].order = 3;   // Condition shares position 3 with Year; nothing at 4
  settings.fields[19].order = 0;  // User Defined 4 has no position at all
  const GridColumn rows = OrderRows(settings.fields);
  EXPECT_EQ(rows[2], u"Year"_s);  // the lower-numbered field keeps the position
  EXPECT_EQ(rows[3], u"Condition"_s);
  EXPECT_EQ(rows[19], u"User Defined 4"_s);
  // Closing the window then gives a proper order again.
  const std::array<int, store::kFieldCount> positions = PositionsFromOrder(rows, settings.fields);
  for (size_t f = 0; f < positions.size(); ++f) EXPECT_EQ(positions[f], static_cast<int>(f) + 1);
}

TEST(ViewConfigTest, MovingARowSwapsItWithItsNeighbourInsideTheGrid) {
  struct Case {
    const char* name;
    int row;
    int step;
    int moved_to;
  };
  const Case cases[] = {
      {"up", 5, -1, 4},
      {"down", 5, 1, 6},
      {"up from the first row", 0, -1, 0},
      {"down from the last row", 19, 1, 19},
      {"no row selected", -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridColumn before = DefaultTitles();
    GridColumn rows = before;
    EXPECT_EQ(MoveOrderRow(rows, c.row, c.step), c.moved_to);
    if (c.moved_to == c.row) {
      EXPECT_EQ(rows, before);
    } else {
      EXPECT_EQ(rows[static_cast<size_t>(c.moved_to)], before[static_cast<size_t>(c.row)]);
      EXPECT_EQ(rows[static_cast<size_t>(c.row)], before[static_cast<size_t>(c.moved_to)]);
    }
  }
}

TEST(ViewConfigTest, PositionsComeFromTheFirstUnclaimedRowOfTheCurrentTitle) {
  store::DatabaseSettings settings;
  GridColumn rows = DefaultTitles();
  // Topic raised to the top, one row at a time, as the Up button does it.
  for (int row = 8; row > 0; --row) MoveOrderRow(rows, row, -1);
  std::array<int, store::kFieldCount> positions = PositionsFromOrder(rows, settings.fields);
  EXPECT_EQ(positions[8], 1);
  for (size_t f = 0; f < 8; ++f) EXPECT_EQ(positions[f], static_cast<int>(f) + 2);
  for (size_t f = 9; f < positions.size(); ++f) EXPECT_EQ(positions[f], static_cast<int>(f) + 1);

  // Two fields under one title (a hand-edited file): each takes a row of its own.
  settings.fields[16].title = settings.fields[17].title = u"Extra"_s;
  rows = OrderRows(settings.fields);
  std::swap(rows[0], rows[17]);  // the second "Extra" row goes to the top
  positions = PositionsFromOrder(rows, settings.fields);
  EXPECT_EQ(positions[16], 1);
  EXPECT_EQ(positions[17], 17);
  EXPECT_EQ(positions[0], 18);

  // A field no row names keeps its position.
  rows = DefaultTitles();
  rows[4] = u"Something else"_s;
  EXPECT_EQ(PositionsFromOrder(rows, store::DatabaseSettings().fields)[4], 5);
}

// The grids of a default database with the changes of one visit to the window.
struct Visit {
  store::DatabaseSettings settings;
  ViewerGrids grids = GridsFromSettings(settings);
};

TEST(ViewConfigTest, GridsOfTheDefaultsShowEveryFieldInItsPlace) {
  Visit v;
  for (size_t f = 0; f < store::kFieldCount; ++f) {
    EXPECT_EQ(v.grids.shown[f], u"Yes"_s);
    EXPECT_EQ(v.grids.widths[f], u"15"_s);
  }
  EXPECT_EQ(v.grids.titles, DefaultTitles());
  EXPECT_EQ(v.grids.order, DefaultTitles());

  // Closing without a change changes nothing.
  ApplyViewerGrids(v.grids, v.settings);
  EXPECT_EQ(v.settings, store::DatabaseSettings());
}

TEST(ViewConfigTest, ClosingTakesWidthsShownFlagsPositionsAndTitles) {
  Visit v;
  v.grids.widths[0] = u"0"_s;
  v.grids.widths[1] = u"300"_s;
  v.grids.widths[2] = u""_s;
  v.grids.widths[3] = u" 42"_s;
  v.grids.shown[4] = u"No"_s;
  v.grids.titles[1] = u"Value"_s;
  v.grids.titles[9] = u"A description far too long to keep"_s;
  for (int row = 8; row > 0; --row) MoveOrderRow(v.grids.order, row, -1);  // Topic first

  ApplyViewerGrids(v.grids, v.settings);
  const auto& fields = v.settings.fields;
  EXPECT_EQ(fields[0].width, 10);
  EXPECT_EQ(fields[1].width, 10);
  EXPECT_EQ(fields[2].width, 10);
  EXPECT_EQ(fields[3].width, 42);
  // Replaced widths show as 10 in their cells; the others stay as typed.
  EXPECT_EQ(v.grids.widths[0], u"10"_s);
  EXPECT_EQ(v.grids.widths[1], u"10"_s);
  EXPECT_EQ(v.grids.widths[2], u"10"_s);
  EXPECT_EQ(v.grids.widths[3], u" 42"_s);
  EXPECT_FALSE(fields[4].display);
  EXPECT_TRUE(fields[5].display);
  EXPECT_EQ(fields[1].title, u"Value"_s);
  EXPECT_EQ(fields[9].title, u"A description far to"_s);
  EXPECT_EQ(fields[8].order, 1);
  EXPECT_EQ(fields[0].order, 2);
  EXPECT_EQ(fields[9].order, 10);
  // The export side of the fields is not this window's.
  EXPECT_TRUE(fields[4].export_field);
  EXPECT_EQ(fields[8].export_order, 9);

  // The next visit lists the new titles in the new order.
  const ViewerGrids next = GridsFromSettings(v.settings);
  EXPECT_EQ(next.order[0], u"Topic"_s);
  EXPECT_EQ(next.order[2], u"Value"_s);
  EXPECT_EQ(next.shown[4], u"No"_s);
}

TEST(ViewConfigTest, ARenamedFieldIsSavedUnderItsTableName) {
  Visit v;
  v.grids.titles[1] = u"Value"_s;
  ApplyViewerGrids(v.grids, v.settings);

  testing_support::TempDir dir;
  const QString path = testing_support::InTemp(dir, "COINS.INI");
  store::ProfileFile file(path);
  ASSERT_TRUE(v.settings.Write(file));
  const QString text = QString::fromUtf8(testing_support::ReadBytes(path));
  EXPECT_TRUE(text.contains(u"[Field Names]\nCountry=Country\nFaceValue=Value\n"_s))
      << text.toStdString();

  store::DatabaseSettings read;
  read.Read(store::ProfileFile(path));
  EXPECT_EQ(read.fields[1].title, u"Value"_s);
  EXPECT_EQ(read, v.settings);
}

TEST(ViewConfigTest, FontsShowAsSizePtAndName) {
  store::GridFont font;
  EXPECT_EQ(FontCaption(font), u"10pt Arial"_s);
  font.name = u"Times New Roman"_s;
  font.size = 14;
  font.bold = true;
  EXPECT_EQ(FontCaption(font), u"14pt Times New Roman"_s);
}

}  // namespace
}  // namespace edit
