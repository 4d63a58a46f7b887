// The import windows: "Import Format" chooses the kind of file and the file; the mapping window
// lines the file's fields up with the coin fields and runs the import. The rules live in
// ImportMapping.h and ImportRun.h.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "store/Dialogs.h"
#include "store/Workspace.h"
#include "transfer/ImportMapping.h"
#include "ui/WindowLook.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace transfer {

class TMyImport : public QDialog {
  Q_OBJECT

 public:
  enum Kind { kAscii = 1, kDbase = 2 };

  // `names`: the import fields of the file at `path` (its first line, or the table's fields).
  TMyImport(Kind kind, QString path, const QStringList& names, store::Workspace& workspace,
            store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent = nullptr);

  const ImportMapping& mapping() const { return mapping_; }

  // ---- Controls, named as their objectName.
  QTableWidget* ImportGrid;
  QPushButton* UpButton;
  QPushButton* DownButton;
  QCheckBox* SkipFirst;
  QPushButton* StartButton;
  QPushButton* ExitButton;
  QPushButton* HelpButton;
  QLabel* Label1;
  QLabel* CountLabel;  // the running count, under "Import" / "Count"
  QProgressBar* ImportGauge;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid();
  void Move(int step);
  void ToggleUse(int row, int column);
  void StartImport();

  // ---- Constant for the window's life.
  const Kind kind_;
  const QString path_;
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;

  ImportMapping mapping_;
  bool presented_ = false;
};

class TImportFormat : public QDialog {
  Q_OBJECT

 public:
  TImportFormat(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
                QWidget* parent = nullptr);

  QRadioButton* AsciiDelimited;
  QRadioButton* DBFFormat;
  QPushButton* FileButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing remembers the kind chosen.
  void done(int result) override;

 private:
  void SelectFile();
  // Shows the mapping window for the file; closing it closes this window too.
  void RunMapping(TMyImport::Kind kind, const QString& path, const QStringList& names);

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
  bool presented_ = false;
};

}  // namespace transfer
