/*
 * Supplies the collection grid's in-cell editors and draws its cell lines. A cell's index is
 * mapped through the CollectionModel's column list to a field number. That number picks either an
 * editable drop-down filled from a pick list or the default line editor, capped at the field's
 * width for text fields. Whatever the editor holds goes back through the model's setData, which
 * decides whether it is stored. Painting adds the row and column lines after the style has drawn
 * the cell.
 */
#include "app/GridLook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

#include "app/CollectionModel.h"
#include "edit/EditRules.h"
#include "store/FieldTable.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

// The field a cell shows, 0 when the model is not the collection's.
int FieldOf(const QModelIndex& index) {
  // Another model, or a column outside the model's list, yields 0, which the text-field length
  // limit in createEditor skips.
  const auto* model = qobject_cast<const CollectionModel*>(index.model());
  if (model == nullptr || index.column() < 0 ||
      index.column() >= static_cast<int>(model->columns().size())) {
    return 0;
  }
  return model->columns()[static_cast<size_t>(index.column())].field;
}

bool HasDropDown(int field) {
  return field == edit::kCountryField || field == edit::kConditionField ||
         field == edit::kTopicField;
}

// Field 1 maps to the country list and 9 to the topic list; any other field falls to the condition
// list, so the result only means something for fields HasDropDown accepts.
edit::PickList PickListOf(int field) {
  switch (field) {
    case 1:
      return edit::PickList::kCountry;
    case 9:
      return edit::PickList::kTopic;
    default:
      return edit::PickList::kCondition;
  }
}

// Follows the same mapping as PickListOf, so each drop-down's object name matches the list it
// offers.
QString DropDownName(int field) {
  switch (field) {
    case 1:
      return u"MyComboCountry"_s;
    case 9:
      return u"MyComboTopic"_s;
    default:
      return u"MyComboCondition"_s;
  }
}

}  // namespace

CoinGridDelegate::CoinGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CoinGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (!row_lines_ && !column_lines_) return;
  // The line colour comes from the painted widget's style; with no widget the hint stays 0, and
  // QColor::fromRgba(0) has alpha 0, so the lines drawn are transparent.
  const QStyle* style = option.widget != nullptr ? option.widget->style() : nullptr;
  const int hint = style != nullptr
                       ? style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)
                       : 0;
  const QRect cell = option.rect;
  // Saving and restoring keeps this pen from carrying over to later cells painted with the same
  // painter.
  painter->save();
  painter->setPen(QColor::fromRgba(static_cast<QRgb>(hint)));
  // Each cell draws only its bottom and right edges, so two neighbouring cells share one line
  // instead of drawing it twice.
  if (row_lines_) painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  if (column_lines_) painter->drawLine(cell.topRight(), cell.bottomRight());
  painter->restore();
}

QWidget* CoinGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const int field = FieldOf(index);
  QWidget* editor = nullptr;
  if (HasDropDown(field)) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(DropDownName(field));
    // Editable with NoInsert: the user may type a value that is not in the list, and typing never
    // adds it to the items.
    combo->setEditable(true);
    // Caps the items at 10000; addItems leaves out any beyond that.
    combo->setMaxCount(10000);
    combo->lineEdit()->setMaxLength(store::FieldByNumber(field).width);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // With no pick lists the drop-down starts empty but still takes typed text.
    if (lists_ != nullptr) combo->addItems(lists_->items(PickListOf(field)));
    editor = combo;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Text beyond a text field's width would be cut when stored; numbers and dates are
    // checked as a whole when the edit is stored.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line != nullptr && field >= 1 && field <= store::kFieldCount &&
        store::FieldByNumber(field).kind == store::FieldKind::kText) {
      line->setMaxLength(store::FieldByNumber(field).width);
    }
  }
  // Both kinds of editor take the grid font.
  if (editor != nullptr) editor->setFont(editor_font_);
  return editor;
}

void CoinGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // The combo shows the cell's edit text even when it matches none of the items.
    combo->setEditText(index.data(Qt::EditRole).toString());
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

void CoinGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // For an editable combo, currentText is the typed text, so a value outside the list reaches
    // the model as typed.
    model->setData(index, combo->currentText(), Qt::EditRole);
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

}  // namespace app
