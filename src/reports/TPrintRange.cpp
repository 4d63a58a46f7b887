/*
 * Asks which pages of a recorded report to print. Each entry holds at most three characters, and
 * both are checked against 1..page_count when Print is pressed. Only a valid range is stored in
 * first_ and last_, and only then is the dialog accepted. Cancel rejects it and leaves both values
 * at 0.
 */
#include "reports/TPrintRange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// A page typed in an edit: a whole number within [low, high], or 0.
int PageIn(const QString& text, int low, int high) {
  // 0 can mark a failure because every call passes a low bound of at least 1. With bounds 1..5, "
  // 3 " gives 3, while "7" and "abc" give 0.
  bool ok = false;
  const int page = text.trimmed().toInt(&ok);
  return ok && page >= low && page <= high ? page : 0;
}

}  // namespace

TPrintRange::TPrintRange(store::Dialogs& dialogs, int page_count, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), page_count_(page_count) {
  setObjectName(u"TPrintRange"_s);
  setWindowTitle(u"Page Printing"_s);
  setModal(true);
  resize(260, 130);
  auto* start_label = new QLabel(u"Starting Page"_s, this);
  start_label->setGeometry(10, 14, 120, 24);
  StartPage = new QLineEdit(u"1"_s, this);
  StartPage->setObjectName(u"StartPage"_s);
  StartPage->setMaxLength(3);
  StartPage->setGeometry(140, 14, 60, 24);
  auto* end_label = new QLabel(u"Ending Page"_s, this);
  end_label->setGeometry(10, 48, 120, 24);
  // The end page starts at page_count, so pressing Print at once prints every page.
  EndPage = new QLineEdit(QString::number(page_count), this);
  EndPage->setObjectName(u"EndPage"_s);
  EndPage->setMaxLength(3);
  EndPage->setGeometry(140, 48, 60, 24);
  PrintButton = new QPushButton(u"&Print"_s, this);
  PrintButton->setObjectName(u"PrintButton"_s);
  PrintButton->setGeometry(20, 90, 100, 28);
  PrintButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(140, 90, 100, 28);
  connect(PrintButton, &QPushButton::clicked, this, &TPrintRange::PrintButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::RecordDesign(*this, dialogs_);
}

void TPrintRange::PrintButtonClick() {
  // The start must fall within 1..page_count.
  const int first = PageIn(StartPage->text(), 1, page_count_);
  if (first == 0) {
    dialogs_.ShowMessage(u"Error"_s, u"Invalid Starting Page specified. Please correct."_s,
                         store::MessageIcon::kError);
    StartPage->setFocus();
    return;
  }
  // The end is checked against the start, not against 1. With 10 pages, a start of 4 and an end of
  // 2 fail on the end page.
  const int last = PageIn(EndPage->text(), first, page_count_);
  if (last == 0) {
    dialogs_.ShowMessage(u"Error"_s, u"Invalid Ending Page specified.  Please correct."_s,
                         store::MessageIcon::kError);
    EndPage->setFocus();
    return;
  }
  // Both values are stored only once both are valid.
  first_ = first;
  last_ = last;
  accept();
}

}  // namespace reports
