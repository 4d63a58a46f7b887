// "Restore": copies one kind of file back into the data folder (a database's lists and
// settings beside it), from a file the user points at in the file-open dialog.
#pragma once

#include "backup/TCopyWindow.h"

namespace backup {

class TMyRestore : public TCopyWindow {
  Q_OBJECT

 public:
  // `folder` is where the file-open dialog starts (the home folder when empty) and becomes
  // the chosen file's folder. It must outlive the window.
  TMyRestore(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
             QString& folder, QWidget* parent = nullptr, CopyIo& io = CopyIo::System());

 signals:
  // The report definitions file was replaced: whatever lists its reports reads it again.
  void ReportsRestored();

 protected:
  void Start() override;

 private:
  QString& folder_;
};

}  // namespace backup
