#include "app/CoinGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>

#include "app/GridLook.h"
#include "dbase/DatabaseError.h"
#include "store/CollectionTable.h"
#include "ui/SettingLook.h"

namespace app {

CoinGrid::CoinGrid(QWidget* parent)
    : QTableView(parent), model_(new CollectionModel(this)), delegate_(new CoinGridDelegate(this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  // Field Editing is off until the viewer settings arrive: whole rows, nothing typed here.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(true);
  setAlternatingRowColors(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  // Column widths are the viewer configuration's; they are not dragged here.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  const int line = fontMetrics().height() + 6;
  verticalHeader()->setDefaultSectionSize(line);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QChar(0x25B6)) + 10);
  verticalHeader()->setHighlightSections(false);

  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CoinGrid::CurrentRowChanged);
  connect(model_, &CollectionModel::TableChanged, this, &CoinGrid::TableChanged);
  connect(model_, &CollectionModel::ReadFailed, this, &CoinGrid::Failed, Qt::QueuedConnection);
  connect(model_, &CollectionModel::EditRefused, this, &CoinGrid::Failed, Qt::QueuedConnection);
  connect(this, &QAbstractItemView::doubleClicked, this, &CoinGrid::EditRequested);
}

void CoinGrid::Attach(dbase::Table* table) {
  try {
    model_->Attach(table);
  } catch (const dbase::DatabaseError& error) {
    // The table is open but its rows cannot be read: the grid stays empty and says why.
    emit Failed(store::ErrorText(error));
  }
  ShowCursorRow();
}

void CoinGrid::Detach() { model_->Detach(); }

void CoinGrid::SetColumns(std::vector<ViewerColumn> columns) {
  model_->SetColumns(std::move(columns));
  // A width in characters means characters of a typical column: digits and capitals as much
  // as lower case, so the average glyph is too narrow a measure.
  const int char_width = fontMetrics().horizontalAdvance(u'0');
  for (int c = 0; c < model_->columnCount(); ++c) {
    setColumnWidth(c, model_->columns()[static_cast<size_t>(c)].width * char_width + 8);
  }
  ShowCursorRow();
}

void CoinGrid::SetPickLists(const edit::PickLists* lists) { delegate_->SetPickLists(lists); }

void CoinGrid::ApplyOptions(const store::DatabaseSettings& settings, bool field_editing) {
  // Tab always moves between cells, and the chosen row keeps its colour when the grid loses
  // the focus.
  setTabKeyNavigation(true);
  QPalette colors = palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
  }
  const QFont font = ui::FontFromSetting(settings.grid_font);
  colors.setColor(QPalette::Base, ui::ColorFromSetting(settings.grid_cell_color));
  colors.setColor(QPalette::Text, ui::ColorFromSetting(settings.grid_font.color));
  setPalette(colors);
  setFont(font);
  delegate_->SetEditorFont(font);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);

  verticalHeader()->setVisible(settings.grid_row_indicator);
  // The view draws its lines both ways or not at all; the cells draw the ones asked for.
  setShowGrid(false);
  delegate_->SetLines(settings.grid_row_lines, settings.grid_column_lines);

  QHeaderView* titles = horizontalHeader();
  titles->setVisible(settings.grid_show_titles);
  titles->setFont(ui::FontFromSetting(settings.grid_title_font));
  QPalette title_colors = titles->palette();
  const QColor background = ui::ColorFromSetting(settings.grid_title_background);
  title_colors.setColor(QPalette::Button, background);
  title_colors.setColor(QPalette::Window, background);
  title_colors.setColor(QPalette::ButtonText, ui::ColorFromSetting(settings.grid_title_font.color));
  titles->setPalette(title_colors);
  const Qt::Alignment across = settings.grid_title_alignment == 1   ? Qt::AlignLeft
                               : settings.grid_title_alignment == 3 ? Qt::AlignRight
                                                                    : Qt::AlignHCenter;
  titles->setDefaultAlignment(across | Qt::AlignVCenter);

  model_->SetEditable(field_editing);
  if (field_editing) {
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double-click still opens the edit window; typing or F2 edits the cell.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
  } else {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }

  // The sunken frame of a grid, drawn again with all of the above.
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  viewport()->update();
}

void CoinGrid::Refresh() {
  if (model_->table() == nullptr) return;
  model_->Reload();
  ShowCursorRow();
}

void CoinGrid::FollowCursor() {
  dbase::Table* table = model_->table();
  if (table == nullptr) return;
  const uint32_t recno = table->recno();
  const bool lost = recno != 0 && model_->RowOf(recno, model_->current_row()) < 0;
  // Without a filter the table knows its count without reading a record.
  const bool count_changed =
      !table->filtered() && table->RecordCount() != static_cast<uint32_t>(model_->rows());
  if (lost || count_changed) model_->Reload();
  ShowCursorRow();
}

bool CoinGrid::CommitPendingEdit() {
  if (state() != QAbstractItemView::EditingState) return true;
  const QModelIndex index = currentIndex();
  const QPointer<QWidget> editor = indexWidget(index);
  if (editor == nullptr) return true;
  bool refused = false;
  const QMetaObject::Connection watch =
      connect(model_, &CollectionModel::EditRefused, this, [&refused] { refused = true; });
  commitData(editor);
  disconnect(watch);
  // A refused edit may have fetched the rows again, which closes every editor by itself.
  if (editor != nullptr && indexWidget(index) == editor) {
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  return !refused;
}

void CoinGrid::TableChanged() {
  dbase::Table* table = model_->table();
  // A paused table tells its views once it resumes.
  if (table == nullptr || table->ControlsDisabled()) return;
  try {
    FollowCursor();
  } catch (const dbase::DatabaseError& error) {
    emit Failed(store::ErrorText(error));
  }
}

void CoinGrid::ShowCursorRow(int hint) {
  dbase::Table* table = model_->table();
  if (hint < 0) hint = model_->current_row();
  const int row = table == nullptr ? -1 : model_->RowOf(table->recno(), hint);
  model_->SetCurrentRow(row);
  following_ = true;
  if (row < 0) {
    selectionModel()->clearCurrentIndex();
    clearSelection();
  } else {
    const int column = std::max(0, currentIndex().column());
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  }
  following_ = false;
}

void CoinGrid::CurrentRowChanged(const QModelIndex& current, const QModelIndex& /*previous*/) {
  dbase::Table* table = model_->table();
  if (following_ || table == nullptr || !current.isValid()) return;
  const uint32_t recno = model_->RecnoAt(current.row());
  if (recno == 0 || recno == table->recno()) {
    model_->SetCurrentRow(current.row());
    return;
  }
  try {
    // A row whose record has gone (deleted, or no longer accepted by the search) is refused
    // by the table; the rows are then out of date.
    if (!table->GotoBookmark(recno)) model_->Reload();
  } catch (const dbase::DatabaseError& error) {
    emit Failed(store::ErrorText(error));
  }
  // The cursor is mostly on the row just chosen: no need to look for it among all the rows.
  ShowCursorRow(current.row());
}

}  // namespace app
