// The "Export" window: which fields go out and in which order, the whole collection or the
// search, a text file (with or without a first line of titles) or a dBase table. The choices
// are the database's settings; the rules live in ExportRun.h.
#pragma once

#include <QDialog>

#include "store/Dialogs.h"
#include "store/Workspace.h"
#include "transfer/ExportRun.h"
#include "ui/WindowLook.h"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace transfer {

class TMyExport : public QDialog {
  Q_OBJECT

 public:
  TMyExport(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
            QWidget* parent = nullptr);

  // ---- Controls, named as their objectName.
  QTableWidget* ExportGrid;
  QPushButton* UpButton;
  QPushButton* DownButton;
  QPushButton* DefaultsButton;
  QRadioButton* ExportEntire;
  QRadioButton* ExportSearch;
  QRadioButton* AsciiFile;
  QRadioButton* DBaseFile;
  QCheckBox* FirstRow;
  QPushButton* StartExportButton;
  QPushButton* ExitButton;
  QPushButton* HelpButton;
  QProgressBar* MyGauge;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Every way of closing stores the grid and the file kind.
  void done(int result) override;

 private:
  void FillGrid();
  void StoreConfiguration();
  void Move(int step);
  void Toggle(int row, int column);
  void Defaults();
  void StartExport();

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;

  ExportRows rows_;
  bool presented_ = false;
};

}  // namespace transfer
