/*
 * Edits the grid viewer's settings in a six-tab dialog. The Title and Look and Feel tabs write
 * each change into settings_ at once, through check boxes, radio buttons and the colour and font
 * choosers. The four grid tabs are filled from settings_ by Present on the first non-spontaneous
 * show, and read back only on closing: done calls TakeGrids, which commits any open cell editor,
 * refuses duplicate field names (the window stays open) and applies the grids to settings_. In
 * every case that closes, done then calls workspace_.SetViewerOptions.
 */
#include "edit/TViewConfig.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row per field of the table; row f stands for field number f + 1.
constexpr int kRows = store::kFieldCount;

// Design sizes at 640 x 480; everything is multiplied by the scale factor when shown.
constexpr QSize kWindowSize(600, 404);
// The widths, show and names grids are laid out at the sum of their column widths plus
// kGridExtraWidth, e.g. 200 + 100 + 20 = 320 for the widths grid.
constexpr int kFieldColumnWidth = 200;  // first column of the widths, show and names grids
constexpr int kShortColumnWidth = 100;  // "WIDTH" and "DISPLAY IT"
constexpr int kNameColumnWidth = 200;   // "NAME TO USE"
constexpr int kOrderColumnWidth = 200;
constexpr int kGridExtraWidth = 20;  // room for the frame and the scroll bar
constexpr int kGridHeight = 290;
constexpr int kRowHeight = 22;

// Remembers the editor a grid has open, so closing the window can take what is typed in a
// cell the user has not left yet (Exit by its accelerator leaves the focus in the cell).
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Records every editor the view asks for; only the one created last is kept.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // open_editor_ is mutable because createEditor is a const override.
    open_editor_ = editor;
    return editor;
  }

  // The pointer is cleared before the signals go out, so a second call finds nothing and does
  // nothing.
  void CommitOpenEditor() {
    QWidget* editor = open_editor_.data();
    open_editor_ = nullptr;
    // QPointer turns null once the editor widget is destroyed, so an editor closed and deleted by
    // the view is not touched.
    if (editor == nullptr) return;
    // A view ignores both for an editor it has already closed.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

 private:
  mutable QPointer<QWidget> open_editor_;
};

// Every grid has kRows rows and a CellDelegate, which CommitOpenEditor below relies on.
QTableWidget* MakeGrid(QWidget* page, const QString& name, const QStringList& titles, int columns,
                       int width, bool editable) {
  auto* grid = new QTableWidget(kRows, columns, page);
  grid->setObjectName(name);
  grid->setGeometry(12, 12, width, kGridHeight);
  grid->setItemDelegate(new CellDelegate(grid));
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // An empty title list hides the header; the order grid is made this way.
  if (titles.isEmpty()) {
    grid->horizontalHeader()->hide();
  } else {
    grid->setHorizontalHeaderLabels(titles);
  }
  // Columns keep the widths given here: no dragging, no sorting by a click on a title.
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setSectionsClickable(false);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the grid for the next control instead of moving from cell to cell.
  grid->setTabKeyNavigation(false);
  grid->setWordWrap(false);
  // Editable grids open an editor on a double click, the edit key or any typed key, but only in
  // cells whose item SetCell made editable, so the field column stays read-only.
  grid->setEditTriggers(editable
                            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
  return grid;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  grid->setItem(row, column, item);
}

// A cell that has no item yet reads as an empty string.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item == nullptr ? QString() : item->text();
}

// Collects one column into a GridColumn, indexed by row, i.e. field number minus one.
GridColumn ColumnTexts(const QTableWidget* grid, int column) {
  GridColumn texts;
  for (int row = 0; row < kRows; ++row)
    texts[static_cast<size_t>(row)] = CellText(grid, row, column);
  return texts;
}

void SetColumnTexts(QTableWidget* grid, int column, const GridColumn& texts, bool editable) {
  for (int row = 0; row < kRows; ++row) {
    SetCell(grid, row, column, texts[static_cast<size_t>(row)], editable);
  }
}

// The cast holds only for grids built by MakeGrid, which all get a CellDelegate.
void CommitOpenEditor(QTableWidget* grid) {
  static_cast<CellDelegate*>(grid->itemDelegate())->CommitOpenEditor();
}

QGroupBox* Panel(const QString& title, const char16_t* name, const QRect& geometry, QWidget* page) {
  auto* panel = new QGroupBox(title, page);
  panel->setObjectName(QString::fromUtf16(name));
  panel->setGeometry(geometry);
  return panel;
}

QPushButton* Button(const QString& text, const char16_t* name, const QRect& geometry,
                    QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromUtf16(name));
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* CheckBox(const QString& text, const char16_t* name, const QRect& geometry, bool checked,
                    QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromUtf16(name));
  box->setGeometry(geometry);
  box->setChecked(checked);
  return box;
}

// A framed patch filled with a colour setting.
QFrame* Swatch(const char16_t* name, const QRect& geometry, QWidget* parent) {
  auto* swatch = new QFrame(parent);
  swatch->setObjectName(QString::fromUtf16(name));
  swatch->setGeometry(geometry);
  swatch->setFrameShape(QFrame::Box);
  swatch->setAutoFillBackground(true);
  return swatch;
}

// The setting is turned into a colour by ColorFromSetting and set as the Window role, which the
// frame paints because it fills its background.
void PaintSwatch(QFrame* swatch, int bbggrr) {
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, ui::ColorFromSetting(bbggrr));
  swatch->setPalette(palette);
  swatch->update();
}

// Font captions are display only: read-only and never focused; they change only through the New
// Font buttons.
QLineEdit* FontText(const char16_t* name, const QRect& geometry, QWidget* parent) {
  auto* text = new QLineEdit(parent);
  text->setObjectName(QString::fromUtf16(name));
  text->setGeometry(geometry);
  text->setReadOnly(true);
  text->setFocusPolicy(Qt::NoFocus);
  return text;
}

// Rounds to the nearest pixel, halves away from zero: Scaled(22, 1.5) = 33, Scaled(5, 0.5) = 3.
int Scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

}  // namespace

// settings_ is changed in place by the controls, and the toggle lambdas hold references into it,
// so it must outlive the window.
TViewConfig::TViewConfig(store::DatabaseSettings& settings, store::Workspace& workspace,
                         store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), settings_(settings), workspace_(workspace), dialogs_(dialogs), look_(look) {
  setObjectName(u"TViewConfig"_s);
  setWindowTitle(u"Viewer Configuration"_s);
  resize(kWindowSize);

  Notebook = new QTabWidget(this);
  Notebook->setObjectName(u"Notebook"_s);
  Notebook->setGeometry(8, 8, kWindowSize.width() - 16, 348);
  const QString tab_names[kTabCount] = {u"&Title"_s,          u"&Look and Feel"_s,
                                        u"Fields to &Show"_s, u"Field &Widths"_s,
                                        u"Field &Order"_s,    u"Field &Names"_s};
  // The pages are indexed by the tab constants, so tab_names must list the tabs in the order of
  // kTitleTab through kNamesTab.
  QWidget* pages[kTabCount];
  for (int tab = 0; tab < kTabCount; ++tab) {
    // The pages themselves stay unnamed: the notebook sizes them, not the scaling.
    pages[tab] = new QWidget(Notebook);
    Notebook->addTab(pages[tab], tab_names[tab]);
  }
  BuildTitleTab(pages[kTitleTab]);
  BuildLookTab(pages[kLookTab]);
  BuildShowTab(pages[kShowTab]);
  BuildWidthsTab(pages[kWidthsTab]);
  BuildOrderTab(pages[kOrderTab]);
  BuildNamesTab(pages[kNamesTab]);
  // The window opens on the Field Names tab.
  Notebook->setCurrentIndex(kNamesTab);

  // Centres the two 88-wide buttons with a 16 gap: (600 - 176 - 16) / 2 = 204, so Exit spans 204
  // to 292, Help 308 to 396, leaving 204 on each side.
  const int buttons_left = (kWindowSize.width() - 2 * 88 - 16) / 2;
  ExitButton = Button(u"E&xit"_s, u"ExitButton", QRect(buttons_left, 366, 88, 28), this);
  HelpButton = Button(u"&Help"_s, u"HelpButton", QRect(buttons_left + 104, 366, 88, 28), this);

  connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);
  // The help keyword follows whichever tab is showing when Help is clicked.
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { emit HelpRequested(HelpKeyword(Notebook->currentIndex())); });
}

// A tab index outside the six tabs gives a null string.
QString TViewConfig::HelpKeyword(int tab) {
  static const char16_t* const kKeywords[kTabCount] = {
      u"Viewer Configuration Title",  u"Viewer Configuration Look",  u"Viewer Configuration Show",
      u"Viewer Configuration Widths", u"Viewer Configuration Order", u"Viewer Configuration Names"};
  if (tab < 0 || tab >= kTabCount) return QString();
  return QString::fromUtf16(kKeywords[tab]);
}

// ---- Building the tabs

void TViewConfig::BuildTitleTab(QWidget* page) {
  // The box is checked from the setting before it is connected, so building the tab writes nothing
  // back.
  ShowGridTitle = CheckBox(u"Show Column Titles"_s, u"ShowGridTitle", QRect(16, 14, 240, 22),
                           settings_.grid_show_titles, page);
  connect(ShowGridTitle, &QCheckBox::toggled, this,
          [this](bool on) { settings_.grid_show_titles = on; });

  QGroupBox* background = Panel(u"Background"_s, u"BackgroundPanel", QRect(16, 46, 270, 110), page);
  TitleColor = Swatch(u"TitleColor", QRect(16, 30, 110, 60), background);
  TitleColorButton =
      Button(u"New &Color"_s, u"TitleColorButton", QRect(140, 46, 110, 28), background);
  connect(TitleColorButton, &QPushButton::clicked, this, &TViewConfig::ChooseTitleColor);

  QGroupBox* font = Panel(u"Title Font"_s, u"TitleFontPanel", QRect(300, 46, 270, 110), page);
  TitleFont = FontText(u"TitleFont", QRect(14, 30, 242, 24), font);
  TitleFontButton = Button(u"New &Font"_s, u"TitleFontButton", QRect(14, 66, 110, 28), font);
  connect(TitleFontButton, &QPushButton::clicked, this, &TViewConfig::ChooseTitleFont);

  QGroupBox* alignment = Panel(u"Alignment"_s, u"AlignmentPanel", QRect(16, 170, 554, 66), page);
  // Each radio button stores its value 1, 2 or 3; the toggled(false) of the button being unchecked
  // is ignored, so only the newly checked one writes.
  const auto radio = [&](const QString& text, const char16_t* name, int left, int value) {
    auto* button = new QRadioButton(text, alignment);
    button->setObjectName(QString::fromUtf16(name));
    button->setGeometry(left, 30, 160, 22);
    connect(button, &QRadioButton::toggled, this, [this, value](bool on) {
      if (on) settings_.grid_title_alignment = value;
    });
    return button;
  };
  TitleLeft = radio(u"Left Justify"_s, u"TitleLeft", 16, 1);
  TitleCenter = radio(u"Center"_s, u"TitleCenter", 200, 2);
  TitleRight = radio(u"Right Justify"_s, u"TitleRight", 384, 3);
}

void TViewConfig::BuildLookTab(QWidget* page) {
  QGroupBox* options = Panel(u"Grid Options"_s, u"GridOptionsPanel", QRect(16, 10, 554, 134), page);
  // Binds a check box to a bool inside settings_ by reference; each click writes that setting at
  // once.
  const auto option = [&](const QString& text, const char16_t* name, int row, bool& setting) {
    QCheckBox* box = CheckBox(text, name, QRect(16, 28 + 24 * row, 400, 22), setting, options);
    connect(box, &QCheckBox::toggled, this, [&setting](bool on) { setting = on; });
    return box;
  };
  ColumnLines =
      option(u"Show lines between columns"_s, u"ColumnLines", 0, settings_.grid_column_lines);
  RowLines = option(u"Show lines between rows"_s, u"RowLines", 1, settings_.grid_row_lines);
  RowIndicator =
      option(u"Show current row indicator"_s, u"RowIndicator", 2, settings_.grid_row_indicator);
  FieldEditing = option(u"Allow field editing"_s, u"FieldEditing", 3, settings_.grid_field_editing);

  QGroupBox* color = Panel(u"Cell Color"_s, u"CellColorPanel", QRect(16, 156, 270, 110), page);
  CellColor = Swatch(u"CellColor", QRect(16, 30, 110, 60), color);
  CellColorButton = Button(u"New &Color"_s, u"CellColorButton", QRect(140, 46, 110, 28), color);
  connect(CellColorButton, &QPushButton::clicked, this, &TViewConfig::ChooseCellColor);

  QGroupBox* font = Panel(u"Cell Font"_s, u"CellFontPanel", QRect(300, 156, 270, 110), page);
  GridFont = FontText(u"GridFont", QRect(14, 30, 242, 24), font);
  GridFontButton = Button(u"New &Font"_s, u"GridFontButton", QRect(14, 66, 110, 28), font);
  connect(GridFontButton, &QPushButton::clicked, this, &TViewConfig::ChooseGridFont);
}

void TViewConfig::BuildShowTab(QWidget* page) {
  FieldsToDisplay = MakeGrid(page, u"FieldsToDisplay"_s, {u"FIELD"_s, u"DISPLAY IT"_s}, 2,
                             kFieldColumnWidth + kShortColumnWidth + kGridExtraWidth, false);
  // The show grid takes no typing; a double click on a row is its only way to change.
  connect(FieldsToDisplay, &QTableWidget::cellDoubleClicked, this, &TViewConfig::ToggleShown);

  auto* hint = new QLabel(
      u"For each field that you would like displayed in the Viewer, select 'Yes'.  If you do "
      u"not wish a field to appear in the Viewer, then select 'No' for that field.  Double "
      u"Click on the field to change between 'Yes' and 'No'."_s,
      page);
  hint->setObjectName(u"ShowHint"_s);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hint->setGeometry(352, 12, 218, 220);
}

void TViewConfig::BuildWidthsTab(QWidget* page) {
  FieldWidthGrid = MakeGrid(page, u"FieldWidthGrid"_s, {u"FIELD"_s, u"WIDTH"_s}, 2,
                            kFieldColumnWidth + kShortColumnWidth + kGridExtraWidth, true);
}

void TViewConfig::BuildOrderTab(QWidget* page) {
  // The order grid has one untitled column and selects whole rows, so the row being moved is the
  // one highlighted.
  FieldOrderGrid =
      MakeGrid(page, u"FieldOrderGrid"_s, {}, 1, kOrderColumnWidth + kGridExtraWidth, false);
  FieldOrderGrid->setSelectionBehavior(QAbstractItemView::SelectRows);

  // The buttons sit 24 right of the order grid: 12 + 200 + 20 + 24 = 256.
  const int left = 12 + kOrderColumnWidth + kGridExtraWidth + 24;
  OrderUp = Button(u"&Up"_s, u"OrderUp", QRect(left, 40, 100, 28), page);
  OrderDown = Button(u"&Down"_s, u"OrderDown", QRect(left, 78, 100, 28), page);
  OrderDefaults = Button(u"D&efaults"_s, u"OrderDefaults", QRect(left, 140, 100, 28), page);
  connect(OrderUp, &QPushButton::clicked, this, [this] { MoveOrder(-1); });
  connect(OrderDown, &QPushButton::clicked, this, [this] { MoveOrder(1); });
  connect(OrderDefaults, &QPushButton::clicked, this, &TViewConfig::ResetOrder);
}

void TViewConfig::BuildNamesTab(QWidget* page) {
  FieldNameGrid = MakeGrid(page, u"FieldNameGrid"_s, {u"FIELD"_s, u"NAME TO USE"_s}, 2,
                           kFieldColumnWidth + kNameColumnWidth + kGridExtraWidth, true);
}

// ---- Showing

void TViewConfig::showEvent(QShowEvent* event) {
  // presented_ makes Present run once, on the first show that is not the window coming back from
  // the task bar, and before QDialog::showEvent.
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    Present();
  }
  QDialog::showEvent(event);
}

void TViewConfig::Present() {
  // Already on its way to the screen, so the show inside is a no-op; the window only takes
  // its fonts, size, place and colours before it appears. The swatches are painted after the
  // colours, which would give them the window's background.
  ui::ShowWindow(*this, look_, dialogs_);
  // Column widths and row height are scaled from look_.scale_factor.
  SizeGridColumns();

  TitleFont->setText(FontCaption(settings_.grid_title_font));
  GridFont->setText(FontCaption(settings_.grid_font));
  PaintSwatch(TitleColor, settings_.grid_title_background);
  PaintSwatch(CellColor, settings_.grid_cell_color);
  // The stored alignment uses the same 1, 2 and 3 the radio buttons write.
  switch (settings_.grid_title_alignment) {
    case 1:
      TitleLeft->setChecked(true);
      break;
    case 2:
      TitleCenter->setChecked(true);
      break;
    case 3:
      TitleRight->setChecked(true);
      break;
    default:
      break;  // a value from nowhere selects no button
  }
  FillGrids();
}

void TViewConfig::SizeGridColumns() {
  // Sets each listed column to its scaled design width, in order from column 0, and the grid's row
  // height to the scaled kRowHeight.
  const auto size = [this](QTableWidget* grid, std::initializer_list<int> widths) {
    int column = 0;
    for (const int width : widths)
      grid->setColumnWidth(column++, Scaled(width, look_.scale_factor));
    grid->verticalHeader()->setDefaultSectionSize(Scaled(kRowHeight, look_.scale_factor));
  };
  size(FieldsToDisplay, {kFieldColumnWidth, kShortColumnWidth});
  size(FieldWidthGrid, {kFieldColumnWidth, kShortColumnWidth});
  size(FieldOrderGrid, {kOrderColumnWidth});
  size(FieldNameGrid, {kFieldColumnWidth, kNameColumnWidth});
}

void TViewConfig::FillGrids() {
  // The show and widths grids list the field titles from settings_, the names grid lists the field
  // names; only the widths and names columns are filled as editable.
  const ViewerGrids grids = GridsFromSettings(settings_);
  GridColumn titles;
  GridColumn names;
  for (int f = 0; f < kRows; ++f) {
    titles[static_cast<size_t>(f)] = settings_.fields[static_cast<size_t>(f)].title;
    // FieldName takes the 1-based field number.
    names[static_cast<size_t>(f)] = store::FieldName(f + 1);
  }
  SetColumnTexts(FieldsToDisplay, 0, titles, false);
  SetColumnTexts(FieldsToDisplay, 1, grids.shown, false);
  SetColumnTexts(FieldWidthGrid, 0, titles, false);
  SetColumnTexts(FieldWidthGrid, 1, grids.widths, true);
  SetColumnTexts(FieldOrderGrid, 0, grids.order, false);
  SetColumnTexts(FieldNameGrid, 0, names, false);
  SetColumnTexts(FieldNameGrid, 1, grids.titles, true);
}

// ---- Changes that take effect at once

void TViewConfig::ChooseTitleColor() {
  if (const std::optional<int> color = dialogs_.ChooseColor(settings_.grid_title_background)) {
    settings_.grid_title_background = *color;
    PaintSwatch(TitleColor, *color);
  }
}

void TViewConfig::ChooseCellColor() {
  if (const std::optional<int> color = dialogs_.ChooseColor(settings_.grid_cell_color)) {
    settings_.grid_cell_color = *color;
    PaintSwatch(CellColor, *color);
  }
}

void TViewConfig::ChooseTitleFont() {
  if (std::optional<store::GridFont> font = dialogs_.ChooseFont(settings_.grid_title_font)) {
    settings_.grid_title_font = std::move(*font);
    TitleFont->setText(FontCaption(settings_.grid_title_font));
  }
}

void TViewConfig::ChooseGridFont() {
  if (std::optional<store::GridFont> font = dialogs_.ChooseFont(settings_.grid_font)) {
    settings_.grid_font = std::move(*font);
    GridFont->setText(FontCaption(settings_.grid_font));
  }
}

// ---- The grids

void TViewConfig::ToggleShown(int row, int column) {
  // Only the DISPLAY IT column toggles; a double click on the field title is ignored.
  if (column != 1 || row < 0 || row >= kRows) return;
  SetCell(FieldsToDisplay, row, 1, ToggledShown(CellText(FieldsToDisplay, row, 1)), false);
}

void TViewConfig::MoveOrder(int step) {
  // currentRow is -1 when no row is current; MoveOrderRow is left to handle that and the grid
  // ends.
  const int row = FieldOrderGrid->currentRow();
  GridColumn rows = ColumnTexts(FieldOrderGrid, 0);
  const int moved_to = MoveOrderRow(rows, row, step);
  // When MoveOrderRow reports the row where it was, the grid is not rewritten.
  if (moved_to == row) return;
  SetColumnTexts(FieldOrderGrid, 0, rows, false);
  FieldOrderGrid->setCurrentCell(moved_to, 0);
}

void TViewConfig::ResetOrder() {
  if (!dialogs_.Ask(u"Re-Order"_s,
                    u"This will set the order of fields to the program defaults.  Continue?"_s)) {
    return;
  }
  // Runs only after the user confirms; the default order comes from settings_.fields, and the
  // other grids keep their contents.
  SetColumnTexts(FieldOrderGrid, 0, DefaultOrderRows(settings_.fields), false);
}

// ---- Closing

void TViewConfig::done(int result) {
  // A window never presented never had its grids filled, so they are not read; a refused duplicate
  // name returns without calling QDialog::done, so the window stays open.
  if (presented_ && !TakeGrids()) return;
  workspace_.SetViewerOptions();
  QDialog::done(result);
}

ViewerGrids TViewConfig::ReadGrids() {
  // Text typed into a cell not yet left is committed first, so it counts; only these two grids can
  // have an editor.
  for (QTableWidget* grid : {FieldWidthGrid, FieldNameGrid}) CommitOpenEditor(grid);
  ViewerGrids grids;
  grids.shown = ColumnTexts(FieldsToDisplay, 1);
  grids.widths = ColumnTexts(FieldWidthGrid, 1);
  grids.order = ColumnTexts(FieldOrderGrid, 0);
  grids.titles = ColumnTexts(FieldNameGrid, 1);
  return grids;
}

bool TViewConfig::TakeGrids() {
  ViewerGrids grids = ReadGrids();
  // The duplicate check comes before ApplyViewerGrids, so a refused close leaves settings_
  // unchanged by the grids and shows the Names tab with the focus on its grid.
  if (const std::optional<QString> name = FindDuplicateTitle(grids.titles)) {
    dialogs_.ShowMessage(
        u"Error"_s, u"Two field names have the same name \"%1\".  Please change one."_s.arg(*name),
        store::MessageIcon::kError);
    Notebook->setCurrentIndex(kNamesTab);
    FieldNameGrid->setFocus();
    return false;
  }
  // grids is passed as a modifiable local; the loop then rewrites every width cell whose text
  // differs from grids.widths, so the grid shows the widths as they stand after applying.
  ApplyViewerGrids(grids, settings_);
  for (int row = 0; row < kRows; ++row) {
    const QString& width = grids.widths[static_cast<size_t>(row)];
    if (CellText(FieldWidthGrid, row, 1) != width) SetCell(FieldWidthGrid, row, 1, width, true);
  }
  return true;
}

}  // namespace edit
