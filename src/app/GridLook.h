// The grid's in-cell editors.
#pragma once

#include <QFont>
#include <QStyledItemDelegate>

#include "edit/PickLists.h"

namespace app {

// Cell editors of the grid while Field Editing is on: drop-downs for Country, Topic and
// Condition (their items are the pick lists), the plain line editor for the rest. Approx Year
// and Wanted need none: the model gives them check boxes, drawn and toggled here as any
// checkable cell.
class CoinGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CoinGridDelegate(QObject* parent = nullptr);

  // The editors take the grid font.
  void SetEditorFont(const QFont& font) { editor_font_ = font; }
  // Where the drop-downs take their items from (none: they offer nothing).
  void SetPickLists(const edit::PickLists* lists) { lists_ = lists; }
  // The lines drawn under each row and right of each column (the view draws none itself,
  // as it only knows both or neither).
  void SetLines(bool row_lines, bool column_lines) {
    row_lines_ = row_lines;
    column_lines_ = column_lines;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 private:
  QFont editor_font_;
  const edit::PickLists* lists_ = nullptr;
  bool row_lines_ = true;
  bool column_lines_ = true;
};

}  // namespace app
