#include "app/CollectionModel.h"

#include <QDate>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dbase/DatabaseError.h"
#include "dbase/FieldCodec.h"
#include "edit/EditRules.h"
#include "edit/NumberText.h"
#include "store/CollectionTable.h"
#include "store/DisplayFormats.h"
#include "store/FieldText.h"
#include "store/Windows1252.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultColumnWidth = 15;

// Approx Year and Wanted hold "Yes" or "No" and show as check boxes.
bool IsCheckField(int field) { return field == edit::kApproxField || field == edit::kWantedField; }

bool IsYes(const QString& cell) {
  return cell.trimmed().compare(u"Yes"_s, Qt::CaseInsensitive) == 0;
}

// What the text of a cell editor puts into its field, once it is known to be storable.
struct FieldWrite {
  enum class Kind { kBlank, kDate, kNumber, kText };
  Kind kind = Kind::kBlank;
  int32_t date = 0;  // Julian day
  double number = 0;
  std::string bytes = {};
};

QString Invalid(const QString& title, const QString& fault) {
  return u"Invalid "_s + title + u" specified: "_s + fault + u".  Please correct."_s;
}

QString Quoted(const QString& text) { return u"\""_s + text.trimmed() + u"\""_s; }

// The text typed into the cell of field `info` (stored as `def` in this table, whose width may
// differ from the usual one in a table made elsewhere), read the way the cell shows it: dates
// in the program-wide date format, money and numbers by the Currency and Numeric Format
// settings. Text that does not convert gives the message to show instead.
std::variant<FieldWrite, QString> ReadCellText(const store::FieldInfo& info,
                                               const dbase::FieldDef& def, const QString& title,
                                               const QString& text,
                                               const store::NumberDisplay& numbers) {
  using Kind = FieldWrite::Kind;
  switch (info.kind) {
    case store::FieldKind::kDate: {
      if (edit::IsBlankDate(text)) return FieldWrite{};
      const store::DateDisplay& dates = store::CurrentDateDisplay();
      const std::optional<QDate> date = dates.Parse(text);
      if (!date) {
        const store::DateFormat* format = store::DateFormatByValue(dates.value());
        const QString form =
            format != nullptr ? QString::fromUtf16(format->caption) : dates.Pattern();
        return Invalid(title, Quoted(text) + u" is not a date of the form "_s + form);
      }
      return FieldWrite{.kind = Kind::kDate, .date = static_cast<int32_t>(date->toJulianDay())};
    }
    case store::FieldKind::kMoney:
    case store::FieldKind::kWholeNumber: {
      // A blank number stays blank, as the cell shows it.
      if (text.trimmed().isEmpty()) return FieldWrite{};
      std::optional<double> value;
      if (info.kind == store::FieldKind::kMoney) {
        value = edit::ReadNumber(text, numbers.currency_format(), numbers.intl());
        if (!value) return Invalid(title, Quoted(text) + u" is not an amount"_s);
      } else {
        const std::optional<qint64> whole =
            edit::ReadWholeNumber(text, numbers.numeric_format(), numbers.intl());
        if (!whole) return Invalid(title, Quoted(text) + u" is not a whole number"_s);
        value = static_cast<double>(*whole);
      }
      // The engine's own rule for what its field holds: too many whole digits are refused
      // here rather than by the write, which would name the file.
      if (!dbase::FormatNumber(*value, def.width, def.decimals)) {
        return Invalid(title, Quoted(text) + u" is too large for the field"_s);
      }
      return FieldWrite{.kind = Kind::kNumber, .number = *value};
    }
    case store::FieldKind::kText:
      break;
  }
  if (std::optional<QString> message = store::UnstorableTextMessage(text, title)) return *message;
  return FieldWrite{.kind = Kind::kText,
                    .bytes = store::ToWindows1252(text).value_or(std::string())};
}

void WriteField(const FieldWrite& write, int field, dbase::Table& table) {
  switch (write.kind) {
    case FieldWrite::Kind::kBlank:
      table.SetBlank(field);
      break;
    case FieldWrite::Kind::kDate:
      table.SetDate(field, write.date);
      break;
    case FieldWrite::Kind::kNumber:
      table.SetNumber(field, write.number);
      break;
    case FieldWrite::Kind::kText:
      table.SetText(field, write.bytes);
      break;
  }
}

// What went wrong, without the file the engine names: the user knows which collection is
// open, and the full path only crowds out the point. Nor is the field's dBase name of any use
// to the user.
QString FaultWithoutFile(const dbase::DatabaseError& error, const dbase::Table& table) {
  std::string_view fault = error.what();
  const std::string_view path = table.path();
  // The table and its index share the folder; the engine names either.
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && fault.starts_with(path.substr(0, slash + 1))) {
    const size_t colon = fault.find(": ", slash + 1);
    if (colon != std::string_view::npos) fault.remove_prefix(colon + 2);
  }
  if (fault.starts_with("field ")) {
    const size_t colon = fault.find(": ");
    if (colon != std::string_view::npos) fault.remove_prefix(colon + 2);
  }
  return QString::fromUtf8(fault.data(), static_cast<qsizetype>(fault.size()));
}

QString NotStored(const QString& title, const QString& fault) {
  return u"The change to "_s + title + u" was not stored: "_s + fault + u"."_s;
}

}  // namespace

std::vector<ViewerColumn> DefaultViewerColumns() {
  std::vector<ViewerColumn> columns;
  columns.reserve(store::kFieldTable.size());
  for (const store::FieldInfo& field : store::kFieldTable) {
    columns.push_back({field.number, store::DefaultTitle(field.number), kDefaultColumnWidth});
  }
  return columns;
}


CollectionModel::CollectionModel(QObject* parent)
    : QAbstractTableModel(parent), cache_(kCacheRows) {
  notice_.setSingleShot(true);
  notice_.setInterval(0);
  connect(&notice_, &QTimer::timeout, this, &CollectionModel::TableChanged);
}

CollectionModel::~CollectionModel() { Detach(); }

void CollectionModel::Attach(dbase::Table* table) {
  Detach();
  if (table == nullptr) return;
  reader_ = dbase::DbfFile::Open(dbase::Env::Default(), table->path(), false);
  table_ = table;
  observer_ = table_->AddObserver([this] {
    if (!notice_.isActive()) notice_.start();
  });
  Reload();
}

void CollectionModel::Detach() {
  if (table_ == nullptr) return;
  beginResetModel();
  table_->RemoveObserver(observer_);
  table_ = nullptr;
  observer_ = 0;
  reader_.reset();
  rows_.clear();
  rows_.shrink_to_fit();
  current_row_ = -1;
  ForgetRows();
  notice_.stop();
  endResetModel();
}

void CollectionModel::SetColumns(std::vector<ViewerColumn> columns) {
  // The viewer settings are applied again on every reopen, mostly unchanged; a reset would
  // make the views lay out every row again for nothing.
  if (columns == columns_) return;
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

void CollectionModel::Reload() {
  beginResetModel();
  // Let go of the old rows before fetching the new ones, so the two never take room at once.
  std::vector<uint32_t>().swap(rows_);
  current_row_ = -1;
  ForgetRows();
  read_failed_ = false;
  try {
    if (table_ != nullptr) {
      // Records added since the handle was opened lie beyond the count it knows.
      reader_->RefreshCount();
      // Without a filter the table keeps its count of records in view (it reads no record
      // for it): room for exactly those, rather than doubling past them as they arrive.
      if (!table_->filtered()) rows_.reserve(table_->RecordCount());
      table_->ForEachInView([this](uint32_t recno) {
        rows_.push_back(recno);
        return true;
      });
      // A search may keep a small part of the collection: hold no more room than it needs.
      if (rows_.capacity() - rows_.size() > rows_.size() / 16) rows_.shrink_to_fit();
    }
  } catch (...) {
    std::vector<uint32_t>().swap(rows_);
    endResetModel();
    throw;
  }
  endResetModel();
}

uint32_t CollectionModel::RecnoAt(int row) const {
  if (row < 0 || row >= rows()) return 0;
  return rows_[static_cast<size_t>(row)];
}

int CollectionModel::RowOf(uint32_t recno, int hint) const {
  if (recno == 0) return -1;
  for (int near = hint - 1; near <= hint + 1; ++near) {
    if (RecnoAt(near) == recno) return near;
  }
  const auto found = std::find(rows_.begin(), rows_.end(), recno);
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

size_t CollectionModel::HeldBytes() const {
  size_t bytes = rows_.capacity() * sizeof(uint32_t) +
                 cache_.capacity() * sizeof(std::unique_ptr<CachedRow>) + record_.capacity();
  for (const std::unique_ptr<CachedRow>& row : cache_) {
    if (!row) continue;
    bytes += sizeof(CachedRow);
    for (const QString& cell : row->cells) {
      if (!cell.isNull()) bytes += static_cast<size_t>(cell.capacity() + 1) * sizeof(QChar);
    }
  }
  return bytes;
}

void CollectionModel::SetCurrentRow(int row) {
  if (row == current_row_) return;
  const int before = current_row_;
  current_row_ = row;
  if (before >= 0 && before < rows()) emit headerDataChanged(Qt::Vertical, before, before);
  if (row >= 0 && row < rows()) emit headerDataChanged(Qt::Vertical, row, row);
}

int CollectionModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows();
}

int CollectionModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CollectionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columnCount()) return {};
  const int field = columns_[static_cast<size_t>(index.column())].field;
  if (field < 1 || field > store::kFieldCount) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:  // editors start from what the cell shows
    case Qt::CheckStateRole: {
      const bool check = IsCheckField(field);
      // A check field shows its box alone: "Yes" or "No" beside it would only crowd the cell.
      if (role == Qt::CheckStateRole ? !check : check && role == Qt::DisplayRole) return {};
      const CachedRow* row = Row(index.row());
      if (row == nullptr) return {};
      const QString& cell = row->cells[static_cast<size_t>(field - 1)];
      if (role != Qt::CheckStateRole) return cell;
      return static_cast<int>(IsYes(cell) ? Qt::Checked : Qt::Unchecked);
    }
    case Qt::TextAlignmentRole: {
      const bool number = store::FieldByNumber(field).type == 'N';
      return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return {};
  }
}

QVariant CollectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return columns_[static_cast<size_t>(section)].title;
  }
  // The row indicator: a pointer at the current record, nothing elsewhere.
  return section == current_row_ ? u"\u25B6"_s : QString();
}

Qt::ItemFlags CollectionModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(index);
  if (!editable_ || !index.isValid() || index.column() >= columnCount() || table_ == nullptr) {
    return result;
  }
  // A check box is changed by a click or Space, never typed in.
  if (IsCheckField(columns_[static_cast<size_t>(index.column())].field)) {
    return result | Qt::ItemIsUserCheckable;
  }
  return result | Qt::ItemIsEditable;
}

bool CollectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!editable_ || table_ == nullptr || !index.isValid() || index.column() >= columnCount()) {
    return false;
  }
  const ViewerColumn& column = columns_[static_cast<size_t>(index.column())];
  const int field = column.field;
  const uint32_t recno = RecnoAt(index.row());
  if (field < 1 || field > store::kFieldCount || recno == 0) return false;
  QString text;
  if (role == Qt::CheckStateRole && IsCheckField(field)) {
    text = value.toInt() == Qt::Checked ? u"Yes"_s : u"No"_s;
  } else if (role == Qt::EditRole) {
    text = value.toString();
    // An editor left as it opened writes nothing: what the cell shows may hold less than the
    // record (a two-digit year, money with fewer decimals), and reading it back would change
    // the record the user did not touch.
    if (text == data(index, Qt::EditRole).toString()) return true;
  } else {
    return false;
  }
  const store::FieldInfo& info = store::FieldByNumber(field);
  try {
    const int field_index = table_->FieldIndex(info.name);
    const std::variant<FieldWrite, QString> write =
        ReadCellText(info, table_->field(field_index), column.title, text, number_display_);
    if (const QString* refusal = std::get_if<QString>(&write)) {
      emit EditRefused(*refusal);
      return false;
    }
    if (table_->recno() != recno && !table_->GotoBookmark(recno)) {
      Reload();
      emit EditRefused(NotStored(column.title, u"the record is no longer in view"_s));
      return false;
    }
    table_->Edit();
    try {
      WriteField(std::get<FieldWrite>(write), field_index, *table_);
      table_->Post();
    } catch (...) {
      table_->Cancel();
      throw;
    }
  } catch (const dbase::DatabaseError& error) {
    emit EditRefused(NotStored(column.title, FaultWithoutFile(error, *table_)));
    return false;
  }
  // The row is read again from the file: it shows what the table now holds.
  if (std::unique_ptr<CachedRow>& slot = cache_[static_cast<size_t>(index.row()) % kCacheRows]) {
    slot->recno = 0;
  }
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  return true;
}

const CollectionModel::CachedRow* CollectionModel::Row(int row) const {
  const uint32_t recno = RecnoAt(row);
  if (recno == 0 || !reader_) return nullptr;
  std::unique_ptr<CachedRow>& slot = cache_[static_cast<size_t>(row) % kCacheRows];
  if (slot && slot->recno == recno) return slot.get();
  if (!slot) slot = std::make_unique<CachedRow>();
  try {
    ReadRow(recno, slot.get());
  } catch (const dbase::DatabaseError& error) {
    slot->recno = 0;
    if (!read_failed_) {
      read_failed_ = true;
      // Emitted inside a paint: receivers take it queued and answer once the paint is over.
      emit const_cast<CollectionModel*>(this)->ReadFailed(store::ErrorText(error));
    }
    return nullptr;
  }
  return slot.get();
}

void CollectionModel::ReadRow(uint32_t recno, CachedRow* row) const {
  if (recno > reader_->record_count()) reader_->RefreshCount();
  record_.resize(static_cast<size_t>(reader_->record_length()));
  reader_->ReadRecords(recno, 1, record_.data());
  const std::vector<dbase::FieldDef>& fields = reader_->fields();
  const dbase::RecordView view(fields, record_.data());
  const int count = std::min<int>(store::kFieldCount, static_cast<int>(fields.size()));
  row->recno = 0;
  for (int i = 0; i < count; ++i) {
    // The grid aligns numbers, so no padding here.
    row->cells[static_cast<size_t>(i)] =
        store::FieldText(view, i + 1, fields[static_cast<size_t>(i)].type, number_display_);
  }
  row->recno = recno;
}

void CollectionModel::ForgetRows() const {
  for (const std::unique_ptr<CachedRow>& row : cache_) {
    if (row) row->recno = 0;
  }
}

}  // namespace app
