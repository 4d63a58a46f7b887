/*
 * Builds the Search window: a three-column grid with one row per field (the title, a "..." cell on
 * rows that have choices, and the criteria), plus the buttons that turn its pages into the levels
 * of a search. CriteriaGrid keeps the cursor in the criteria column. CriteriaDelegate gives each
 * cell an editor masked by that row's operator, so whatever changes an operator in operators_ must
 * discard the open editor and reopen it through GoToRow. Pages go through GridTexts and SaveFields
 * into entered_, and Doit hands a copy of entered_ to the workspace as the viewer's filter.
 * Prepare must run before each showing, since it sizes the grid, loads the field titles and clears
 * the criteria.
 */
#include "find/TMySearch.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

#include "find/TSearchOptions.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

namespace {

// Grid columns (the criteria column is TMySearch::kCriteriaColumn, 2), and the two field numbers,
// 15 and 16, whose "..." offers YES and NO instead of a pick list.
constexpr int kFieldColumn = 0;
constexpr int kButtonColumn = 1;
constexpr int kApproxField = 15;
constexpr int kWantedField = 16;

// The criteria column's heading; level 2 gives " SEARCH CRITERIA    (Level 2)".
QString LevelHeading(int level) {
  return u" SEARCH CRITERIA    (Level "_s + QString::number(level) + u")"_s;
}

// The criteria cells' editor: a line edit with its row's mask, or up to the field's width on
// a text row.
class CriteriaDelegate : public QStyledItemDelegate {
 public:
  using MaskOf = std::function<QString(int field)>;
  // `mask_of` is asked again for each new editor, so the mask follows the row's operator and the
  // date separator as they stand when the editor opens.
  CriteriaDelegate(MaskOf mask_of, QObject* parent)
      : QStyledItemDelegate(parent), mask_of_(std::move(mask_of)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(u"CriteriaEditor"_s);
    editor->setFrame(false);
    // Rows are 0-based and field numbers 1-based: grid row 0 edits field 1.
    const int field = index.row() + 1;
    const QString mask = mask_of_(field);
    // An empty mask means a plain text row, which is limited to the field's width in characters
    // instead.
    if (mask.isEmpty()) {
      editor->setMaxLength(store::FieldByNumber(field).width);
    } else {
      editor->setInputMask(mask);
    }
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    // The first place to type, past the operator a mask starts with.
    line->setCursorPosition(line->inputMask().isEmpty() ? line->text().size() : 0);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The editor's text goes into the cell as it is; GridTexts reads it back from there.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }

 protected:
  // Enter takes the cell and goes on to the next row, as Tab does.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true keeps Enter from both the editor and the view; EditNextItem then moves
    // through CriteriaGrid::moveCursor, so the next cell is the criteria of the row below.
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* editor = static_cast<QWidget*>(watched);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  const MaskOf mask_of_;
};

}  // namespace

// The criteria grid: the cursor stays in the criteria column and goes from row to row, and the
// editor of the current cell is open.
class CriteriaGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

  // The open editor's text into its cell.
  void CommitEditor() {
    // indexWidget gives the editor open on the current cell; with none open, nothing is done.
    if (QWidget* editor = indexWidget(currentIndex())) commitData(editor);
  }
  // Closes the open editor, its text dropped.
  void DiscardEditor() {
    if (QWidget* editor = indexWidget(currentIndex())) {
      // RevertModelCache closes the editor without commitData, so the cell keeps the text it had
      // before.
      closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
  }

 protected:
  // Tab and Shift+Tab step one row down or up in the criteria column and return an invalid index
  // past the last or first row. Other moves keep the row Qt picks but force the column, so Left on
  // row 3 stays on row 3's criteria cell.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const int row = currentIndex().row();
    switch (action) {
      case MoveNext:
        return row + 1 < rowCount() ? model()->index(row + 1, TMySearch::kCriteriaColumn)
                                    : QModelIndex();
      case MovePrevious:
        return row > 0 ? model()->index(row - 1, TMySearch::kCriteriaColumn) : QModelIndex();
      default: {
        const QModelIndex moved = QTableWidget::moveCursor(action, modifiers);
        return moved.isValid() ? model()->index(moved.row(), TMySearch::kCriteriaColumn) : moved;
      }
    }
  }
};

TMySearch::TMySearch(store::Workspace& workspace, store::Dialogs& dialogs, PickListItems pick_lists,
                     QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      pick_lists_(std::move(pick_lists)) {
  setObjectName(u"TMySearch"_s);
  setWindowTitle(u"Search"_s);
  setModal(true);
  // Every row starts with "="; the operators are kept through ClearSearch and later showings.
  operators_.fill(Operator::kEquals);
  // Design size; showing scales it and then holds it fixed.
  resize(640, 500);

  SearchGrid = new CriteriaGrid(store::kFieldCount, 3, this);
  SearchGrid->setObjectName(u"SearchGrid"_s);
  SearchGrid->setGeometry(10, 10, 620, 440);
  SearchGrid->verticalHeader()->hide();
  SearchGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SearchGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SearchGrid->setHorizontalHeaderLabels({u" FIELD"_s, QString(), LevelHeading(1)});
  SearchGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  SearchGrid->setTabKeyNavigation(true);
  // CurrentChanged opens the criteria editor as soon as the cursor lands on a cell, with no click
  // or keystroke needed.
  SearchGrid->setEditTriggers(QAbstractItemView::CurrentChanged |
                              QAbstractItemView::AllEditTriggers);
  // Only the criteria column gets the masked editor; the items in the other two columns are
  // enabled but neither selectable nor editable.
  SearchGrid->setItemDelegateForColumn(
      kCriteriaColumn, new CriteriaDelegate(
                           [this](int field) {
                             return CriteriaMask(field, row_operator(field),
                                                 store::CurrentDateDisplay().Separator());
                           },
                           this));
  // Prepare fills in the field titles, so only empty title items are made here.
  for (int row = 0; row < store::kFieldCount; ++row) {
    auto* title = new QTableWidgetItem();
    title->setFlags(Qt::ItemIsEnabled);
    SearchGrid->setItem(row, kFieldColumn, title);
    auto* button = new QTableWidgetItem();
    button->setFlags(Qt::ItemIsEnabled);
    // HasOptions takes the field number, row + 1; rows with choices get a grey "..." cell.
    if (HasOptions(row + 1)) {
      button->setText(u"..."_s);
      button->setTextAlignment(Qt::AlignCenter);
      button->setBackground(QColor(128, 128, 128));
      button->setForeground(Qt::white);
      button->setToolTip(u"Choices (F4)"_s);
    }
    SearchGrid->setItem(row, kButtonColumn, button);
    auto* criteria = new QTableWidgetItem();
    criteria->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    SearchGrid->setItem(row, kCriteriaColumn, criteria);
  }
  // A click on a "..." cell opens its choices; the cursor itself stays in the criteria.
  connect(SearchGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == kButtonColumn && HasOptions(row + 1)) OpenOptions(row + 1);
  });
  // Queued, so the move back to the criteria column comes after the view has finished the change
  // under way; a current row of -1 is left alone.
  connect(
      SearchGrid, &QTableWidget::currentCellChanged, this,
      [this](int row, int column) {
        if (row >= 0 && column != kCriteriaColumn) GoToRow(row + 1);
      },
      Qt::QueuedConnection);

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(10, 462, 116, 28);
  ExitButton = new QPushButton(u"E&xit"_s, this);
  ExitButton->setObjectName(u"ExitButton"_s);
  ExitButton->setGeometry(136, 462, 116, 28);
  ClearButton = new QPushButton(u"&Clear Search"_s, this);
  ClearButton->setObjectName(u"ClearButton"_s);
  ClearButton->setGeometry(262, 462, 116, 28);
  MoreButton = new QPushButton(u"&Find More"_s, this);
  MoreButton->setObjectName(u"MoreButton"_s);
  MoreButton->setGeometry(388, 462, 116, 28);
  HelpButton = new QPushButton(u"&Help"_s, this);
  HelpButton->setObjectName(u"HelpButton"_s);
  HelpButton->setGeometry(514, 462, 116, 28);
  connect(OkButton, &QPushButton::clicked, this, &TMySearch::OkButtonClick);
  connect(ExitButton, &QPushButton::clicked, this, &TMySearch::ExitButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TMySearch::ClearSearch);
  connect(MoreButton, &QPushButton::clicked, this, &TMySearch::MoreButtonClick);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"Search Window"_s); });

  // F4 (or Alt+Down, as on a drop-down list) opens the choices of the current row.
  auto* choices = new QAction(this);
  choices->setObjectName(u"OptionsKey"_s);
  // The shortcuts belong to the dialog, so they work wherever focus is inside it. With no current
  // row, currentRow() is -1, row is 0, and nothing opens.
  choices->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Down)});
  addAction(choices);
  connect(choices, &QAction::triggered, this, [this] {
    const int row = SearchGrid->currentRow() + 1;
    if (row >= 1 && HasOptions(row)) OpenOptions(row);
  });

  ui::RecordDesign(*this, dialogs_);
}

TMySearch::~TMySearch() = default;

int TMySearch::Run() {
  // accept is called in this window only by OK after Doit found records, so exec returns
  // QDialog::Accepted only when a search was started.
  Prepare();
  return exec();
}

void TMySearch::Prepare() {
  // The look is applied on each showing; the design widths 200, 20 and 378 pixels are scaled by
  // the same factor as the window.
  ui::ShowWindow(*this, ui::LookOf(workspace_, ui::kSearchColors, true), dialogs_);
  const double factor = workspace_.scale_factor();
  SearchGrid->setColumnWidth(kFieldColumn, ui::ScaledPixels(200, factor));
  SearchGrid->setColumnWidth(kButtonColumn, ui::ScaledPixels(20, factor));
  SearchGrid->setColumnWidth(kCriteriaColumn, ui::ScaledPixels(378, factor));
  // Each row is six pixels taller than a line of the grid's font.
  SearchGrid->verticalHeader()->setDefaultSectionSize(SearchGrid->fontMetrics().height() + 6);
  // The titles are read again on each showing, so a title changed in the settings appears at the
  // next search.
  for (int row = 0; row < store::kFieldCount; ++row) {
    SearchGrid->item(row, kFieldColumn)
        ->setText(u" "_s + workspace_.settings().database.FieldTitle(row + 1));
  }
  ClearSearch();
}

RowTexts TMySearch::GridTexts() const {
  // Text still in an open editor is written to its cell first; without this, the cell last typed
  // in would be read with its old text.
  SearchGrid->CommitEditor();
  RowTexts texts;
  for (int row = 0; row < store::kFieldCount; ++row) {
    // Index i holds grid row i, which is field i + 1.
    texts[static_cast<size_t>(row)] = SearchGrid->item(row, kCriteriaColumn)->text();
  }
  return texts;
}

bool TMySearch::SaveFields() {
  const LevelOutcome outcome =
      entered_.SaveFields(GridTexts(), operators_, store::CurrentDateDisplay());
  // kSaved is the only outcome that keeps the page; every other outcome shows its message and then
  // moves the cursor.
  if (outcome.kind == LevelOutcome::kSaved) return true;
  dialogs_.ShowMessage(u"Error"_s, outcome.Message(), store::MessageIcon::kError);
  switch (outcome.kind) {
    case LevelOutcome::kInvalid:
      // outcome.row is a 1-based field number, as GoToRow takes it.
      GoToRow(outcome.row);
      break;
    case LevelOutcome::kOverflow:
      // Every level went with the criteria.
      ClearSearch();
      break;
    default:
      // Any other outcome reopens the current row's editor and gives it focus.
      GoToRow(SearchGrid->currentRow() + 1);
      break;
  }
  return false;
}

bool TMySearch::Doit() {
  store::WaitCursor wait(dialogs_);
  // The search about to run reads a copy of its own: the grid may be entered anew while it is
  // on, without the viewer changing under it.
  auto running = std::make_shared<const SearchCriteria>(entered_);
  workspace_.SetSearchFilter(
      [running](const dbase::RecordView& record) { return running->Matches(record); });
  // When a search was already on, the table is reopened under the new filter and the viewer's
  // options are set again.
  if (workspace_.search_on()) {
    // No record fetched under the search being replaced stays in view.
    workspace_.CloseTable();
    workspace_.OpenTable();
    workspace_.SetViewerOptions();
  }
  workspace_.EnableEndSearch();
  dbase::Table* table = workspace_.MyTable();
  // With no table, or a table that is empty after First, the search is ended again and Doit
  // returns false.
  if (table != nullptr) table->First();
  if (table != nullptr && !table->IsEmpty()) return true;
  wait.End();
  workspace_.DoEndSearch();
  return false;
}

void TMySearch::ClearSearch() {
  EmptyCriteria();
  entered_.Clear();
  MoreButton->setEnabled(true);
  SetLevelHeading();
  GoToRow(1);
}

void TMySearch::OkButtonClick() {
  MoreButton->setEnabled(true);
  if (!SaveFields()) return;
  // On true the window closes as accepted. On false the search has already been ended, so the
  // criteria are cleared to start again at level 1.
  if (Doit()) {
    accept();
    return;
  }
  dialogs_.ShowMessage(u"Notice"_s, u"No valid matches found.  Search criteria will be cleared."_s,
                       store::MessageIcon::kInformation);
  ClearSearch();
}

void TMySearch::ExitButtonClick() {
  MoreButton->setEnabled(true);
  reject();
}

void TMySearch::MoreButtonClick() {
  // A page not taken leaves the cursor where the user was told to look.
  if (!SaveFields()) return;
  EmptyCriteria();
  entered_.NextLevel();
  SetLevelHeading();
  // More turns off once the level reaches kMaxLevels; Clear Search or OK turns it on again.
  MoreButton->setEnabled(entered_.level() < kMaxLevels);
  GoToRow(1);
}

void TMySearch::OpenOptions(int row) {
  // `row` is the 1-based field number, and `at` is its index into operators_.
  const size_t at = static_cast<size_t>(row - 1);
  QStringList items;
  int selected = -1;
  if (HasOperators(row)) {
    for (const char16_t* text : kOperatorTexts) items << QString::fromUtf16(text);
    // An operator's list row is its value minus 1, so operator value 1 is preselected as row 0; -1
    // elsewhere means nothing is preselected.
    selected = static_cast<int>(operators_[at]) - 1;
  } else if (row == kApproxField || row == kWantedField) {
    items = {u"YES"_s, u"NO"_s};
  } else if (pick_lists_) {
    // Without a pick-list callback, the list is empty.
    items = pick_lists_(row);
  }
  TSearchOptions options(workspace_.settings().database.FieldTitle(row), items, selected, dialogs_,
                         ui::LookOf(workspace_, ui::kSearchColors, false), this);
  if (options.exec() != QDialog::Accepted) return;
  QTableWidgetItem* cell = SearchGrid->item(row - 1, kCriteriaColumn);
  if (HasOperators(row)) {
    const int chosen = options.selected();
    // Choosing the operator already set, or nothing, leaves the cell and its text as they are.
    if (chosen >= 0 && static_cast<Operator>(chosen + 1) != operators_[at]) {
      // The text typed for the old operator does not fit the new mask.
      if (SearchGrid->currentRow() == row - 1) SearchGrid->DiscardEditor();
      operators_[at] = static_cast<Operator>(chosen + 1);
      cell->setText(QString());
    }
  } else if (options.selected() >= 0) {
    // The open editor is dropped first; otherwise closing it later would write its old text over
    // the chosen value.
    if (SearchGrid->currentRow() == row - 1) SearchGrid->DiscardEditor();
    cell->setText(options.selected_text());
  }
  // Reopens the row's editor, now with the mask of any new operator, and gives it focus.
  GoToRow(row);
}

void TMySearch::SetLevelHeading() {
  SearchGrid->horizontalHeaderItem(kCriteriaColumn)->setText(LevelHeading(entered_.level()));
}

void TMySearch::EmptyCriteria() {
  // The editor is closed without committing, so its text cannot come back into a cell emptied
  // here.
  SearchGrid->DiscardEditor();
  for (int row = 0; row < store::kFieldCount; ++row) {
    SearchGrid->item(row, kCriteriaColumn)->setText(QString());
  }
}

void TMySearch::GoToRow(int row) {
  // An editor left open on the row would keep the mask it was made with.
  if (SearchGrid->currentRow() == row - 1) SearchGrid->DiscardEditor();
  // `row` is 1-based: GoToRow(1) selects grid row 0.
  SearchGrid->setCurrentCell(row - 1, kCriteriaColumn);
  // Moving to another row has opened its editor already.
  if (SearchGrid->indexWidget(SearchGrid->currentIndex()) == nullptr) {
    SearchGrid->edit(SearchGrid->currentIndex());
  }
  // Typing goes into the editor, not to the grid's search by first letters.
  QWidget* editor = SearchGrid->indexWidget(SearchGrid->currentIndex());
  (editor != nullptr ? editor : static_cast<QWidget*>(SearchGrid))->setFocus();
}

}  // namespace find
