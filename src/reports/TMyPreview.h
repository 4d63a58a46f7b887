// The preview: a recorded report shown one page at a time, with zoom, page navigation and
// printing of a page, a range or the whole report. Made by the report window for one run.
#pragma once

#include <QDialog>
#include <QIODevice>

#include "reports/TStreamPreview.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace reports {

class TMyPreview : public QDialog {
  Q_OBJECT

 public:
  // Shows `stream` (a recording, open for reading) under the caption `report_name` and prints
  // on the printer `printer_index` (-1 the default). All must outlive the window.
  TMyPreview(store::Workspace& workspace, store::Dialogs& dialogs, QIODevice& stream,
             const QString& report_name, int printer_index, QWidget* parent = nullptr);
  ~TMyPreview() override;

  // The window at its stored place and size.
  void Prepare();

  TStreamPreview& preview() { return preview_; }

  // ---- Commands
  void PrintPage();
  void PrintReport();
  void PrintRange();
  void ZoomTo(double percent);
  void ToggleColor();

  QScrollArea* ScrollBox;
  QLineEdit* ZoomEdit;
  QLineEdit* PageEdit;
  QLabel* PageLabel;
  QAction* MenuUseColor;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // True (after telling the user) when an earlier print job is still printing.
  bool StillPrinting();
  void PageChanged();
  void ZoomChanged();
  void PageEditDone();
  void ZoomEditDone();
  QAction* AddCommand(QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                      void (TMyPreview::*slot)());

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  TStreamPreview preview_;
  bool started_ = false;
};

}  // namespace reports
