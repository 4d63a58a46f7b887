// The viewer configuration's closing rules and the grid's choice of columns agree on what a
// position means.
#include <gtest/gtest.h>

#include "app/ViewerColumns.h"
#include "edit/ViewConfig.h"
#include "support/ScriptedDialogs.h"  // prints QStrings

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ViewConfigColumnsTest, TopicRaisedToTheTopOfTheOrderGridIsTheFirstColumn) {
  store::DatabaseSettings settings;
  edit::ViewerGrids grids = edit::GridsFromSettings(settings);
  for (int row = 8; row > 0; --row) edit::MoveOrderRow(grids.order, row, -1);
  grids.shown[2] = u"No"_s;  // Year
  grids.titles[8] = u"Theme"_s;
  edit::ApplyViewerGrids(grids, settings);

  const std::vector<ViewerColumn> columns = ChooseViewerColumns(settings.fields);
  std::vector<int> fields;
  for (const ViewerColumn& column : columns) fields.push_back(column.field);
  EXPECT_EQ(fields,
            (std::vector<int>{9, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(columns.front().title, u"Theme"_s);
}

}  // namespace
}  // namespace app
