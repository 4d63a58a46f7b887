// The "Printer Selection" dialog: reports go to the default printer or to one of the list
// (the system's printers, then "PDF file"). Its choice is kept in the report settings.
#pragma once

#include <QDialog>

#include "store/Dialogs.h"
#include "store/Settings.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace reports {

class TPrintSelect : public QDialog {
  Q_OBJECT

 public:
  // Shows and changes `settings`' printer choice; both must outlive the dialog.
  TPrintSelect(store::DatabaseSettings& settings, store::Dialogs& dialogs,
               QWidget* parent = nullptr);

  // The settings' choice into the controls, the list filled anew.
  void Prepare();
  // The controls' choice into the settings; closes.
  void OkButtonClick();

  QRadioButton* DefaultRadio;
  QRadioButton* OtherRadio;
  QComboBox* PrinterList;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  store::DatabaseSettings& settings_;
};

}  // namespace reports
