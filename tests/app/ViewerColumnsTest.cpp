#include <gtest/gtest.h>

#include <vector>

#include "app/ViewerColumns.h"
#include "support/ScriptedDialogs.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using Fields = std::array<store::FieldLayout, store::kFieldCount>;

// Every field in its own position under the default titles, as a new database has them.
Fields DefaultFields() { return store::DatabaseSettings().fields; }

std::vector<int> FieldNumbers(const std::vector<ViewerColumn>& columns) {
  std::vector<int> numbers;
  for (const ViewerColumn& column : columns) numbers.push_back(column.field);
  return numbers;
}

struct Case {
  const char* name;
  // (field number, order) pairs changed from the default, and fields switched off.
  std::vector<std::pair<int, int>> orders;
  std::vector<int> hidden;
  std::vector<int> expected;
};

TEST(ViewerColumnsTest, EachPositionTakesTheLowestNumberedFieldOfThatOrderOrElseFieldOne) {
  const std::vector<Case> cases{
      {"default order", {}, {}, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      // Fields 3 and 4 both at position 3, nothing at 4: the lower number wins, 1 fills in.
      {"repeated order", {{4, 3}}, {}, {1,  2,  3,  1,  5,  6,  7,  8,  9,  10,
                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"two fields trade places", {{7, 3}, {3, 7}}, {}, {1,  2,  7,  4,  5,  6,  3,  8,  9,  10,
                                                         11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"swapped pair", {{1, 2}, {2, 1}}, {}, {2,  1,  3,  4,  5,  6,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"hidden fields close up",
       {},
       {2, 20},
       {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      // Field 1 standing in for an empty position is hidden with it when it is off.
      {"missing position with field 1 off",
       {{5, 3}},
       {1},
       {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    Fields fields = DefaultFields();
    for (const auto& [number, order] : c.orders)
      fields[static_cast<size_t>(number - 1)].order = order;
    for (int number : c.hidden) fields[static_cast<size_t>(number - 1)].display = false;
    EXPECT_EQ(FieldNumbers(ChooseViewerColumns(fields)), c.expected) << c.name;
  }
}

TEST(ViewerColumnsTest, ColumnsTakeTheFieldsTitleAndWidth) {
  Fields fields = DefaultFields();
  fields[0].title = u"Land"_s;
  fields[0].width = 7;
  fields[1].title = u"Year Struck"_s;
  fields[1].width = 30;
  const std::vector<ViewerColumn> columns = ChooseViewerColumns(fields);
  ASSERT_GE(columns.size(), 3u);
  EXPECT_EQ(columns[0], (ViewerColumn{1, u"Land"_s, 7}));
  EXPECT_EQ(columns[1], (ViewerColumn{2, u"Year Struck"_s, 30}));
  EXPECT_EQ(columns[2], (ViewerColumn{3, store::DefaultTitle(3), 15}));
}

}  // namespace
}  // namespace app
