#include "store/FieldText.h"

#include "store/FieldTable.h"
#include "store/Windows1252.h"

namespace store {

QString FieldText(const dbase::RecordView& record, int field, char type,
                  const NumberDisplay& numbers) {
  const int index = field - 1;
  switch (type) {
    case 'D': {
      // Day 0 stands for a blank date.
      const int32_t day = record.Date(index);
      return day == 0 ? QString() : CurrentDateDisplay().FormatJulianDay(day);
    }
    case 'C':
      return FromWindows1252(record.Text(index));
    default:
      // Whatever width the file gives a number, it shows with its field's decimals.
      if (record.TrimmedView(index).empty()) return {};
      if (const FieldInfo& info = FieldByNumber(field); info.kind == FieldKind::kMoney) {
        return numbers.Money(0, record.Number(index));
      } else {
        return numbers.Number(0, info.decimals, record.Number(index));
      }
  }
}

}  // namespace store
