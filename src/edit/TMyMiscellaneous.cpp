#include "edit/TMyMiscellaneous.h"

#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "edit/MiscChoice.h"
#include "edit/PickLists.h"
#include "ui/WindowLook.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

TMyMiscellaneous::TMyMiscellaneous(QString data_folder, QString misc_text, store::Dialogs& dialogs,
                                   const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent),
      data_folder_(std::move(data_folder)),
      misc_text_(std::move(misc_text)),
      dialogs_(dialogs),
      look_(look),
      result_text_(misc_text_) {
  setObjectName(u"TMyMiscellaneous"_s);
  setWindowTitle(u"Miscellaneous"_s);
  // Design size; showing scales it and then holds it fixed.
  resize(260, 298);

  MiscList = new QListWidget(this);
  MiscList->setObjectName(u"MiscList"_s);
  MiscList->setGeometry(12, 12, 236, 236);
  MiscList->setSelectionMode(QAbstractItemView::MultiSelection);

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(80, 258, 80, 28);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(168, 258, 80, 28);
  CancelButton->setAutoDefault(false);

  connect(OkButton, &QPushButton::clicked, this, &TMyMiscellaneous::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TMyMiscellaneous::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window coming back from the task bar is not shown anew.
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, look_, dialogs_);

  // Values the field adds stay in this window; MISC.LST is not written here.
  const MiscChoice choice = ChooseMisc(ReadPickList(MiscListPath(data_folder_)), misc_text_);
  MiscList->clear();
  MiscList->addItems(choice.items);
  int first_selected = -1;
  for (int row = 0; row < MiscList->count(); ++row) {
    const bool selected = choice.selected[static_cast<size_t>(row)];
    MiscList->item(row)->setSelected(selected);
    if (selected && first_selected < 0) first_selected = row;
  }
  // The first chosen value is in view, without the cursor changing the selection.
  if (first_selected >= 0) {
    MiscList->setCurrentRow(first_selected, QItemSelectionModel::NoUpdate);
    MiscList->scrollToItem(MiscList->item(first_selected));
  }
  MiscList->setFocus();
}

void TMyMiscellaneous::OkButtonClick() {
  MiscChoice choice;
  for (int row = 0; row < MiscList->count(); ++row) {
    choice.items.append(MiscList->item(row)->text());
    choice.selected.push_back(MiscList->item(row)->isSelected());
  }
  result_text_ = choice.Joined();
  accept();
}

}  // namespace edit
