// Reading the numbers a collector types into the edit window: the thousands and decimal
// marks of the chosen format are taken out before the text is converted, so "1,234.50" under
// the U.S. format and "1.234,50" under a system setting with those marks both read 1234.5.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "store/DisplayFormats.h"

namespace edit {

// `format_setting` is the Currency Format or Numeric Format value: 1 U.S. (every comma
// dropped), anything else the system setting (every thousands mark dropped, then the first
// decimal mark made a point). Blanks at both ends go first.
QString NormalizeNumberText(QStringView text, int format_setting, const store::IntlValues& intl);

// The whole normalised text as a number; an empty text is 0; nothing when any of it does
// not convert.
std::optional<double> ReadNumber(QStringView text, int format_setting,
                                 const store::IntlValues& intl);
std::optional<qint64> ReadWholeNumber(QStringView text, int format_setting,
                                      const store::IntlValues& intl);

}  // namespace edit
