// The "Select Report Part" window of the report designer: one cell of a record line or of the
// totals line made a filler, a label or a field, with its width.
#pragma once

#include <QDialog>

#include "reports/ReportDefinition.h"
#include "store/Dialogs.h"
#include "store/Settings.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace reports {

class TReportPart : public QDialog {
  Q_OBJECT

 public:
  // Edits item `item` (0-based) of `line`: record line `line_number` (1..12), or the totals
  // line when it is 0; the line is brought to `line_width` on Ok.
  TReportPart(store::Dialogs& dialogs, const store::DatabaseSettings& settings,
              const ReportLine& line, int line_number, int item, int line_width,
              QWidget* parent = nullptr);

  // Fills the controls from the item and puts the focus on its kind.
  void Prepare();
  // The line as edited; valid once the dialog was accepted.
  const ReportLine& line() const { return line_; }

  void OkButtonClick();

  QLabel* SelPartLabel;
  QRadioButton* RadioFiller;
  QRadioButton* RadioLabel;
  QRadioButton* RadioField;
  QListWidget* FieldList;
  QLineEdit* FieldWidth;
  QLineEdit* LabelName;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  // Filler: neither the label nor the list; Label: the label only; Field: the list only.
  void KindChanged();

  store::Dialogs& dialogs_;
  const bool totals_line_;
  const int item_;
  const int line_width_;
  ReportLine line_;
};

}  // namespace reports
