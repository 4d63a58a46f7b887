// The list editor: the collector adds, deletes and sorts the values of one pick list. The
// edited items go back to the list only on OK (see ApplyListEdit, or EditList for the whole
// round).
#pragma once

#include <QDialog>
#include <QStringList>

#include "edit/ListEdit.h"
#include "store/Dialogs.h"
#include "ui/WindowLook.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace edit {

class TMyEditBox : public QDialog {
  Q_OBJECT

 public:
  // Opens on `items` with the caption Edit "<title>" List; the entry field takes at most
  // `max_length` characters. The window is laid out at its design size and shown in `look`
  // (the Configure colours, not raised).
  TMyEditBox(ListKind kind, const QString& title, int max_length, QStringList items,
             store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent = nullptr);

  // The editor of `kind` on its list, modal; on OK the edit is applied (ApplyListEdit).
  // True when the collector chose OK.
  static bool EditList(ListKind kind, PickLists& lists, const QString& data_folder,
                       const QString& database_base_path, store::Dialogs& dialogs,
                       const ui::WindowLook& look, QWidget* parent = nullptr);

  ListKind kind() const { return kind_; }
  // The list as it stands, in its order.
  QStringList items() const;

  QLineEdit* AddInfo;
  QPushButton* AddButton;
  QListWidget* TheList;
  QPushButton* DeleteButton;
  QPushButton* SortButton;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AddButtonClick();
  void DeleteButtonClick();
  void SortButtonClick();

  // The row of the selected item, -1 when none is selected.
  int SelectedRow() const;

  const ListKind kind_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
};

}  // namespace edit
