// The "Coin Viewer" grid: the collection table shown row by row, its current row kept on the
// table's cursor both ways (a click moves the cursor, a cursor move selects the row).
#pragma once

#include <QTableView>
#include <vector>

#include "app/CollectionModel.h"
#include "dbase/Table.h"
#include "edit/PickLists.h"
#include "store/Settings.h"

namespace app {

class CoinGridDelegate;

class CoinGrid : public QTableView {
  Q_OBJECT

 public:
  explicit CoinGrid(QWidget* parent = nullptr);

  CollectionModel* collection() const { return model_; }

  // Shows an open table (after it opened) / nothing (before it closes).
  void Attach(dbase::Table* table);
  void Detach();

  void SetColumns(std::vector<ViewerColumn> columns);
  // The lists the Country, Topic and Condition editors offer; must outlive the grid.
  void SetPickLists(const edit::PickLists* lists);

  // The grid options, fonts and colours of the settings. `field_editing` decides whether
  // cells are typed in (else whole rows are chosen and nothing changes here).
  void ApplyOptions(const store::DatabaseSettings& settings, bool field_editing);
  bool field_editing() const { return model_->editable(); }

  // Fetches the rows again and goes to the cursor's row: after a command, which may have
  // changed anything.
  void Refresh();
  // Goes to the cursor's row, fetching the rows again only when they no longer match the
  // table (a record added or deleted): after the table told of a change.
  void FollowCursor();

  // Stores what an open cell editor holds, as Enter would, and closes the editor: a command
  // about to run must not lose a change typed into the grid. False when the change was
  // refused (Failed tells why); true when it was stored or no editor was open.
  bool CommitPendingEdit();

 signals:
  // A double-click on a row: the record is to be edited.
  void EditRequested();
  // The table could not be read, or an edit in a cell was refused; the text says why.
  void Failed(const QString& text);

 private:
  // Marks and selects the row of the table's cursor; `hint` is the row to look at first
  // (the current row when none is given).
  void ShowCursorRow(int hint = -1);
  void CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void TableChanged();

  CollectionModel* model_;
  CoinGridDelegate* delegate_;
  // Set while the grid itself moves its selection to the cursor, so that the move is not
  // taken for a click.
  bool following_ = false;
};

}  // namespace app
