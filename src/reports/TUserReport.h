// The "Report Definition" window of the report designer: the settings of the working
// definition (name, width, fonts, titles, grouping, rules, lines, margins), from where the
// layout is specified and the definition saved or deleted. Made for one New Report or Modify
// Report command and shown modally.
#pragma once

#include <QDialog>
#include <memory>

#include "reports/ReportDesigner.h"
#include "reports/ReportFile.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

class TUserReport : public QDialog {
  Q_OBJECT

 public:
  // Designs the working definition of `file`: a new one (`new_edit`) or the record at `index`.
  // Everything passed must outlive the window.
  TUserReport(store::Workspace& workspace, store::Dialogs& dialogs, ReportFile& file, bool new_edit,
              int index, QWidget* parent = nullptr);
  ~TUserReport() override;

  // The opening steps: the controls filled from the working definition, Delete only for a
  // definition that is in the file, the focus on the name. Call after showing the window.
  void Prepare();

  // How the window ended: kSaved (at designer().index()), kDeleted, or kStay for Cancel.
  ReportDesigner::Outcome outcome() const { return outcome_; }
  const ReportDesigner& designer() const { return designer_; }

  void UpdateButtonClick();
  void DeleteButtonClick();
  void SpecifyButtonClick();
  void SetFontsClick();

  QLineEdit* ReportName;
  QRadioButton* Chars90;
  QRadioButton* Chars120;
  QRadioButton* Chars150;
  QLineEdit* Title1;
  QLineEdit* Title2;
  QLineEdit* Title3;
  QLineEdit* TitleLineFont;
  QLineEdit* ColumnHeaderFont;
  QLineEdit* RepBodyDataFont;
  QLineEdit* FootnoteFont;
  QPushButton* SetFonts;
  QCheckBox* Level1Group;
  QCheckBox* Level2Group;
  QCheckBox* ColumnHeaders;
  QCheckBox* HorzLines;
  QCheckBox* VertLines;
  QCheckBox* DateOnPage;
  QCheckBox* PageNumbers;
  QCheckBox* LandOrient;
  QCheckBox* UseTotals;
  QLineEdit* NumLines;
  QLineEdit* TopMargin;
  QLineEdit* BottomMargin;
  QLineEdit* LeftMargin;
  QLineEdit* RightMargin;
  QPushButton* SpecifyButton;
  QPushButton* UpdateButton;
  QPushButton* CancelButton;
  QPushButton* DeleteButton;
  QPushButton* HelpButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReportNameExit();
  void NumLinesExit();
  void CharsClick(int to);
  void ShowChars(int width);
  void ShowFonts();
  // The line width the three buttons choose.
  int LineWidth() const;
  DefinitionForm Form() const;
  void FocusOn(FormField field);

  // Constant for the window's life.
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;

  ReportDesigner designer_;
  ReportDesigner::Outcome outcome_ = ReportDesigner::Outcome::kStay;
};

}  // namespace reports
