/*
 * Turns typed number text into a plain form that Qt's locale-independent conversion reads, then
 * converts it. The comma or the locale's thousands mark is removed, and a locale's decimal mark
 * becomes a point.
 */
#include "edit/NumberText.h"

#include <cmath>

namespace edit {

QString NormalizeNumberText(QStringView text, int format_setting, const store::IntlValues& intl) {
  QString result = text.trimmed().toString();
  if (format_setting == 1) {
    result.remove(u',');
    return result;
  }
  result.remove(intl.thousand);
  const qsizetype decimal = result.indexOf(intl.decimal);
  // Only the first decimal mark is changed; "1,2,3" under a comma decimal becomes "1.2,3", which
  // then fails to convert.
  if (decimal >= 0) result[decimal] = u'.';
  return result;
}

std::optional<double> ReadNumber(QStringView text, int format_setting,
                                 const store::IntlValues& intl) {
  const QString plain = NormalizeNumberText(text, format_setting, intl);
  // Blank input counts as zero rather than as an error.
  if (plain.isEmpty()) return 0.0;
  bool ok = false;
  const double value = plain.toDouble(&ok);
  // Also rejects the infinities and NaN that the conversion can yield.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<qint64> ReadWholeNumber(QStringView text, int format_setting,
                                      const store::IntlValues& intl) {
  const QString plain = NormalizeNumberText(text, format_setting, intl);
  if (plain.isEmpty()) return 0;
  bool ok = false;
  const qint64 value = plain.toLongLong(&ok);
  // Fails on a decimal point ("12.5") and on values beyond qint64.
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace edit
