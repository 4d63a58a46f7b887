/*
 * Implements the edit window's rules on plain values. The kept-width table and the
 * field-to-defaults table drive snapshots and saved defaults. Number texts are read through
 * ReadNumber and ReadWholeNumber and shown through NumberDisplay. Records are read from and
 * written to dbase::Table by field name. SetRecordFields writes the date, prices and quantity that
 * CheckForUpdate returns, and that check's refusal of unstorable text is what Bytes relies on.
 */
#include "edit/EditRules.h"

#include "edit/NumberText.h"
#include "store/Windows1252.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Indexed by field number less one. The two check boxes have width 0, so their texts are cut to
// nothing; the last four are the user-defined fields.
constexpr std::array<int, store::kFieldCount> kKeptWidths{
    20,   // Country
    20,   // FaceValue
    7,    // Year
    30,   // Condition
    3,    // MintMark
    20,   // PurchasePrice
    20,   // MarketValue
    20,   // PremiumValue
    20,   // Topic
    40,   // Description
    10,   // PurchDate
    110,  // Misc
    10,   // Quantity
    80,   // Comments
    0,    // Approx (a check box)
    0,    // Wanted (a check box)
    40,  40, 40, 40,
};

// The defaults' texts by field number, so that both directions walk one table.
std::array<QString*, store::kFieldCount> DefaultTexts(store::RecordDefaults& d) {
  // Null for fields 15 and 16, which the defaults hold as the bools approximate_year and wanted;
  // callers skip null entries.
  return {&d.country,
          &d.face_value,
          &d.year,
          &d.condition,
          &d.mint_mark,
          &d.purchase_price,
          &d.market_value,
          &d.premium_value,
          &d.topic,
          &d.description,
          &d.purchase_date,
          &d.miscellaneous,
          &d.quantity,
          &d.comments,
          nullptr,
          nullptr,
          &d.user_defined[0],
          &d.user_defined[1],
          &d.user_defined[2],
          &d.user_defined[3]};
}

bool IsCheckBox(int field) { return field == kApproxField || field == kWantedField; }

std::string Bytes(const QString& text) {
  // CheckForUpdate refused text the code page cannot hold before anything is written.
  return store::ToWindows1252(text).value_or(std::string());
}

}  // namespace

QString DateMask(QChar separator) {
  // With separator '/' this gives "99/99/9999;_". In a Qt input mask, 9 is a digit place, and the
  // character after ';' fills the blanks.
  return u"99"_s + separator + u"99"_s + separator + u"9999;_"_s;
}

bool IsBlankDate(QStringView text) {
  // Allows blanks, the usual date separators and the mask's '_', so an untouched mask counts as
  // blank with any separator; an empty text is blank too.
  for (const QChar c : text) {
    if (c != u' ' && c != u'/' && c != u'-' && c != u'.' && c != u'_') return false;
  }
  return true;
}

// field must lie in 1..kFieldCount.
int KeptWidth(int field) { return kKeptWidths[static_cast<size_t>(field - 1)]; }

EditValues Snapshot(const EditValues& values) {
  EditValues kept = values;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    // truncate leaves shorter texts as they are.
    kept.text(field).truncate(KeptWidth(field));
  }
  return kept;
}

bool ValuesChanged(const EditValues& current, const EditValues& snapshot) {
  // current is compared uncut, so a text longer than its kept width differs from its snapshot.
  if (current.approx != snapshot.approx || current.wanted != snapshot.wanted) return true;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (current.text(field) != snapshot.text(field)) return true;
  }
  return false;
}

EditValues ValuesFromDefaults(const store::RecordDefaults& defaults) {
  // DefaultTexts takes a non-const object, so it is given a copy, which is only read.
  store::RecordDefaults copy = defaults;
  const auto texts = DefaultTexts(copy);
  EditValues values;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (const QString* text = texts[static_cast<size_t>(field - 1)]) {
      // Each default is cut to its kept width, as Snapshot cuts the controls.
      values.text(field) = text->left(KeptWidth(field));
    }
  }
  values.approx = defaults.approximate_year;
  values.wanted = defaults.wanted;
  return values;
}

void StoreDefaults(const EditValues& values, store::RecordDefaults& defaults) {
  const auto texts = DefaultTexts(defaults);
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (QString* text = texts[static_cast<size_t>(field - 1)]) {
      *text = values.text(field).left(KeptWidth(field));
    }
  }
  // The load_with_add and load_with_clear flags are not touched.
  defaults.approximate_year = values.approx;
  defaults.wanted = values.wanted;
}

EditValues ClearedValues(ClearKind kind, const store::RecordDefaults& defaults) {
  // The saved defaults are used for kLoadDefaults, for kNewRecord with load_with_add, and for
  // kClear with load_with_clear.
  const bool use_defaults = kind == ClearKind::kLoadDefaults ||
                            (kind == ClearKind::kNewRecord && defaults.load_with_add) ||
                            (kind == ClearKind::kClear && defaults.load_with_clear);
  if (use_defaults) return ValuesFromDefaults(defaults);
  EditValues values;
  // Otherwise every text is empty and both boxes are clear, except Quantity "1" and the three
  // prices "0".
  values.text(kQuantityField) = u"1"_s;
  for (const int field : kPriceFields) values.text(field) = u"0"_s;
  return values;
}

Totals CalcTotals(const EditValues& values, const NumberFormats& formats) {
  // An unreadable quantity or price counts as 0, so the total shows zero money instead of failing.
  // For example, quantity 3 and price 2.50 give the money text for 7.5, then a blank.
  const qint64 quantity =
      ReadWholeNumber(values.text(kQuantityField), formats.numeric_format, formats.intl)
          .value_or(0);
  const store::NumberDisplay display = formats.Display();
  const auto total = [&](int field) {
    const double price =
        ReadNumber(values.text(field), formats.currency_format, formats.intl).value_or(0.0);
    return display.Money(1, static_cast<double>(quantity) * price) + u' ';
  };
  return {total(kPurchasePriceField), total(kMarketValueField), total(kPremiumValueField)};
}

std::optional<QString> TextOnLeaving(int field, const QString& text, const NumberFormats& formats) {
  // Blank or whitespace-only text gives nothing, so the field is left as it is.
  if (text.trimmed().isEmpty()) return std::nullopt;
  const store::NumberDisplay display = formats.Display();
  if (field == kQuantityField) {
    const std::optional<qint64> quantity =
        ReadWholeNumber(text, formats.numeric_format, formats.intl);
    if (!quantity) return std::nullopt;
    // The whole number is shown with no decimals in the numeric format.
    return display.Number(1, 0, static_cast<double>(*quantity));
  }
  const std::optional<double> price = ReadNumber(text, formats.currency_format, formats.intl);
  if (!price) return std::nullopt;
  return display.Money(1, *price);
}

std::variant<CheckedRecord, UpdateError> CheckForUpdate(
    const EditValues& values, const store::DateDisplay& dates, const NumberFormats& formats,
    const std::array<QString, store::kFieldCount>& titles, const QDate& today) {
  CheckedRecord checked;
  const QString date_text = values.text(kPurchDateField).trimmed();
  if (!IsBlankDate(date_text)) {
    const std::optional<QDate> date = dates.Parse(date_text, today);
    if (!date) {
      return UpdateError{kPurchDateField, u"Invalid acquired date specified.  Please correct."_s};
    }
    // Stored as a Julian day number; an empty date leaves 0.
    checked.purchase_date = static_cast<int32_t>(date->toJulianDay());
  }
  static const std::array<QString, 3> kPriceMessages{
      u"Invalid purchase price specified.  Please correct."_s,
      u"Invalid market value specified.  Please correct."_s,
      u"Invalid premium value specified.  Please correct."_s};
  // Prices are checked in kPriceFields order and stop at the first bad one, so kPriceMessages[i]
  // names that field.
  for (size_t i = 0; i < kPriceFields.size(); ++i) {
    const std::optional<double> price =
        ReadNumber(values.text(kPriceFields[i]), formats.currency_format, formats.intl);
    if (!price) return UpdateError{kPriceFields[i], kPriceMessages[i]};
    checked.prices[i] = *price;
  }
  const std::optional<qint64> quantity =
      ReadWholeNumber(values.text(kQuantityField), formats.numeric_format, formats.intl);
  if (!quantity) {
    return UpdateError{kQuantityField, u"Invalid quantity specified.  Please correct."_s};
  }
  checked.quantity = *quantity;
  // Reached only after the number checks pass, so a number error is reported first. The check-box
  // fields are skipped.
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (IsCheckBox(field)) continue;
    if (std::optional<QString> message = store::UnstorableTextMessage(
            values.text(field), titles[static_cast<size_t>(field - 1)])) {
      return UpdateError{field, *message};
    }
  }
  return checked;
}

LoadedRecord LoadRecord(const dbase::Table& table, const store::DateDisplay& dates,
                        const NumberFormats& formats) {
  LoadedRecord loaded;
  EditValues& values = loaded.values;
  const store::NumberDisplay display = formats.Display();
  for (const store::FieldInfo& info : store::kFieldTable) {
    // Columns are found by name, so the table's column order need not match kFieldTable.
    const int index = table.FieldIndex(info.name);
    QString& text = values.text(info.number);
    switch (info.kind) {
      case store::FieldKind::kDate: {
        const int32_t jdn = table.GetDate(index);
        // As the date's mask holds it: padded, the year in full.
        text = jdn == 0 ? QString() : dates.FormatPadded(QDate::fromJulianDay(jdn));
        break;
      }
      case store::FieldKind::kMoney:
        text = table.IsBlank(index) ? QString() : display.Money(1, table.GetNumber(index));
        break;
      case store::FieldKind::kWholeNumber:
        if (!table.IsBlank(index)) {
          // saved_quantity keeps the plain integer text, while the control gets it formatted for
          // display.
          loaded.saved_quantity = QString::number(table.GetInteger(index));
          text = display.Number(1, 0, static_cast<double>(table.GetInteger(index)));
        }
        break;
      case store::FieldKind::kText:
        text = store::FromWindows1252(table.GetText(index));
        break;
    }
  }
  // Approx and Wanted are stored as the texts "Yes" or "No"; any other text reads as unchecked.
  // Their control texts are then emptied.
  values.approx = values.text(kApproxField) == u"Yes"_s;
  values.wanted = values.text(kWantedField) == u"Yes"_s;
  values.text(kApproxField).clear();
  values.text(kWantedField).clear();
  // A wanted record shows quantity 0; saved_quantity keeps the stored value.
  if (values.wanted) values.text(kQuantityField) = u"0"_s;
  return loaded;
}

void SetRecordFields(dbase::Table& table, const EditValues& values, const CheckedRecord& checked) {
  const auto set_text = [&](int field) {
    // Texts are trimmed before conversion, and Bytes turns text the code page cannot hold into an
    // empty string.
    table.SetText(table.FieldIndex(store::FieldByNumber(field).name),
                  Bytes(values.text(field).trimmed()));
  };
  const auto index = [&](int field) { return table.FieldIndex(store::FieldByNumber(field).name); };
  // Country, FaceValue, Year, Condition, MintMark, Topic, Descriptio, Miscellane, Comment and
  // the four user fields.
  for (const int field : {1, 2, 3, 4, 5, 9, 10, 12, 14, 17, 18, 19, 20}) set_text(field);
  // A date of 0 from CheckForUpdate writes a blank field rather than a date.
  if (checked.purchase_date == 0) {
    table.SetBlank(index(kPurchDateField));
  } else {
    table.SetDate(index(kPurchDateField), checked.purchase_date);
  }
  for (size_t i = 0; i < kPriceFields.size(); ++i) {
    table.SetNumber(index(kPriceFields[i]), checked.prices[i]);
  }
  table.SetInteger(index(kQuantityField), checked.quantity);
  // Written as the "Yes" or "No" texts that LoadRecord reads back.
  table.SetText(index(kWantedField), values.wanted ? "Yes" : "No");
  table.SetText(index(kApproxField), values.approx ? "Yes" : "No");
}

}  // namespace edit
