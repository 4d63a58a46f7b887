// The viewer's data: the records in view of the collection table, in its current order, as
// rows of a Qt table model.
//
// The model never holds the collection itself. It keeps the record numbers in view order
// (4 bytes a record, refetched by Reload) and reads a record from the .DBF only when one of
// its cells is asked for, keeping the last few hundred rows read. Reading goes through a
// read-only handle of its own on the table file, so painting neither moves the table's cursor
// nor disturbs an edit in progress.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"

namespace app {

struct ViewerColumn {
  int field;      // field number 1..20
  QString title;  // what the column heading says
  int width;      // in characters
  bool operator==(const ViewerColumn&) const = default;
};

// Every field in field-table order under its default title and width.
std::vector<ViewerColumn> DefaultViewerColumns();

class CollectionModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CollectionModel(QObject* parent = nullptr);
  ~CollectionModel() override;

  // Binds the model to an open table (it listens to its changes) and fetches its rows.
  // Throws dbase::DatabaseError when the table file cannot be read.
  void Attach(dbase::Table* table);
  // Lets go of the table before it closes; the model is then empty.
  void Detach();
  dbase::Table* table() const { return table_; }

  // Columns equal to the current ones change nothing (the rows and the cursor's row stay).
  void SetColumns(std::vector<ViewerColumn> columns);
  const std::vector<ViewerColumn>& columns() const { return columns_; }

  // How money and numbers read; rows already read keep their text until the next Reload.
  void SetNumberDisplay(const store::NumberDisplay& display) { number_display_ = display; }

  // Fetches the record numbers in view again and forgets the rows read.
  void Reload();
  // Record number shown in `row`; 0 outside the rows.
  uint32_t RecnoAt(int row) const;
  // Row showing record `recno`, -1 when it is not in view. `hint` is the row to look at
  // first (the cursor mostly moves by one).
  int RowOf(uint32_t recno, int hint = -1) const;
  // Rows fetched; the table's own count of records in view once it has settled.
  int rows() const { return static_cast<int>(rows_.size()); }
  // Bytes the model holds for its rows and the rows read (what its containers have room
  // for, text included), for measuring.
  size_t HeldBytes() const;

  // The row the table's cursor is on, marked in the row heading; -1 for none.
  void SetCurrentRow(int row);
  int current_row() const { return current_row_; }

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // An edit in the grid: the text is read as the cell shows it (dates in the program-wide
  // format, numbers and money by their format settings) and the record goes through Edit, the
  // field's setter and Post of the table. The check boxes of Approx Year and Wanted take
  // Qt::CheckStateRole and store "Yes" or "No". A text equal to the cell's changes nothing.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Whether cells may be typed in (the Field Editing grid option).
  void SetEditable(bool editable) { editable_ = editable; }
  bool editable() const { return editable_; }

 signals:
  // The table told its views of a change (of data or of position), collected over one turn
  // of the event loop so that a run of changes is answered once.
  void TableChanged();
  // A record could not be read; reported once until the next Reload.
  void ReadFailed(const QString& text);
  // An edit in the grid was not stored; the text names the field by its title and says why.
  void EditRefused(const QString& text);

 private:
  struct CachedRow {
    uint32_t recno = 0;
    std::array<QString, store::kFieldCount> cells;
  };
  static constexpr size_t kCacheRows = 256;

  // The cells of `row`, read when they are not at hand; null outside the rows or when the
  // record cannot be read.
  const CachedRow* Row(int row) const;
  void ReadRow(uint32_t recno, CachedRow* row) const;
  void ForgetRows() const;

  // Bound while a table is open.
  dbase::Table* table_ = nullptr;
  int observer_ = 0;
  std::unique_ptr<dbase::DbfFile> reader_;

  std::vector<ViewerColumn> columns_;
  store::NumberDisplay number_display_{1, 1, store::IntlValues{}};
  std::vector<uint32_t> rows_;
  int current_row_ = -1;
  bool editable_ = false;

  // Recently read rows, by row number modulo the size: the rows of a page, being
  // consecutive, never share a slot whatever order the records are in, and looking one up
  // costs nothing. A slot holds the record it was read from, so a slot whose row now shows
  // another record is read again. Slots are made as rows are first read: a small collection,
  // or a short window, does not pay for the whole cache.
  mutable std::vector<std::unique_ptr<CachedRow>> cache_;
  mutable std::string record_;
  mutable bool read_failed_ = false;

  QTimer notice_;
};

}  // namespace app
