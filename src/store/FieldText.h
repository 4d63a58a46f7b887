// A coin record's field as the user reads it: the grid shows it this way, and Locate compares
// what the user sees.
#pragma once

#include <QString>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"

namespace store {

// Field `field` (1..20, also its place in the record) of `record`, stored with dBase type
// `type`: text as it is, dates in the program-wide date format, money and numbers by
// `numbers` with the decimals of their field (a blank number stays blank), no padding.
QString FieldText(const dbase::RecordView& record, int field, char type,
                  const NumberDisplay& numbers);

}  // namespace store
