// The "Report Status Screen": made by the report window for one run, it starts the run as soon
// as it shows, shows the page being made, and lets the user cancel after the current page.
// When the run ends its Cancel button becomes OK, which closes it.
#pragma once

#include <QDialog>
#include <QString>

#include "reports/ReportGenerator.h"
#include "reports/TBaseReport.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QLabel;
class QPushButton;

namespace reports {

// What a run of `mode` needs from the workspace: the field titles, the number and money
// formats, the sort order and today's date.
ReportRunSetup RunSetupFor(const store::Workspace& workspace, OutputMode mode,
                           const QString& text_file_name);

class TReportForm : public QDialog {
  Q_OBJECT

 public:
  // Runs `definition` over the workspace's table through `output` (a printer output for
  // kPrint, a recording output for the other modes). All must outlive the dialog.
  TReportForm(store::Workspace& workspace, store::Dialogs& dialogs,
              const ReportDefinition& definition, OutputMode mode, TBaseReport& output,
              QString text_file_name = QString(), QWidget* parent = nullptr);
  ~TReportForm() override;

  // Whether the run was cancelled (or ended by an error): no preview follows.
  bool cancelled() const { return cancelled_; }
  bool finished() const { return finished_; }

  QLabel* StatusLabel;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing the dialog during a run cancels it; the dialog closes once the run has ended.
  void reject() override;

 private:
  void RunReport();
  void BitBtn1Click();

  // Constant for the dialog's life.
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ReportDefinition& definition_;
  const OutputMode mode_;
  TBaseReport& output_;
  const QString text_file_name_;

  bool started_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  bool cancel_requested_ = false;
};

}  // namespace reports
