// "Search Options": the list a row of the search grid opens from its "..." cell: the four
// operators of a number or date row, or the values of a row with a pick list.
#pragma once

#include <QDialog>
#include <QStringList>

#include "store/Dialogs.h"
#include "ui/WindowLook.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace find {

class TSearchOptions : public QDialog {
  Q_OBJECT

 public:
  // Shows `items` under the heading `title`, the item at `selected` chosen (none when -1).
  TSearchOptions(const QString& title, const QStringList& items, int selected,
                 store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent = nullptr);

  // The chosen item's place in the list; -1 when none is chosen.
  int selected() const;
  QString selected_text() const;

  // Empties the list and fills it with `items`, in order.
  void LoadList(const QStringList& items);

  QLabel* FieldNameLabel;
  QListWidget* ListBox1;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
};

}  // namespace find
