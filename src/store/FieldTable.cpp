/*
 * Looks up fields in kFieldTable and turns that table into the columns of a new collection and the
 * key expression of a sort. FieldByNumber indexes by number - 1, relying on the rows standing in
 * number order, while the name lookup scans the rows in turn. The column list follows the table's
 * order, and the key follows the order of the sort levels.
 */
#include "store/FieldTable.h"

#include <algorithm>
#include <cassert>
#include <cctype>

namespace store {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Because both ranges are given, names of different lengths compare unequal; the unsigned char
  // cast keeps toupper away from negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsFieldNumber(int number) { return number >= 1 && number <= kFieldCount; }

}  // namespace

const FieldInfo& FieldByNumber(int number) {
  // The caller must pass 1..20, which is checked only by this assert.
  assert(IsFieldNumber(number));
  return kFieldTable[static_cast<size_t>(number - 1)];
}

int FieldNumberByName(std::string_view name) {
  for (const FieldInfo& field : kFieldTable) {
    if (EqualNoCase(field.name, name)) return field.number;
  }
  // 0 is the field table's number for no field.
  return 0;
}

QString FieldName(int number) { return Latin1(FieldByNumber(number).name); }
QString DefaultTitle(int number) { return Latin1(FieldByNumber(number).default_title); }

std::vector<dbase::FieldDef> CollectionFieldDefs() {
  std::vector<dbase::FieldDef> defs;
  defs.reserve(kFieldTable.size());
  for (const FieldInfo& field : kFieldTable) {
    std::string name(field.name);
    switch (field.kind) {
      case FieldKind::kText:
        defs.push_back(
            dbase::MakeFieldDef(std::move(name), dbase::FieldKind::kCharacter, field.width));
        break;
      case FieldKind::kWholeNumber:
        defs.push_back(dbase::MakeFieldDef(std::move(name), dbase::FieldKind::kInteger));
        break;
      case FieldKind::kMoney:
        defs.push_back(dbase::MakeFieldDef(std::move(name), dbase::FieldKind::kFloat));
        break;
      case FieldKind::kDate:
        defs.push_back(dbase::MakeFieldDef(std::move(name), dbase::FieldKind::kDate));
        break;
    }
  }
  return defs;
}

std::string SortExpression(const SortLevels& levels) {
  // Every set level counts, whatever its kind, so with three levels set each text level gets 80 /
  // 3 = 26 characters.
  const auto set = static_cast<int>(std::count_if(levels.begin(), levels.end(), IsFieldNumber));
  if (set == 0) return {};
  // dBase keys hold at most 100 characters; 80 leaves room and divides evenly for 1, 2 and 4
  // levels.
  const std::string width = std::to_string(80 / set);
  std::string expression;
  for (int number : levels) {
    if (!IsFieldNumber(number)) continue;
    const FieldInfo& field = FieldByNumber(number);
    const std::string name(field.name);
    switch (field.kind) {
      case FieldKind::kText:
        // Upper makes text keys ignore letter case, and Left gives every text piece the same fixed
        // width.
        expression += "Upper(Left(" + name + "," + width + "))+";
        break;
      case FieldKind::kWholeNumber:
        expression += "STR(" + name + ",12,0)+";
        break;
      case FieldKind::kMoney:
        expression += "STR(" + name + ",12,2)+";
        break;
      case FieldKind::kDate:
        expression += "DTOS(" + name + ")+";
        break;
    }
  }
  // At least one level is set here, so there is a "+" to drop: levels {1, 11, 0, 0} give
  // "Upper(Left(Country,40))+DTOS(PurchDate)".
  expression.pop_back();  // the last "+"
  return expression;
}

}  // namespace store
