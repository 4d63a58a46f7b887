// The "Report Fonts" window of the report designer: the title, column header, body and
// footnote fonts of the working definition, each changed through the font dialog (6 to 16
// points, with colour and effects).
#pragma once

#include <QDialog>

#include "reports/ReportDefinition.h"
#include "store/Dialogs.h"

class QLineEdit;
class QPushButton;

namespace reports {

class TReportFonts : public QDialog {
  Q_OBJECT

 public:
  // Changes the fonts of `definition` in place; both must outlive the window.
  TReportFonts(store::Dialogs& dialogs, ReportDefinition& definition, QWidget* parent = nullptr);

  // Shows the four fonts and puts the focus on the first New Font button.
  void Prepare();
  // The font dialog for one font; a confirmed choice is stored and shown.
  void ChooseFont(ReportFontSpec& font);

  QLineEdit* TitleFont;
  QLineEdit* ColumnFont;
  QLineEdit* BodyFont;
  QLineEdit* FootnoteFont;
  QPushButton* TitleFontButton;
  QPushButton* ColumnFontButton;
  QPushButton* BodyFontButton;
  QPushButton* FootnoteFontButton;
  QPushButton* OkButton;

 private:
  void ShowFonts();

  store::Dialogs& dialogs_;
  ReportDefinition& definition_;
};

// A report font as the font dialogs take it, and back; the name is cut to what the file holds.
store::GridFont GridFontOf(const ReportFontSpec& font);
ReportFontSpec ReportFontOf(const store::GridFont& font);

}  // namespace reports
