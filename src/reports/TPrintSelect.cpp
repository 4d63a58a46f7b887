/*
 * Edits the printer choice kept in DatabaseSettings. Prepare copies default_printer and
 * printer_index into the radio buttons and into the list from TBaseReport::Printers(), and Ok
 * copies the controls back. Cancel leaves the settings unchanged. The constructor leaves the list
 * empty, so Prepare must run before exec.
 */
#include "reports/TPrintSelect.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "reports/TBaseReport.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

TPrintSelect::TPrintSelect(store::DatabaseSettings& settings, store::Dialogs& dialogs,
                           QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(u"TPrintSelect"_s);
  setWindowTitle(u"Printer Selection"_s);
  setModal(true);
  resize(340, 150);
  DefaultRadio = new QRadioButton(u"Default Printer"_s, this);
  DefaultRadio->setObjectName(u"DefaultRadio"_s);
  DefaultRadio->setGeometry(10, 10, 200, 24);
  OtherRadio = new QRadioButton(u"Other Printer"_s, this);
  OtherRadio->setObjectName(u"OtherRadio"_s);
  OtherRadio->setGeometry(10, 40, 200, 24);
  PrinterList = new QComboBox(this);
  PrinterList->setObjectName(u"PrinterList"_s);
  PrinterList->setGeometry(30, 70, 300, 26);
  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(60, 110, 100, 28);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(180, 110, 100, 28);
  // Ok is the only path that changes the settings.
  connect(OkButton, &QPushButton::clicked, this, &TPrintSelect::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::RecordDesign(*this, dialogs);
}

void TPrintSelect::Prepare() {
  PrinterList->clear();
  // Reads the printer names again at each Prepare, so printers added since the last showing
  // appear.
  PrinterList->addItems(TBaseReport::Printers());
  (settings_.default_printer ? DefaultRadio : OtherRadio)->setChecked(true);
  const int index = settings_.printer_index;
  // A saved index beyond the current list shows no selection instead of another printer. For
  // example, index 4 with three printers shows none.
  PrinterList->setCurrentIndex(index >= 0 && index < PrinterList->count() ? index : -1);
}

void TPrintSelect::OkButtonClick() {
  // The default flag is stored whichever way the list stands.
  settings_.default_printer = DefaultRadio->isChecked();
  // The row is kept whichever radio button is chosen; no row keeps the index as it was.
  if (PrinterList->currentIndex() >= 0) settings_.printer_index = PrinterList->currentIndex();
  accept();
}

}  // namespace reports
