// "Sort Order": the four levels the viewer is ordered by, each a field or <NONE>.
#pragma once

#include <QDialog>
#include <array>

#include "store/Dialogs.h"
#include "store/Workspace.h"

class QComboBox;
class QPushButton;

namespace find {

class TMySortOrder : public QDialog {
  Q_OBJECT

 public:
  // Made for one command; the lists show the workspace's levels when the window is shown.
  TMySortOrder(store::Workspace& workspace, store::Dialogs& dialogs, QWidget* parent = nullptr);

  // The levels the lists show (0 for <NONE>).
  store::SortLevels ChosenLevels() const;

  // ComboBox1 to ComboBox4: Primary, Secondary, Third Level and Fourth Level Sort.
  std::array<QComboBox*, 4> combos_{};
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OkButtonClick();

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
};

}  // namespace find
