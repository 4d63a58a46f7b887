// The rules of the record edit window, kept apart from its widgets: what its controls hold
// (EditValues), the snapshot that tells whether anything changed, clearing with or without the
// saved defaults, the totals, the checks an update runs before anything is written, and
// reading and writing the record.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <variant>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "store/Settings.h"

namespace edit {

// Field numbers the window treats apart.
inline constexpr int kCountryField = 1;
inline constexpr int kConditionField = 4;
inline constexpr int kPurchasePriceField = 6;
inline constexpr int kMarketValueField = 7;
inline constexpr int kPremiumValueField = 8;
inline constexpr int kTopicField = 9;
inline constexpr int kPurchDateField = 11;
inline constexpr int kQuantityField = 13;
inline constexpr int kApproxField = 15;
inline constexpr int kWantedField = 16;
inline constexpr std::array<int, 3> kPriceFields{kPurchasePriceField, kMarketValueField,
                                                 kPremiumValueField};

// The texts of the window's controls by field number, and its two check boxes.
struct EditValues {
  std::array<QString, store::kFieldCount> texts;  // the entries of 15 and 16 stay empty
  bool approx = false;
  bool wanted = false;

  QString& text(int field) { return texts[static_cast<size_t>(field - 1)]; }
  const QString& text(int field) const { return texts[static_cast<size_t>(field - 1)]; }
  bool operator==(const EditValues&) const = default;
};

// How many characters of a field's text the snapshot and the saved defaults keep.
int KeptWidth(int field);

// The values cut to their kept widths: what SaveValues keeps.
EditValues Snapshot(const EditValues& values);
// True when a text differs from its kept copy (case counts) or a box from its kept state.
bool ValuesChanged(const EditValues& current, const EditValues& snapshot);

// The saved defaults as control values, and the other way (cut to the kept widths; the two
// "load defaults with" flags are left as they are).
EditValues ValuesFromDefaults(const store::RecordDefaults& defaults);
void StoreDefaults(const EditValues& values, store::RecordDefaults& defaults);

enum class ClearKind { kNewRecord = 1, kClear = 2, kLoadDefaults = 3 };
// The values a clear leaves: the saved defaults when the kind asks for them (new record with
// "load with add", Clear with "load with clear", and always for kLoadDefaults), otherwise
// everything empty but Quantity "1" and the prices "0".
EditValues ClearedValues(ClearKind kind, const store::RecordDefaults& defaults);

// The number and money settings the window reads and shows numbers by.
struct NumberFormats {
  int currency_format = 1;
  int numeric_format = 1;
  store::IntlValues intl;
  store::NumberDisplay Display() const { return {numeric_format, currency_format, intl}; }
};

// What the total labels show: quantity times each price in money, then one blank.
struct Totals {
  QString purchase_price, market_value, premium_value;
  bool operator==(const Totals&) const = default;
};
// Texts that do not read as numbers count as 0 here; the update reports them.
Totals CalcTotals(const EditValues& values, const NumberFormats& formats);

// A number field's text rewritten when the focus leaves it: money for the prices, a whole
// number for Quantity. Nothing for an empty text and for a text that does not read as a
// number, which stays as typed so that the update can point at it.
std::optional<QString> TextOnLeaving(int field, const QString& text, const NumberFormats& formats);

// The input mask of the purchase date: two digits, two digits and four, parted by the date
// separator, blanks shown as "_". Dates shown without leading zeros or with two-digit years
// still fit it.
QString DateMask(QChar separator);
// Whether a date text holds nothing but separators and blanks (an empty mask).
bool IsBlankDate(QStringView text);

// The values an update writes besides the texts, once every check passed.
struct CheckedRecord {
  int32_t purchase_date = 0;       // Julian day, 0 for an empty date
  std::array<double, 3> prices{};  // in the order of kPriceFields
  qint64 quantity = 0;
};
// The first check that failed: the field to give the focus to and the message.
struct UpdateError {
  int field;
  QString message;
  bool operator==(const UpdateError&) const = default;
};
// The checks of an update, in order: the date, the three prices, the quantity, and then text
// the table's code page cannot hold (titled by `titles`, by field number).
std::variant<CheckedRecord, UpdateError> CheckForUpdate(
    const EditValues& values, const store::DateDisplay& dates, const NumberFormats& formats,
    const std::array<QString, store::kFieldCount>& titles, const QDate& today);

// The current record of `table` as the controls show it, and the quantity text as read
// (what unchecking Wanted brings back).
struct LoadedRecord {
  EditValues values;
  QString saved_quantity;
};
LoadedRecord LoadRecord(const dbase::Table& table, const store::DateDisplay& dates,
                        const NumberFormats& formats);

// Sets every field of the record being inserted or edited from the checked values, in the
// usual order, texts trimmed. Throws dbase::DatabaseError as the table does.
void SetRecordFields(dbase::Table& table, const EditValues& values, const CheckedRecord& checked);

}  // namespace edit
