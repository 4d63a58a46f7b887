// The "Reports" window: the report definitions listed by name, the choice between the whole
// collection and the search result, and the commands that run the chosen report to the
// preview, the printer or a text file. Made once with the main window and shown modally.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "reports/ReportFile.h"
#include "reports/ReportGenerator.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace reports {

class TMyReport : public QDialog {
  Q_OBJECT

 public:
  // `workspace` and `dialogs` must outlive the window.
  TMyReport(store::Workspace& workspace, store::Dialogs& dialogs, QWidget* parent = nullptr);
  ~TMyReport() override;

  // Shows the window modally and waits until it closes.
  int Run();
  // The showing steps without waiting (for tests and for Run).
  void Prepare();
  // The report list read anew from the report definitions file.
  void FillReportList();

  // Runs the selected report in `mode`; kTextFile asks for the file first.
  void RunReport(OutputMode mode);
  // Open the designer on a new definition, or on the selected one.
  void NewReport();
  void ModifyReport();
  void PrinterSetup();

  // The label under "Current Sort Order" for `levels`.
  static QString SortOrderText(const store::SortLevels& levels,
                               const store::DatabaseSettings& settings);

  QLabel* SortOrderLabel;
  QRadioButton* ExportEntire;
  QRadioButton* ExportSearch;
  QListWidget* ReportBox;
  QPushButton* ViewButton;
  QPushButton* PrintButton;
  QPushButton* FileButton;
  QPushButton* NewButton;
  QPushButton* ModifyButton;
  QPushButton* HelpButton;
  QPushButton* ExitButton;

 protected:
  void done(int result) override;

 private:
  // The selected row, loaded into the working definition; false after telling the user.
  bool LoadSelected();
  void TellNoReport();
  // Shows the designer on the working definition; a saved or deleted definition reloads the
  // list.
  void Design(bool new_edit, int index);

  // Constant for the window's life.
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  ReportFile report_file_;
};

}  // namespace reports
