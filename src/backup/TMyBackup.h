// "Backup": copies one kind of file of the open database, or the report definitions, into a
// folder chosen in a folder tree of this computer's file system.
#pragma once

#include "backup/TCopyWindow.h"

class QFileSystemModel;
class QTreeView;

namespace backup {

class TMyBackup : public TCopyWindow {
  Q_OBJECT

 public:
  // `folder` is where the tree starts (the home folder when empty or gone); it is set to the
  // folder of each backup run, so that the next backup or restore of the session starts
  // there. It must outlive the window.
  TMyBackup(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
            QString& folder, QWidget* parent = nullptr, CopyIo& io = CopyIo::System());

  // The folder selected in the tree; empty when none is.
  QString ChosenFolder() const;
  // Selects `folder` in the tree and brings it into view.
  void ChooseFolder(const QString& folder);

  QGroupBox* WherePanel = nullptr;
  QTreeView* DirBox = nullptr;
  QLabel* FolderLabel = nullptr;

 protected:
  void Start() override;
  void showEvent(QShowEvent* event) override;

 private:
  // Brings the chosen folder into view.
  void ShowChosenFolder();

  QFileSystemModel* folders_ = nullptr;
  QString& folder_;
  // Set while ChooseFolder moves the tree; then, until the user moves in it, the tree keeps
  // the chosen folder in view.
  bool choosing_ = false;
  bool follow_chosen_ = true;
};

}  // namespace backup
