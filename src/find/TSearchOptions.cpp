/*
 * Shows a list of choices for one field under its title and reports which one the user picked. The
 * caller passes in the list and the row to preselect, runs exec, and on Accepted reads selected or
 * selected_text. OK and a double-click accept; Cancel rejects.
 */
#include "find/TSearchOptions.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace find {

using namespace Qt::Literals::StringLiterals;

TSearchOptions::TSearchOptions(const QString& title, const QStringList& items, int selected,
                               store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), look_(look) {
  setObjectName(u"TSearchOptions"_s);
  setWindowTitle(u"Search Options"_s);
  setModal(true);
  // Design size; showing scales it and then holds it fixed.
  resize(228, 292);

  FieldNameLabel = new QLabel(title, this);
  FieldNameLabel->setObjectName(u"FieldNameLabel"_s);
  FieldNameLabel->setAlignment(Qt::AlignCenter);
  FieldNameLabel->setGeometry(8, 8, 212, 20);
  ui::MarkHeading(*FieldNameLabel);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(u"ListBox1"_s);
  ListBox1->setGeometry(8, 32, 212, 212);
  LoadList(items);
  // A preselection outside the list, such as -1, leaves no row current.
  if (selected >= 0 && selected < ListBox1->count()) ListBox1->setCurrentRow(selected);

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(32, 254, 80, 28);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(120, 254, 80, 28);
  CancelButton->setAutoDefault(false);

  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // A double-click chooses, as OK would.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TSearchOptions::LoadList(const QStringList& items) {
  ListBox1->clear();
  ListBox1->addItems(items);
}

int TSearchOptions::selected() const {
  const QListWidgetItem* item = ListBox1->currentItem();
  // A row counts only when it is both current and selected, so a current row the user has
  // deselected gives -1.
  return item != nullptr && item->isSelected() ? ListBox1->row(item) : -1;
}

QString TSearchOptions::selected_text() const {
  const int row = selected();
  // Gives empty text when nothing is chosen.
  return row < 0 ? QString() : ListBox1->item(row)->text();
}

void TSearchOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows made by the program reapply the look and put focus on the list.
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, look_, dialogs_);
  ListBox1->setFocus();
}

}  // namespace find
