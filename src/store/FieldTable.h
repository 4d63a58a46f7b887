// The field table: the twenty fields of a coin record, in the order they stand in the .DBF.
// The whole program addresses a field by its number here (1..20; 0 means no field) or
// by its dBase name; users see the titles from the settings, which default to the ones here.
#pragma once

#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/FieldCodec.h"

namespace store {

// Decides the column type at creation and the field's piece of the sort expression.
enum class FieldKind { kText = 1, kWholeNumber = 2, kMoney = 3, kDate = 4 };

struct FieldInfo {
  int number;             // 1-based position in the record
  std::string_view name;  // dBase name, matched without regard to case
  char type;              // 'C', 'N' or 'D', as searches and reports test it
  int width;              // input limit; output width of numbers and dates
  int decimals;
  FieldKind kind;
  bool pick_list;                  // the search window offers a list of values
  std::string_view default_title;  // shown when the settings name no title
};

inline constexpr int kFieldCount = 20;

inline constexpr std::array<FieldInfo, kFieldCount> kFieldTable{{
    {1, "Country", 'C', 20, 0, FieldKind::kText, true, "Country"},
    {2, "FaceValue", 'C', 20, 0, FieldKind::kText, false, "Face Value"},
    {3, "Year", 'C', 7, 0, FieldKind::kText, false, "Year"},
    {4, "Condition", 'C', 30, 0, FieldKind::kText, true, "Condition"},
    {5, "MintMark", 'C', 3, 0, FieldKind::kText, false, "Mint Mark"},
    {6, "PurchasePr", 'N', 12, 2, FieldKind::kMoney, false, "Purchase Price"},
    {7, "MarketValu", 'N', 12, 2, FieldKind::kMoney, false, "Market Value"},
    {8, "PremiumVal", 'N', 12, 2, FieldKind::kMoney, false, "Premium Value"},
    {9, "Topic", 'C', 20, 0, FieldKind::kText, true, "Topic"},
    {10, "Descriptio", 'C', 40, 0, FieldKind::kText, false, "Description"},
    {11, "PurchDate", 'D', 10, 0, FieldKind::kDate, false, "Purch Date"},
    {12, "Miscellane", 'C', 110, 0, FieldKind::kText, false, "Miscellaneous"},
    {13, "Quantity", 'N', 5, 0, FieldKind::kWholeNumber, false, "Quantity"},
    {14, "Comment", 'C', 80, 0, FieldKind::kText, false, "Comment"},
    {15, "YearApprox", 'C', 5, 0, FieldKind::kText, true, "Approx Year"},
    {16, "Wanted", 'C', 3, 0, FieldKind::kText, true, "Wanted"},
    {17, "UserDef1", 'C', 40, 0, FieldKind::kText, false, "User Defined 1"},
    {18, "UserDef2", 'C', 40, 0, FieldKind::kText, false, "User Defined 2"},
    {19, "UserDef3", 'C', 40, 0, FieldKind::kText, false, "User Defined 3"},
    {20, "UserDef4", 'C', 40, 0, FieldKind::kText, false, "User Defined 4"},
}};

// The row of field `number` (1..20).
const FieldInfo& FieldByNumber(int number);
// The number of the field named `name` without regard to case, or 0.
int FieldNumberByName(std::string_view name);
QString FieldName(int number);
QString DefaultTitle(int number);

// The columns of a new collection table, in field-table order: text as character fields of
// their width, whole numbers as integers, money as floating point, the date as a date.
std::vector<dbase::FieldDef> CollectionFieldDefs();

// The sort levels (primary first): field numbers 1..20, 0 for none.
using SortLevels = std::array<int, 4>;

// The key expression of the tag NewIndex for `levels`, empty when no level is set (natural
// order). The 80 key characters are shared out evenly among the text levels that are set;
// numbers and dates take their own fixed form. A number outside 1..20 counts as no level.
std::string SortExpression(const SortLevels& levels);

}  // namespace store
