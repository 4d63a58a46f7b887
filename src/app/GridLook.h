// Turning the grid's stored colours and fonts into Qt ones, and the grid's in-cell editors.
#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include "store/Settings.h"

namespace app {

// A colour as the settings hold it: 0x00BBGGRR, red in the low byte.
QColor ColorFromSetting(int bbggrr);

QFont FontFromSetting(const store::GridFont& font);

// Cell editors of the grid while Field Editing is on: drop-downs for Country, Topic and
// Condition (their items are the pick lists), check boxes reading "Yes"/"No" for Approx Year
// and Wanted, the plain line editor for the rest.
class CoinGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CoinGridDelegate(QObject* parent = nullptr);

  // The editors take the grid font.
  void SetEditorFont(const QFont& font) { editor_font_ = font; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 private:
  QFont editor_font_;
};

}  // namespace app
