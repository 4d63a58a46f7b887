/*
 * Builds a strip of ten tool buttons from kButtons, in Button order, and reports each click as
 * Clicked(Button). The strip leaves it to the receiver to act on a click. Attach registers an
 * observer on the table, which calls UpdateButtons on every notification. Detach removes that
 * observer, so the button states always follow the one attached table. Apply carries out the
 * navigation, Post, Cancel and Refresh actions on that table.
 */
#include "app/RecordNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/SpeedIcons.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row per button; a row's index is its Button value.
struct ButtonInfo {
  const char* name;
  const char* hint;
  IconName icon;
};

// The rows must stay in the enum's order: the constructor casts the index to Button and stores the
// widget at that index. Each icon lists a theme name first, then the bundled fallback.
constexpr std::array<ButtonInfo, RecordNavigator::kButtonCount> kButtons{{
    {"NavFirst", "First record", {"go-first", "nav-first"}},
    {"NavPrior", "Prior record", {"go-previous", "nav-prior"}},
    {"NavNext", "Next record", {"go-next", "nav-next"}},
    {"NavLast", "Last record", {"go-last", "nav-last"}},
    {"NavInsert", "Insert record", {"list-add", "nav-insert"}},
    {"NavDelete", "Delete record", {"list-remove", "nav-delete"}},
    {"NavEdit", "Edit record", {"document-edit", "nav-edit"}},
    {"NavPost", "Post edit", {"dialog-ok-apply", "nav-post"}},
    {"NavCancel", "Cancel edit", {"dialog-cancel", "nav-cancel"}},
    {"NavRefresh", "Refresh data", {"view-refresh", "nav-refresh"}},
}};

// The first four rows (First to Last) are the ones kept in browse mode, which relies on the enum's
// order.
constexpr int kBrowseButtons = 4;

}  // namespace

RecordNavigator::RecordNavigator(bool browse_mode, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonInfo& info = kButtons[static_cast<size_t>(i)];
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(info.name));
    button->setToolTip(QString::fromLatin1(info.hint));
    button->setIcon(LoadIcon(info.icon));
    button->setIconSize(QSize(16, 16));
    // The buttons share the navigator's width, as narrow as their icon when space is short.
    button->setMinimumSize(16, 24);
    button->setMaximumHeight(24);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Data may be looked at but not changed: the buttons that change it are not there at all.
    button->setVisible(!browse_mode || i < kBrowseButtons);
    const auto which = static_cast<Button>(i);
    // The index is captured as a Button, so the receiver knows which button was pressed.
    connect(button, &QToolButton::clicked, this, [this, which] { emit Clicked(which); });
    layout->addWidget(button);
    buttons_[static_cast<size_t>(i)] = button;
  }
  // No table is attached yet, so every button starts disabled.
  UpdateButtons();
}

RecordNavigator::~RecordNavigator() { Detach(); }

void RecordNavigator::Attach(dbase::Table* table) {
  // Detaching first keeps the observer count at one, even when the same table is attached again.
  Detach();
  table_ = table;
  // The observer captures this, so it must be removed before destruction; the destructor's Detach
  // does that.
  if (table_ != nullptr) observer_ = table_->AddObserver([this] { UpdateButtons(); });
  UpdateButtons();
}

void RecordNavigator::Detach() {
  if (table_ != nullptr) table_->RemoveObserver(observer_);
  table_ = nullptr;
  // Zero marks "no observer".
  observer_ = 0;
  UpdateButtons();
}

void RecordNavigator::Apply(Button button) {
  if (table_ == nullptr) return;
  switch (button) {
    case Button::kFirst:
      table_->First();
      break;
    case Button::kPrior:
      table_->Prior();
      break;
    case Button::kNext:
      table_->Next();
      break;
    case Button::kLast:
      table_->Last();
      break;
    case Button::kPost:
      // In browse state there is no edit to post or cancel, so the press does nothing.
      if (table_->state() != dbase::Table::State::kBrowse) table_->Post();
      break;
    case Button::kCancel:
      if (table_->state() != dbase::Table::State::kBrowse) table_->Cancel();
      break;
    case Button::kRefresh:
      table_->Refresh();
      break;
    case Button::kInsert:
    case Button::kDelete:
    case Button::kEdit:
      // These three are handled by the window's commands and do nothing here.
      break;
  }
}

void RecordNavigator::UpdateButtons() {
  const bool open = table_ != nullptr;
  // The && short-circuits, so the table is never read when none is attached, and bof() and eof()
  // are only asked when a record exists.
  const bool has_record = open && !table_->IsEmpty();
  const bool editing = open && table_->state() != dbase::Table::State::kBrowse;
  const auto enable = [this](Button which, bool on) { button(which)->setEnabled(on); };
  // While bof() is true, First and Prior are off. While eof() is true, Next and Last are off.
  enable(Button::kFirst, has_record && !table_->bof());
  enable(Button::kPrior, has_record && !table_->bof());
  enable(Button::kNext, has_record && !table_->eof());
  enable(Button::kLast, has_record && !table_->eof());
  // Insert needs only an open table that is not being edited. Delete and Edit also need a record.
  // Post and Cancel are on only during an edit.
  enable(Button::kInsert, open && !editing);
  enable(Button::kDelete, has_record && !editing);
  enable(Button::kEdit, has_record && !editing);
  enable(Button::kPost, editing);
  enable(Button::kCancel, editing);
  enable(Button::kRefresh, open);
}

}  // namespace app
