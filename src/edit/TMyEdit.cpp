/*
 * A modal record-entry window for one record of the workspace's table. The constructor lays out
 * the form controls at fixed design positions, builds the menu bar and fills the three editable
 * combos from the pick lists. Run then calls Prepare and exec. Prepare scales the form, sets the
 * field titles, loads the current record or a cleared one, and takes a snapshot of the values.
 * ValuesChanged compares against that snapshot before the window exits or moves to another record.
 * Updates are checked by CheckForUpdate, then inserted or edited and posted on the table. An event
 * filter on every child turns Enter into a fixed focus cycle and Escape into Exit, and reformats a
 * number field when it loses the focus. In browse mode every command that writes is disabled.
 */
#include "edit/TMyEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <limits>
#include <vector>

#include "edit/RecordPrintout.h"
#include "edit/TMyMiscellaneous.h"
#include "ui/MenuKeys.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Design layout: rows 27 pixels apart, labels at the left of each column.
constexpr int kRowTop = 10;
constexpr int kRowStep = 27;
constexpr int kRowHeight = 22;
constexpr int kLeftLabel = 8;
constexpr int kLeftControl = 104;
constexpr int kRightLabel = 330;
constexpr int kRightControl = 424;
constexpr int kLabelWidth = 92;
// The form's size at a scale factor of 1. Prepare multiplies both sides by the workspace's scale
// factor.
constexpr QSize kFormSize(608, 326);

// Top of a numbered row. For example, row 0 is at 10, row 3 at 10 + 3 × 27 = 91, and row 10 at
// 280, which is below the last row of fields.
int Row(int row) { return kRowTop + row * kRowStep; }

// What a control takes: the field's width, but for the numbers, whose shown text carries
// grouping marks (a quantity of 12345 shows as "12,345"), the room the snapshot keeps, so
// that showing a stored number never cuts it.
int MaxLength(int field) {
  // Looks the field up by number. Any kind other than money or whole number takes its plain stored
  // width.
  switch (store::FieldByNumber(field).kind) {
    case store::FieldKind::kMoney:
    case store::FieldKind::kWholeNumber:
      return KeptWidth(field);
    default:
      return store::FieldByNumber(field).width;
  }
}

// The order Enter moves the focus in, by field number.
constexpr std::array<int, 20> kEnterCycle{1,  2,  3,  15, 5,  4,  9,  10, 14, 11,
                                          16, 12, 17, 18, 19, 20, 13, 6,  7,  8};

}  // namespace

// browse_mode_ is taken from the workspace once here. ApplyBrowseMode runs only from this
// constructor.
TMyEdit::TMyEdit(store::Workspace& workspace, store::Dialogs& dialogs, PickLists& lists,
                 QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      lists_(lists),
      browse_mode_(workspace.browse_mode()) {
  setObjectName(u"TMyEdit"_s);
  setWindowTitle(u"Edit"_s);
  setModal(true);
  QFont font(u"Arial"_s);
  font.setPointSize(9);
  setFont(font);
  BuildControls();
  // BuildMenu puts its bar into the layout that BuildControls creates, so the two calls must stay
  // in this order.
  BuildMenu();
  ui::MenuKeys::GiveMenuKeysPriority(*this);
  // Fills all three combos now. FillCombo then reruns for a single list whenever PickLists emits
  // Changed with that list.
  for (int list = 0; list < kPickListCount; ++list) FillCombo(static_cast<PickList>(list));
  connect(&lists_, &PickLists::Changed, this, &TMyEdit::FillCombo);
  // Needs the menu actions and buttons made above, because it disables them.
  if (browse_mode_) ApplyBrowseMode();
  // setChecked emits toggled when the state changes, and add_flag's handler writes the same value
  // back into the settings.
  MenuDefaultsWithAdd->setChecked(workspace_.settings().record_defaults.load_with_add);
  MenuDefaultsWithClear->setChecked(workspace_.settings().record_defaults.load_with_clear);
  // The window sees Enter before its controls do.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  ui::RecordDesign(*this, dialogs_);
}

TMyEdit::~TMyEdit() = default;

// Puts every control on form_ at design coordinates. labels_ is indexed by field number less one.
// The Approx and Wanted fields get no label here, so Prepare skips null slots.
void TMyEdit::BuildControls() {
  auto* form = new QWidget(this);
  form_ = form;
  // Fixed at design size for now; Prepare resizes it by the scale factor before each showing.
  form->setFixedSize(kFormSize);
  // The margins are zero, so the window is just the form plus the menu bar added later.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  const auto make_label = [&](int field, int x, int y) {
    auto* label = new QLabel(form);
    label->setObjectName(QString::fromUtf8(store::FieldByNumber(field).name) + u"Label"_s);
    // Three pixels lower and four shorter than a control, so the 18-pixel label sits inside the
    // 22-pixel row. For example, field 2's label spans y 40 to 58.
    label->setGeometry(x, y + 3, kLabelWidth, kRowHeight - 4);
    labels_[static_cast<size_t>(field - 1)] = label;
    return label;
  };
  const auto make_edit = [&](const QString& name, int field, int x, int y, int width) {
    auto* edit = new QLineEdit(form);
    edit->setObjectName(name);
    edit->setGeometry(x, y, width, kRowHeight);
    // Number fields get the kept width rather than the field width, so grouping marks fit.
    edit->setMaxLength(MaxLength(field));
    return edit;
  };
  const auto make_combo = [&](const QString& name, int field, int x, int y, int width) {
    auto* combo = new QComboBox(form);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed values join the list through an update only, never on Enter.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No cap on the item count, so no pick-list entry is dropped.
    combo->setMaxCount(std::numeric_limits<int>::max());
    combo->setGeometry(x, y, width, kRowHeight);
    // Combo fields limit typed text to the field's plain width.
    combo->lineEdit()->setMaxLength(store::FieldByNumber(field).width);
    return combo;
  };
  const auto make_check = [&](const QString& name, int x, int y) {
    auto* box = new QCheckBox(form);
    box->setObjectName(name);
    box->setGeometry(x, y, 140, kRowHeight);
    return box;
  };
  const auto make_button = [&](const QString& name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, form);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // No button turns into the dialog's default, so Enter never presses one. The event filter
    // makes Enter a focus move instead.
    button->setAutoDefault(false);
    return button;
  };

  // Left column.
  make_label(1, kLeftLabel, Row(0));
  // Rows follow the screen layout, not field numbers. For example, Row(3) holds field 5 and Row(4)
  // holds field 4.
  Country = make_combo(u"Country"_s, 1, kLeftControl, Row(0), 170);
  make_label(2, kLeftLabel, Row(1));
  FaceValue = make_edit(u"FaceValue"_s, 2, kLeftControl, Row(1), 170);
  make_label(3, kLeftLabel, Row(2));
  Year = make_edit(u"Year"_s, 3, kLeftControl, Row(2), 64);
  // The check box captions come from the field titles in Prepare, not from here.
  Approx = make_check(u"Approx"_s, 180, Row(2));
  make_label(5, kLeftLabel, Row(3));
  MintMark = make_edit(u"MintMark"_s, 5, kLeftControl, Row(3), 40);
  Wanted = make_check(u"Wanted"_s, 180, Row(3));
  make_label(4, kLeftLabel, Row(4));
  Condition = make_combo(u"Condition"_s, 4, kLeftControl, Row(4), 216);
  make_label(9, kLeftLabel, Row(5));
  Topic = make_combo(u"Topic"_s, 9, kLeftControl, Row(5), 170);
  make_label(10, kLeftLabel, Row(6));
  Description = make_edit(u"Description"_s, 10, kLeftControl, Row(6), 216);
  make_label(11, kLeftLabel, Row(7));
  PurchDate = make_edit(u"PurchDate"_s, 11, kLeftControl, Row(7), 90);
  // One pixel higher and two taller than the 22-pixel edit beside it, so the two line up.
  BlankDate = make_button(u"BlankDate"_s, u"Blank Date"_s, QRect(200, Row(7) - 1, 84, 24));

  // Right column.
  UserDef1 = make_edit(u"UserDef1"_s, 17, kRightControl, Row(0), 176);
  UserDef2 = make_edit(u"UserDef2"_s, 18, kRightControl, Row(1), 176);
  UserDef3 = make_edit(u"UserDef3"_s, 19, kRightControl, Row(2), 176);
  UserDef4 = make_edit(u"UserDef4"_s, 20, kRightControl, Row(3), 176);
  // Labels for fields 17 to 20 go on rows 0 to 3, beside the user-defined edits above.
  for (int field = 17; field <= 20; ++field) make_label(field, kRightLabel, Row(field - 17));
  make_label(13, kRightLabel, Row(4));
  Quantity = make_edit(u"Quantity"_s, 13, kRightControl, Row(4), 70);
  make_label(6, kRightLabel, Row(5));
  PurchasePrice = make_edit(u"PurchasePrice"_s, 6, kRightControl, Row(5), 86);
  make_label(7, kRightLabel, Row(6));
  MarketValue = make_edit(u"MarketValue"_s, 7, kRightControl, Row(6), 86);
  make_label(8, kRightLabel, Row(7));
  PremiumValue = make_edit(u"PremiumValue"_s, 8, kRightControl, Row(7), 86);
  // All four number edits are right-aligned, so their digits line up.
  for (QLineEdit* price : {PurchasePrice, MarketValue, PremiumValue, Quantity}) {
    price->setAlignment(Qt::AlignRight);
  }
  TotalsLabel = new QLabel(u"Totals"_s, form);
  TotalsLabel->setObjectName(u"TotalsLabel"_s);
  ui::MarkHeading(*TotalsLabel);
  QFont bold = TotalsLabel->font();
  bold.setBold(true);
  TotalsLabel->setFont(bold);
  TotalsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The Totals heading sits at x 514 on row 4, beside Quantity. The three total labels below it
  // share the same column on rows 5 to 7, beside their price fields.
  TotalsLabel->setGeometry(514, Row(4), 88, kRowHeight);
  const auto make_total = [&](const QString& name, int row) {
    auto* total = new QLabel(form);
    total->setObjectName(name);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setGeometry(514, Row(row), 88, kRowHeight);
    return total;
  };
  TotalPPriceLabel = make_total(u"TotalPPriceLabel"_s, 5);
  TotalMValueLabel = make_total(u"TotalMValueLabel"_s, 6);
  TotalPValueLabel = make_total(u"TotalPValueLabel"_s, 7);

  // Across the window.
  make_label(14, kLeftLabel, Row(8));
  // Runs from x 104 to 602, across both columns.
  Comments = make_edit(u"Comments"_s, 14, kLeftControl, Row(8), 498);
  make_label(12, kLeftLabel, Row(9));
  Misc = make_edit(u"Misc"_s, 12, kLeftControl, Row(9), 410);
  MiscSelect = make_button(u"MiscSelect"_s, u"Select"_s, QRect(520, Row(9) - 1, 82, 24));

  // Row(10) + 8 = 288, so the 28-pixel buttons end at 316, inside the 326-pixel form.
  const int buttons_top = Row(10) + 8;
  // Button i starts at x 8 + 100i. The sixth (i = 5) spans 508 to 602, inside the 608-pixel form.
  const auto bottom = [&](int i) { return QRect(8 + i * 100, buttons_top, 94, 28); };
  // "&&" shows a literal ampersand; the single "&" marks the Alt key.
  UpdateExitButton = make_button(u"UpdateExitButton"_s, u"&Update && Exit"_s, bottom(0));
  UpdateButton = make_button(u"UpdateButton"_s, u"Upd&ate"_s, bottom(1));
  ClearButton = make_button(u"ClearButton"_s, u"C&lear"_s, bottom(2));
  CancelButton = make_button(u"CancelButton"_s, u"E&xit"_s, bottom(3));
  PrevButton = make_button(u"PrevButton"_s, u"&Previous"_s, bottom(4));
  NextButton = make_button(u"NextButton"_s, u"&Next"_s, bottom(5));

  // Tab follows the order of the fields as the record lists them, then the buttons.
  const std::vector<QWidget*> tab_order{
      Country,     FaceValue,     Year,        Approx,       MintMark,         Condition,
      Topic,       Description,   Comments,    PurchDate,    BlankDate,        Wanted,
      Misc,        MiscSelect,    UserDef1,    UserDef2,     UserDef3,         UserDef4,
      Quantity,    PurchasePrice, MarketValue, PremiumValue, UpdateExitButton, UpdateButton,
      ClearButton, CancelButton,  PrevButton,  NextButton};
  // Chains each control to the next, so Tab goes from Country to FaceValue, from Year to Approx,
  // and so on, down to NextButton.
  for (size_t i = 1; i < tab_order.size(); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);

  connect(UpdateExitButton, &QPushButton::clicked, this, &TMyEdit::UpdateExit);
  connect(UpdateButton, &QPushButton::clicked, this, &TMyEdit::UpdateRecord);
  connect(ClearButton, &QPushButton::clicked, this, &TMyEdit::ClearRecord);
  connect(CancelButton, &QPushButton::clicked, this, &TMyEdit::ExitWindow);
  connect(PrevButton, &QPushButton::clicked, this, &TMyEdit::PreviousRecord);
  connect(NextButton, &QPushButton::clicked, this, &TMyEdit::NextRecord);
  // Clears the date directly. Values treats any text IsBlankDate accepts as an empty date.
  connect(BlankDate, &QPushButton::clicked, PurchDate, &QLineEdit::clear);
  connect(MiscSelect, &QPushButton::clicked, this, &TMyEdit::SelectMiscellaneous);
  // SetValues blocks this signal, so only a user's tick runs WantedToggled.
  connect(Wanted, &QCheckBox::toggled, this, &TMyEdit::WantedToggled);
}

void TMyEdit::BuildMenu() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName(u"EditMenuBar"_s);
  layout()->setMenuBar(bar);
  // slot is a pointer to a TMyEdit member. The generic lambda lets each call pass a different one.
  const auto add = [this](QMenu* menu, const QString& name, const QString& caption,
                          const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QMenu* file = bar->addMenu(u"&File"_s);
  MenuNewRecord = add(file, u"EditMenuNewRecord"_s, u"N&ew Record"_s, QKeySequence(u"Ctrl+E"_s),
                      &TMyEdit::NewRecord);
  MenuCopyRecord = add(file, u"EditMenuCopyRecord"_s, u"Cop&y Record"_s, QKeySequence(u"Ctrl+Y"_s),
                       &TMyEdit::CopyRecord);
  MenuClearRecord = add(file, u"EditMenuClearRecord"_s, u"&Clear Record"_s,
                        QKeySequence(u"Ctrl+L"_s), &TMyEdit::ClearRecord);
  MenuUpdateRecord = add(file, u"EditMenuUpdateRecord"_s, u"Up&date Record"_s,
                         QKeySequence(u"Ctrl+R"_s), &TMyEdit::UpdateRecord);
  MenuUpdateExit = add(file, u"EditMenuUpdateExit"_s, u"&Update && Exit"_s,
                       QKeySequence(u"Ctrl+U"_s), &TMyEdit::UpdateExit);
  MenuPrintRecord = add(file, u"EditMenuPrintRecord"_s, u"Prin&t Record"_s,
                        QKeySequence(u"Ctrl+T"_s), &TMyEdit::PrintRecord);
  file->addSeparator();
  MenuPreviousRecord = add(file, u"EditMenuPreviousRecord"_s, u"&Previous Record"_s,
                           QKeySequence(u"Ctrl+P"_s), &TMyEdit::PreviousRecord);
  MenuNextRecord = add(file, u"EditMenuNextRecord"_s, u"&Next Record"_s, QKeySequence(u"Ctrl+N"_s),
                       &TMyEdit::NextRecord);
  file->addSeparator();
  // Exit has no shortcut of its own; Escape reaches ExitWindow through keyPressEvent and the event
  // filter.
  MenuExit = add(file, u"EditMenuExit"_s, u"E&xit"_s, QKeySequence(), &TMyEdit::ExitWindow);

  QMenu* edit = bar->addMenu(u"&Edit"_s);
  const auto add_edit = [&](const QString& name, const QString& caption, const QString& keys) {
    QAction* action = edit->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(keys));
    // All four edit actions share EditSelection, which tells them apart by comparing the action
    // pointer.
    connect(action, &QAction::triggered, this, [this, action] { EditSelection(action); });
    return action;
  };
  MenuCut = add_edit(u"EditMenuCut"_s, u"Cu&t"_s, u"Ctrl+X"_s);
  MenuCopy = add_edit(u"EditMenuCopy"_s, u"&Copy"_s, u"Ctrl+C"_s);
  MenuPaste = add_edit(u"EditMenuPaste"_s, u"&Paste"_s, u"Ctrl+V"_s);
  MenuDelete = add_edit(u"EditMenuDelete"_s, u"&Delete"_s, u"Ctrl+D"_s);

  MenuDefaults = bar->addMenu(u"&Defaults"_s);
  MenuLoadDefaults = add(MenuDefaults, u"EditMenuLoadDefaults"_s, u"&Load In Saved Defaults"_s,
                         QKeySequence(u"Ctrl+Q"_s), &TMyEdit::LoadSavedDefaults);
  MenuSaveDefaults =
      add(MenuDefaults, u"EditMenuSaveDefaults"_s, u"&Save Current Values As Defaults"_s,
          QKeySequence(u"Ctrl+S"_s), &TMyEdit::SaveAsDefaults);
  MenuDefaults->addSeparator();
  const auto add_flag = [this](const QString& name, const QString& caption, const QString& keys,
                               bool store::RecordDefaults::*flag) {
    QAction* action = MenuDefaults->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(keys));
    action->setCheckable(true);
    // Changes the live setting through the member pointer as soon as the item is ticked. The
    // toggle itself does not write settings out.
    connect(action, &QAction::toggled, this,
            [this, flag](bool on) { workspace_.settings().record_defaults.*flag = on; });
    return action;
  };
  MenuDefaultsWithClear = add_flag(u"EditMenuDefaultsWithClear"_s, u"Load Defaults With &Clear"_s,
                                   u"Ctrl+W"_s, &store::RecordDefaults::load_with_clear);
  MenuDefaultsWithAdd = add_flag(u"EditMenuDefaultsWithAdd"_s, u"Load Defaults With &Add"_s,
                                 u"Ctrl+A"_s, &store::RecordDefaults::load_with_add);

  // Help is an action on the bar itself, not a menu.
  MenuHelp = bar->addAction(u"&Help"_s);
  MenuHelp->setObjectName(u"EditMenuHelp"_s);
  MenuHelp->setShortcut(QKeySequence(u"Ctrl+H"_s));
  connect(MenuHelp, &QAction::triggered, this, [this] { workspace_.ShowHelp(u"Input Window"_s); });
}

// Copy Record, Print Record, Previous, Next, Exit and Help stay enabled, along with the Exit,
// Previous and Next buttons.
void TMyEdit::ApplyBrowseMode() {
  for (QAction* item : {MenuNewRecord, MenuClearRecord, MenuUpdateRecord, MenuUpdateExit, MenuCut,
                        MenuCopy, MenuPaste, MenuDelete, MenuLoadDefaults, MenuSaveDefaults,
                        MenuDefaultsWithClear, MenuDefaultsWithAdd}) {
    item->setEnabled(false);
  }
  // The whole Defaults menu is disabled as well as its items.
  MenuDefaults->setEnabled(false);
  for (QPushButton* button : {UpdateExitButton, UpdateButton, ClearButton}) {
    button->setEnabled(false);
  }
}

// ---- Showing

int TMyEdit::Run() {
  // Prepare runs on every showing, so titles, scale and the record are fresh each time.
  Prepare();
  return exec();
}

void TMyEdit::Prepare() {
  // The form holding the controls grows with them at larger screen sizes.
  const double factor = workspace_.scale_factor();
  // For example, a factor of 1.5 gives a form of 912 × 489.
  form_->setFixedSize(qRound(kFormSize.width() * factor), qRound(kFormSize.height() * factor));
  ui::ShowWindow(*this, ui::LookOf(workspace_, ui::kEditColors, true), dialogs_);
  // Titles come from the database settings each time, so a renamed field shows under its new name.
  const std::array<QString, store::kFieldCount> titles = Titles();
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (QLabel* label = labels_[static_cast<size_t>(field - 1)]) {
      label->setText(titles[static_cast<size_t>(field - 1)]);
    }
  }
  // The mask is rebuilt from the current date display's separator on each showing.
  PurchDate->setInputMask(DateMask(store::CurrentDateDisplay().Separator()));
  Approx->setText(titles[kApproxField - 1]);
  Wanted->setText(titles[kWantedField - 1]);
  // With no record to show, editing or copying one starts a new one instead.
  if (edit_mode_ != kAdd && workspace_.MyTable()->IsEmpty()) edit_mode_ = kAdd;
  // Edit and Copy show the table's current record; Add shows the new-record values.
  if (edit_mode_ == kEdit || edit_mode_ == kCopy) {
    LoadInData();
  } else {
    DoClear(ClearKind::kNewRecord);
  }
  // The snapshot is taken after loading, so the loaded values count as unchanged.
  SaveValues();
  Country->setFocus();
}

// ---- Values

EditValues TMyEdit::Values() const {
  EditValues values;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    // The two check fields have no text control; they are read from isChecked below.
    if (field == kApproxField || field == kWantedField) continue;
    QWidget* control = ControlOf(field);
    // Combos give their typed text. Every other field control is a QLineEdit, so the cast is
    // unchecked.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      values.text(field) = combo->currentText();
    } else {
      values.text(field) = static_cast<QLineEdit*>(control)->text();
    }
  }
  // An empty date mask is an empty date.
  if (IsBlankDate(values.text(kPurchDateField))) values.text(kPurchDateField).clear();
  values.approx = Approx->isChecked();
  values.wanted = Wanted->isChecked();
  return values;
}

void TMyEdit::SetValues(const EditValues& values) {
  for (int field = 1; field <= store::kFieldCount; ++field) {
    if (field == kApproxField || field == kWantedField) continue;
    QWidget* control = ControlOf(field);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      // setEditText changes only the typed text; the offered items stay as they are.
      combo->setEditText(values.text(field));
    } else {
      static_cast<QLineEdit*>(control)->setText(values.text(field));
    }
  }
  // Typing into the date starts at its first digit.
  PurchDate->setCursorPosition(0);
  // Without the blocker, loading a record would run WantedToggled and overwrite saved_quantity_
  // and Quantity. LoadInData and DoClear set those themselves. Approx has no handler, so it needs
  // none.
  const QSignalBlocker quiet(Wanted);
  Approx->setChecked(values.approx);
  Wanted->setChecked(values.wanted);
}

// Field numbers run from 1 to 20. Any other number, zero included, falls through to UserDef4.
QWidget* TMyEdit::ControlOf(int field) const {
  switch (field) {
    case 1:
      return Country;
    case 2:
      return FaceValue;
    case 3:
      return Year;
    case 4:
      return Condition;
    case 5:
      return MintMark;
    case 6:
      return PurchasePrice;
    case 7:
      return MarketValue;
    case 8:
      return PremiumValue;
    case 9:
      return Topic;
    case 10:
      return Description;
    case 11:
      return PurchDate;
    case 12:
      return Misc;
    case 13:
      return Quantity;
    case 14:
      return Comments;
    case 15:
      return Approx;
    case 16:
      return Wanted;
    case 17:
      return UserDef1;
    case 18:
      return UserDef2;
    case 19:
      return UserDef3;
    default:
      return UserDef4;
  }
}

// The record's quantity is kept apart from the shown text. Quantity is disabled while Wanted is
// ticked.
void TMyEdit::LoadInData() {
  const LoadedRecord loaded =
      LoadRecord(*workspace_.MyTable(), store::CurrentDateDisplay(), Formats());
  SetValues(loaded.values);
  saved_quantity_ = loaded.saved_quantity;
  Quantity->setEnabled(!loaded.values.wanted);
  CalcTotals();
}

void TMyEdit::DoClear(ClearKind kind) {
  const EditValues values = ClearedValues(kind, workspace_.settings().record_defaults);
  SetValues(values);
  // Taken before the next line shows 0, so unticking Wanted brings back the cleared quantity.
  saved_quantity_ = values.text(kQuantityField);
  if (values.wanted) Quantity->setText(u"0"_s);
  Quantity->setEnabled(!values.wanted);
  CalcTotals();
}

// Later changes are measured against this copy of the shown values.
void TMyEdit::SaveValues() { snapshot_ = Snapshot(Values()); }

bool TMyEdit::ValuesChanged() const { return edit::ValuesChanged(Values(), snapshot_); }

void TMyEdit::CalcTotals() {
  const Totals totals = edit::CalcTotals(Values(), Formats());
  TotalPPriceLabel->setText(totals.purchase_price);
  TotalMValueLabel->setText(totals.market_value);
  TotalPValueLabel->setText(totals.premium_value);
}

void TMyEdit::WantedToggled(bool checked) {
  if (checked) {
    // Only the first KeptWidth characters are kept. Unticking puts them back in the else branch.
    saved_quantity_ = Quantity->text().left(KeptWidth(kQuantityField));
    Quantity->setText(u"0"_s);
    Quantity->setEnabled(false);
  } else {
    Quantity->setEnabled(true);
    Quantity->setText(saved_quantity_);
  }
  CalcTotals();
}

void TMyEdit::LeaveNumberField(int field) {
  auto* edit = static_cast<QLineEdit*>(ControlOf(field));
  // TextOnLeaving gives a value only when the text should change. A reformatted quantity also
  // becomes the one Wanted restores.
  if (const std::optional<QString> text = TextOnLeaving(field, edit->text(), Formats())) {
    edit->setText(*text);
    if (field == kQuantityField) saved_quantity_ = *text;
  }
  CalcTotals();
}

void TMyEdit::FillCombo(PickList list) {
  // Any list other than Country or Topic fills Condition.
  QComboBox* combo = list == PickList::kCountry ? Country
                     : list == PickList::kTopic ? Topic
                                                : Condition;
  // The typed text stays as it is; only the offered values change.
  const QString text = combo->currentText();
  // Keeps clear and addItems from emitting the combo's signals while the items are replaced.
  const QSignalBlocker quiet(combo);
  combo->clear();
  combo->addItems(lists_.items(list));
  combo->setEditText(text);
}

// Built from the settings on every call, so a format change takes effect at the next use.
NumberFormats TMyEdit::Formats() const {
  const store::MiscSettings& misc = workspace_.settings().misc;
  return {misc.currency_format, misc.numeric_format, workspace_.intl()};
}

std::array<QString, store::kFieldCount> TMyEdit::Titles() const {
  std::array<QString, store::kFieldCount> titles;
  for (int field = 1; field <= store::kFieldCount; ++field) {
    titles[static_cast<size_t>(field - 1)] = workspace_.settings().database.FieldTitle(field);
  }
  return titles;
}

// ---- Writing

bool TMyEdit::DoUpdate() {
  // Data may be looked at but not changed: nothing is ever written from here.
  if (browse_mode_) return false;
  // Read once, so the check and the write see the same values.
  const EditValues values = Values();
  const auto checked = CheckForUpdate(values, store::CurrentDateDisplay(), Formats(), Titles(),
                                      QDate::currentDate());
  // On failure the message is shown and the focus goes to the field it names. Nothing is written.
  if (const auto* error = std::get_if<UpdateError>(&checked)) {
    dialogs_.ShowMessage(u"Error"_s, error->message, store::MessageIcon::kError);
    ControlOf(error->field)->setFocus();
    return false;
  }
  // The three combo texts join their pick lists once the values pass the check, before the table
  // is touched.
  lists_.Add(PickList::kCountry, values.text(kCountryField));
  lists_.Add(PickList::kTopic, values.text(kTopicField));
  lists_.Add(PickList::kCondition, values.text(kConditionField));

  dbase::Table& table = *workspace_.MyTable();
  // Add and Copy insert a new row; Edit changes the record the cursor is on.
  if (edit_mode_ == kAdd || edit_mode_ == kCopy) {
    table.Insert();
  } else {
    table.Edit();
  }
  try {
    SetRecordFields(table, values, std::get<CheckedRecord>(checked));
    table.Post();
  } catch (...) {
    // Nothing half-done stays behind: the record is as before, and the mode unchanged, so
    // that a second try inserts (or edits) the same way instead of overwriting the record
    // the cursor is on.
    table.Cancel();
    // The exception still reaches the caller after the cancel.
    throw;
  }
  // From now on the window edits the record just posted, so a second Update changes it instead of
  // inserting another.
  edit_mode_ = kEdit;
  return true;
}

// ---- Commands

void TMyEdit::UpdateExit() {
  // Closes only when the update went through. done then saves the lists.
  if (DoUpdate()) accept();
}

void TMyEdit::UpdateRecord() {
  // A fresh snapshot, so the values just written count as unchanged.
  if (DoUpdate()) SaveValues();
}

// Leaves edit_mode_ and the snapshot as they are. The cleared values count as changed against the
// last snapshot.
void TMyEdit::ClearRecord() { DoClear(ClearKind::kClear); }

void TMyEdit::LoadSavedDefaults() { DoClear(ClearKind::kLoadDefaults); }

void TMyEdit::SaveAsDefaults() {
  // The current values become the stored defaults and are written out at once.
  StoreDefaults(Values(), workspace_.settings().record_defaults);
  workspace_.WriteGlobalSettings();
}

void TMyEdit::ExitWindow() {
  // Browse mode never asks, because nothing there can be updated. A true answer from Ask means
  // leave.
  if (!browse_mode_ && ValuesChanged() &&
      !dialogs_.Ask(u"Warning"_s, u"Data has changed.  Do you want to exit without updating?"_s)) {
    return;
  }
  accept();
}

// True means go on. Yes goes on only if the update succeeded; No goes on without writing.
bool TMyEdit::UpdateBeforeLeaving(const QString& question) {
  switch (dialogs_.AskYesNoCancel(u"Warning"_s, question)) {
    case store::Answer::kCancel:
      return false;
    case store::Answer::kYes:
      return DoUpdate();
    case store::Answer::kNo:
      return true;
  }
  // Reached only for an answer other than the three above.
  return false;
}

void TMyEdit::Step(bool forward) {
  const QString where = forward ? u"next"_s : u"previous"_s;
  if (!browse_mode_) {
    // A record being added or copied is not yet in the table, so the question comes even when
    // nothing was typed.
    if (edit_mode_ == kAdd || edit_mode_ == kCopy) {
      if (!UpdateBeforeLeaving(u"This record has not been updated yet.  Update this record "
                               u"before moving to the %1 record?"_s.arg(where))) {
        return;
      }
    } else if (ValuesChanged() &&
               !UpdateBeforeLeaving(u"Data has changed.  Update this record before moving to "
                                    u"the %1 record?"_s.arg(where))) {
      return;
    }
  }
  dbase::Table& table = *workspace_.MyTable();
  if (forward) {
    table.Next();
  } else {
    table.Prior();
  }
  // After a move the window edits the record under the cursor. If the table is empty, it falls
  // back to a new record in Add mode.
  edit_mode_ = kEdit;
  if (table.IsEmpty()) {
    DoClear(ClearKind::kNewRecord);
    edit_mode_ = kAdd;
  } else {
    LoadInData();
  }
  // Whatever is now shown becomes the new baseline for ValuesChanged.
  SaveValues();
}

void TMyEdit::PreviousRecord() { Step(false); }

void TMyEdit::NextRecord() { Step(true); }

void TMyEdit::NewRecord() {
  if (ValuesChanged() &&
      !UpdateBeforeLeaving(u"Data has changed.  Update this record before creating new one?"_s)) {
    return;
  }
  DoClear(ClearKind::kNewRecord);
  edit_mode_ = kAdd;
  SaveValues();
  // Marks the new record in the title.
  setWindowTitle(u"Edit (New Record)"_s);
}

// Keeps the shown values and switches to Add, so the next update inserts them as a new record. The
// snapshot makes the copy count as unchanged.
void TMyEdit::CopyRecord() {
  if (!browse_mode_ && ValuesChanged() &&
      !UpdateBeforeLeaving(u"Data has changed.  Update this record before creating new one "
                           u"with the current data?"_s)) {
    return;
  }
  edit_mode_ = kAdd;
  SaveValues();
  setWindowTitle(u"Edit (New Copied Record)"_s);
}

void TMyEdit::PrintRecord() {
  EditValues values = Values();
  // The check fields print as YesNo text in their own slots.
  values.text(kApproxField) = YesNo(values.approx);
  values.text(kWantedField) = YesNo(values.wanted);
  edit::PrintRecord(dialogs_, RecordPrintLines(Titles(), values.texts));
}

void TMyEdit::SelectMiscellaneous() {
  TMyMiscellaneous chooser(workspace_.data_folder(), Misc->text(), dialogs_,
                           ui::LookOf(workspace_, std::nullopt, false), this);
  // Misc changes only when the chooser is accepted; it starts from the current Misc text.
  if (chooser.exec() == QDialog::Accepted) Misc->setText(chooser.result_text());
}

void TMyEdit::EditSelection(QAction* action) {
  QLineEdit* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // The date keeps its own text; so do the other controls.
  if (edit == nullptr || edit == PurchDate) return;
  if (action == MenuCut) {
    edit->cut();
  } else if (action == MenuCopy) {
    edit->copy();
  } else if (action == MenuPaste) {
    edit->paste();
  } else if (action == MenuDelete && edit->hasSelectedText()) {
    edit->del();
  }
}

// accept, reject and the close box all end in done, so the lists are saved on every close. If any
// list is not saved, the report comes first and the window still closes.
void TMyEdit::done(int result) {
  // The lists reach the database's files on every close, however the window is left.
  if (const std::optional<QString> not_saved =
          lists_.SaveAllLists(workspace_.database_base_path())) {
    workspace_.ReportNotSaved(*not_saved);
  }
  QDialog::done(result);
}

void TMyEdit::EnterPressed() {
  QWidget* focus = QApplication::focusWidget();
  for (size_t i = 0; i < kEnterCycle.size(); ++i) {
    QWidget* control = ControlOf(kEnterCycle[i]);
    // An editable combo's focus is its inner line edit, so a match on the parent counts too. A
    // focus outside the cycle, such as a button, changes nothing.
    if (focus != control && (focus == nullptr || focus->parentWidget() != control)) continue;
    // On to the next control that takes the focus (Quantity does not while Wanted is ticked).
    for (size_t step = 1; step < kEnterCycle.size(); ++step) {
      QWidget* next = ControlOf(kEnterCycle[(i + step) % kEnterCycle.size()]);
      if (next->isEnabled()) {
        next->setFocus();
        break;
      }
    }
    break;
  }
}

void TMyEdit::keyPressEvent(QKeyEvent* event) {
  // Escape is the Exit button, question included; only the close box leaves unasked.
  if (event->key() == Qt::Key_Escape) {
    ExitWindow();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TMyEdit::eventFilter(QObject* watched, QEvent* event) {
  // Keys pressed in a menu or an open drop-down list are theirs: Escape closes it and Enter
  // chooses; only the form's own controls take them as the window's.
  const bool in_form = watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this;
  if (event->type() == QEvent::KeyPress && in_form) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      EnterPressed();
      // Returning true consumes the key, so the control never sees Enter.
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      ExitWindow();
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease && watched == PurchDate &&
             IsBlankDate(PurchDate->text()) && !PurchDate->hasSelectedText()) {
    // A click into an empty date starts it at its first digit, wherever it landed.
    PurchDate->setCursorPosition(0);
  } else if (event->type() == QEvent::FocusOut) {
    // Reformats whichever of the four number edits just lost the focus, then updates the totals.
    for (const int field :
         {kPurchasePriceField, kMarketValueField, kPremiumValueField, kQuantityField}) {
      if (watched == ControlOf(field)) LeaveNumberField(field);
    }
  }
  // Everything not consumed above, including the click and focus-out just handled, goes on to its
  // control.
  return QDialog::eventFilter(watched, event);
}

}  // namespace edit
