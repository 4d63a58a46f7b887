// "Search and Replace": one field of every record that holds a value given a new one, over the
// whole collection, with a count of the records looked at, found and changed.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "find/SearchReplace.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace find {

class TSearchAndReplace : public QDialog {
  Q_OBJECT

 public:
  TSearchAndReplace(store::Workspace& workspace, store::Dialogs& dialogs,
                    QWidget* parent = nullptr);

  // The counters of the last run.
  const ReplaceCounts& counts() const { return counts_; }

  QComboBox* FieldBox;
  QLineEdit* SearchText;
  QLineEdit* ReplaceText;
  QCheckBox* ConfirmBox;
  QPushButton* StartButton;
  QPushButton* CancelButton;
  QLabel* ProcessedCount;
  QLabel* FoundCount;
  QLabel* ChangedCount;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FieldBoxChange();
  void StartButtonClick();
  void ShowCounts(const ReplaceCounts& counts, bool now);

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  ReplaceCounts counts_;
  // When the counters were last drawn during a run.
  QElapsedTimer drawn_;
};

}  // namespace find
