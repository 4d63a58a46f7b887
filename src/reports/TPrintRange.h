// The "Page Printing" dialog: the first and the last page of a recorded report to print.
#pragma once

#include <QDialog>

#include "store/Dialogs.h"

class QLineEdit;
class QPushButton;

namespace reports {

class TPrintRange : public QDialog {
  Q_OBJECT

 public:
  // A range within pages 1..`page_count`; `dialogs` must outlive the dialog.
  TPrintRange(store::Dialogs& dialogs, int page_count, QWidget* parent = nullptr);

  // Valid after the dialog was accepted.
  int first() const { return first_; }
  int last() const { return last_; }

  // Checks the two pages; accepts the dialog when they make a range, else tells the user and
  // puts the focus on the page in error.
  void PrintButtonClick();

  QLineEdit* StartPage;
  QLineEdit* EndPage;
  QPushButton* PrintButton;
  QPushButton* CancelButton;

 private:
  store::Dialogs& dialogs_;
  const int page_count_;
  int first_ = 0;
  int last_ = 0;
};

}  // namespace reports
