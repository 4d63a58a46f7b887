/*
 * Edits one pick list in a modal dialog: an entry field adds trimmed values to the end of a list
 * widget, Delete removes the selected row and Sort rewrites the rows in place after the user
 * confirms. EditList builds the box from the list's current items, runs it, and only on OK hands
 * items() to ApplyListEdit; a save failure is reported to the user while EditList still returns
 * true. Each non-spontaneous show lays the window out through ShowWindow and puts the focus on the
 * list with its first row selected.
 */
#include "edit/TMyEditBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <vector>

#include "edit/ListOrder.h"
#include "store/Windows1252.h"
#include "ui/WindowLook.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Every button of the box is built here at its fixed design geometry, named so the window's layout
// and the tests can find it.
QPushButton* MakeButton(const QString& name, const QString& caption, const QRect& place,
                        QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  // Enter belongs to the entry field (it adds); no button takes it over.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TMyEditBox::TMyEditBox(ListKind kind, const QString& title, int max_length, QStringList items,
                       store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), kind_(kind), dialogs_(dialogs), look_(look) {
  setObjectName(u"TMyEditBox"_s);
  setWindowTitle(u"Edit \""_s + title + u"\" List"_s);
  // Design size; showing scales it and then holds it fixed.
  resize(300, 330);

  AddInfo = new QLineEdit(this);
  AddInfo->setObjectName(u"AddInfo"_s);
  AddInfo->setGeometry(12, 14, 186, 24);
  AddInfo->setMaxLength(max_length);
  AddButton = MakeButton(u"AddButton"_s, u"&Add"_s, QRect(208, 12, 80, 28), this);

  TheList = new QListWidget(this);
  TheList->setObjectName(u"TheList"_s);
  TheList->setGeometry(12, 50, 276, 198);
  TheList->setSelectionMode(QAbstractItemView::SingleSelection);
  TheList->addItems(items);

  DeleteButton = MakeButton(u"DeleteButton"_s, u"&Delete"_s, QRect(12, 256, 80, 28), this);
  SortButton = MakeButton(u"SortButton"_s, u"&Sort"_s, QRect(100, 256, 80, 28), this);
  OkButton = MakeButton(u"OkButton"_s, u"&Ok"_s, QRect(120, 292, 80, 28), this);
  CancelButton = MakeButton(u"CancelButton"_s, u"&Cancel"_s, QRect(208, 292, 80, 28), this);

  connect(AddButton, &QPushButton::clicked, this, &TMyEditBox::AddButtonClick);
  connect(AddInfo, &QLineEdit::returnPressed, this, &TMyEditBox::AddButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TMyEditBox::DeleteButtonClick);
  connect(SortButton, &QPushButton::clicked, this, &TMyEditBox::SortButtonClick);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TMyEditBox::EditList(ListKind kind, PickLists& lists, const QString& data_folder,
                          const QString& database_base_path, store::Dialogs& dialogs,
                          const ui::WindowLook& look, QWidget* parent) {
  // The items come from ListEditItems for this kind and data folder; title and maximum entry
  // length come from the kind as well.
  TMyEditBox box(kind, ListTitle(kind), ListMaxLength(kind),
                 ListEditItems(kind, lists, data_folder), dialogs, look, parent);
  // Cancel or closing the window returns false, and the lists are left as they were.
  if (box.exec() != QDialog::Accepted) return false;
  // ApplyListEdit returns a message only when the edit could not be saved; the user sees it as an
  // error, but the result stays true because OK was chosen.
  if (const std::optional<QString> not_saved =
          ApplyListEdit(kind, box.items(), lists, data_folder, database_base_path)) {
    dialogs.ShowMessage(u"Error"_s, *not_saved, store::MessageIcon::kError);
  }
  return true;
}

// Reads the rows top to bottom, so the order is the one on screen, including any sort done in the
// box.
QStringList TMyEditBox::items() const {
  QStringList texts;
  texts.reserve(TheList->count());
  for (int row = 0; row < TheList->count(); ++row) texts.append(TheList->item(row)->text());
  return texts;
}

void TMyEditBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window coming back from the task bar is not shown anew.
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, look_, dialogs_);
  TheList->setFocus();
  // On an empty list nothing is selected and SelectedRow gives -1.
  if (TheList->count() > 0) TheList->setCurrentRow(0);
}

void TMyEditBox::AddButtonClick() {
  // Leading and trailing blanks are dropped, so "  Canada " is checked and added as "Canada".
  const QString value = AddInfo->text().trimmed();
  // Every list value ends up in a field of the collection table, which cannot hold it.
  if (const std::optional<QString> refused =
          store::UnstorableTextMessage(value, ListTitle(kind_))) {
    dialogs_.ShowMessage(u"Error"_s, *refused, store::MessageIcon::kError);
    AddInfo->setFocus();
    return;
  }
  // A blank entry adds nothing but still clears the field; no check against values already in the
  // list is made, so the same value can be added twice.
  if (!value.isEmpty()) {
    TheList->addItem(value);
    // The new value goes to the end of a list that may be longer than the box shows.
    TheList->scrollToBottom();
  }
  AddInfo->clear();
  AddInfo->setFocus();
}

void TMyEditBox::DeleteButtonClick() {
  // With nothing selected, -1 makes Delete do nothing.
  const int row = SelectedRow();
  if (row < 0) return;
  delete TheList->takeItem(row);
  // The selection stays at the same index, now the item that followed; when the last row was
  // deleted it moves up one, e.g. deleting row 4 of 5 leaves 4 rows and selects min(4, 3) = 3.
  if (TheList->count() > 0) TheList->setCurrentRow(std::min(row, TheList->count() - 1));
}

void TMyEditBox::SortButtonClick() {
  if (!dialogs_.Ask(u"Confirm"_s,
                    u"Are you sure you want to sort the data?  Sorting cannot be undone."_s)) {
    return;
  }
  const QStringList texts = items();
  // order[row] is the row whose text belongs at `row`; the texts are copied first, so rewriting
  // the items in place reads no text already overwritten.
  const std::vector<int> order = ListOrder().SortedRows(texts);
  // The selected value stays selected at its new place.
  const int selected = SelectedRow();
  for (int row = 0; row < TheList->count(); ++row) {
    // order is read for every row, so it must have exactly one entry per row of the list.
    const int from = order[static_cast<size_t>(row)];
    TheList->item(row)->setText(texts[from]);
    // Example: texts {"b", "a"} with row 0 selected and order {1, 0}: row 0 gets "a", row 1 gets
    // "b" from row 0, so row 1 becomes the selected row.
    if (from == selected) TheList->setCurrentRow(row);
  }
}

int TMyEditBox::SelectedRow() const {
  const QList<QListWidgetItem*> selected = TheList->selectedItems();
  // The list allows a single selection, so the first selected item is the only one.
  return selected.isEmpty() ? -1 : TheList->row(selected.first());
}

}  // namespace edit
