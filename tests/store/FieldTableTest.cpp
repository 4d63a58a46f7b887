/*
 * Checks how four sort levels, given as field numbers of the collection table, become one index
 * expression. It also checks that every such expression builds an index the engine accepts on a
 * real collection table, and that field names map to numbers without regard to case. In the
 * expected strings, text fields are upper-cased and cut, money and whole numbers go through STR,
 * and the date goes through DTOS.
 */
#include <gtest/gtest.h>

#include <string>

#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"
#include "support/IndexCheck.h"
#include "support/TempDir.h"

namespace store {
namespace {

// One row of the table: a sentence printed when the row fails, four level numbers, and the
// expected expression, which is empty for natural order.
struct SortCase {
  const char* sentence;
  SortLevels levels;
  std::string expression;
};

// Each text piece gets 80 divided by the number of valid levels, with non-text levels counted too.
// {7,1,2,3} has four levels, so each text piece gets 80/4 = 20. Three levels give 80/3 = 26 after
// integer division.
const SortCase kSortCases[] = {
    {"no level set gives natural order", {0, 0, 0, 0}, ""},
    {"one text level takes all 80 characters", {1, 0, 0, 0}, "Upper(Left(Country,80))"},
    {"two text levels share 40 each", {1, 3, 0, 0}, "Upper(Left(Country,40))+Upper(Left(Year,40))"},
    {"three text levels get 26 each",
     {1, 9, 4, 0},
     "Upper(Left(Country,26))+Upper(Left(Topic,26))+Upper(Left(Condition,26))"},
    {"four text levels get 20 each",
     {1, 2, 3, 4},
     "Upper(Left(Country,20))+Upper(Left(FaceValue,20))+Upper(Left(Year,20))+"
     "Upper(Left(Condition,20))"},
    {"a 0 between set levels is skipped and not counted",
     {1, 0, 3, 0},
     "Upper(Left(Country,40))+Upper(Left(Year,40))"},
    {"money alone is STR with 12 and 2", {6, 0, 0, 0}, "STR(PurchasePr,12,2)"},
    {"money among four levels is the same STR piece",
     {7, 1, 2, 3},
     "STR(MarketValu,12,2)+Upper(Left(Country,20))+Upper(Left(FaceValue,20))+"
     "Upper(Left(Year,20))"},
    {"a whole number is STR with no decimals", {0, 13, 0, 0}, "STR(Quantity,12,0)"},
    {"the date is DTOS", {11, 0, 0, 0}, "DTOS(PurchDate)"},
    {"the widest text field is cut like any other",
     {12, 14, 0, 0},
     "Upper(Left(Miscellane,40))+Upper(Left(Comment,40))"},
    {"numbers outside 1..20 count as no level", {21, -1, 8, 0}, "STR(PremiumVal,12,2)"},
};

TEST(SortExpressionTest, BuildsTheKeyOfEachLevel) {
  for (const SortCase& c : kSortCases) {
    EXPECT_EQ(SortExpression(c.levels), c.expression) << c.sentence;
  }
}

// Every expression has to be one the engine takes as a key of at most 100 characters.
TEST(SortExpressionTest, EachExpressionIndexesACollectionTable) {
  testing_support::TempDir dir;
  const QString path = QString::fromStdString(dir.File("COINS.DBF"));
  dbase::Table::Create(NativePath(path), CollectionFieldDefs());
  for (const SortCase& c : kSortCases) {
    // An empty expression stands for natural order, so there is no index to build for it.
    if (c.expression.empty()) continue;
    // Every expression is applied to the same table in turn, and the index it leaves must check
    // out with no fault.
    EXPECT_NO_THROW(ApplySortOrder(path, c.expression)) << c.sentence;
    EXPECT_EQ(testing_support::CheckIndex(NativePath(path)).fault, "") << c.sentence;
  }
}

// A name must match a field name in full. "Description" runs past the field "Descriptio" and is
// not found, like the empty name; 0 means not found.
TEST(FieldTableTest, FindsFieldsByNameWithoutRegardToCase) {
  EXPECT_EQ(FieldNumberByName("COUNTRY"), 1);
  EXPECT_EQ(FieldNumberByName("userdef4"), 20);
  EXPECT_EQ(FieldNumberByName("Descriptio"), 10);
  EXPECT_EQ(FieldNumberByName("Description"), 0);
  EXPECT_EQ(FieldNumberByName(""), 0);
}

}  // namespace
}  // namespace store
