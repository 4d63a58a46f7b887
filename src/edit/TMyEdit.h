// The record edit window, "Edit": where a coin is typed in by hand. Made once when the program
// starts and shown modally for each Add, Edit or Copy; its controls keep their contents between
// showings. Its rules live in EditRules.h; the window wires them to its controls and the table.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "edit/EditRules.h"
#include "edit/PickLists.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

namespace edit {

class TMyEdit : public QDialog {
  Q_OBJECT

 public:
  enum EditMode { kAdd = 1, kEdit = 2, kCopy = 3 };

  // The window works on `workspace`'s table and settings and keeps `lists` (Country, Topic,
  // Condition) in its combos; all three must outlive it. Browse mode is read from the
  // workspace once, here.
  TMyEdit(store::Workspace& workspace, store::Dialogs& dialogs, PickLists& lists,
          QWidget* parent = nullptr);
  ~TMyEdit() override;

  // The mode the next showing starts in (the main window sets it before Run); the window
  // changes it itself as records are written and stepped through.
  int edit_mode() const { return edit_mode_; }
  void set_edit_mode(int mode) { edit_mode_ = mode; }

  // Shows the window modally: fonts, scaling, titles, colours, then the current record
  // (edit and copy) or a cleared one (add), and waits until it closes.
  int Run();
  // The showing steps without waiting (for tests and for Run).
  void Prepare();

  // Checks the values and writes the record; false when a check stopped it (the user was
  // told and the focus is on the field).
  bool DoUpdate();
  void DoClear(ClearKind kind);
  bool ValuesChanged() const;

  // Commands of the menu and the buttons.
  void UpdateExit();
  void UpdateRecord();
  void ClearRecord();
  void ExitWindow();
  void PreviousRecord();
  void NextRecord();
  void NewRecord();
  void CopyRecord();
  void PrintRecord();
  void LoadSavedDefaults();
  void SaveAsDefaults();
  void SelectMiscellaneous();

  // Every control's text and both boxes, as EditRules sees them.
  EditValues Values() const;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void ApplyBrowseMode();
  void SetValues(const EditValues& values);
  void LoadInData();
  void SaveValues();
  void CalcTotals();
  void WantedToggled(bool checked);
  void LeaveNumberField(int field);
  void FillCombo(PickList list);
  // Enter: the focus moves on in the window's own cycle of data controls.
  void EnterPressed();
  void EditSelection(QAction* action);
  // Asks whether to update before moving on; false when the user stays (Cancel, or an update
  // that failed).
  bool UpdateBeforeLeaving(const QString& question);
  void Step(bool forward);
  NumberFormats Formats() const;
  std::array<QString, store::kFieldCount> Titles() const;
  QWidget* ControlOf(int field) const;

  // Constant for the window's life.
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  PickLists& lists_;
  const bool browse_mode_;

  int edit_mode_ = kAdd;
  // What the controls held when last saved or loaded (ValuesChanged compares with it).
  EditValues snapshot_;
  // The Quantity text unchecking Wanted brings back.
  QString saved_quantity_;

  // The unnamed widget under the menu bar that holds every control.
  QWidget* form_ = nullptr;

  // ---- Controls, named as the user documentation and the tests know them.
  QComboBox* Country = nullptr;
  QLineEdit* FaceValue = nullptr;
  QLineEdit* Year = nullptr;
  QCheckBox* Approx = nullptr;
  QLineEdit* MintMark = nullptr;
  QComboBox* Condition = nullptr;
  QComboBox* Topic = nullptr;
  QLineEdit* Description = nullptr;
  QLineEdit* Comments = nullptr;
  QLineEdit* PurchDate = nullptr;
  QCheckBox* Wanted = nullptr;
  QLineEdit* Misc = nullptr;
  QLineEdit* UserDef1 = nullptr;
  QLineEdit* UserDef2 = nullptr;
  QLineEdit* UserDef3 = nullptr;
  QLineEdit* UserDef4 = nullptr;
  QLineEdit* Quantity = nullptr;
  QLineEdit* PurchasePrice = nullptr;
  QLineEdit* MarketValue = nullptr;
  QLineEdit* PremiumValue = nullptr;
  // Labels by field number (none for the two check boxes, whose captions are their titles).
  std::array<QLabel*, store::kFieldCount> labels_{};
  QLabel* TotalsLabel = nullptr;
  QLabel* TotalPPriceLabel = nullptr;
  QLabel* TotalMValueLabel = nullptr;
  QLabel* TotalPValueLabel = nullptr;
  QPushButton* BlankDate = nullptr;
  QPushButton* MiscSelect = nullptr;
  QPushButton* UpdateExitButton = nullptr;
  QPushButton* UpdateButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* PrevButton = nullptr;
  QPushButton* NextButton = nullptr;
  // Menu items.
  QAction* MenuNewRecord = nullptr;
  QAction* MenuCopyRecord = nullptr;
  QAction* MenuClearRecord = nullptr;
  QAction* MenuUpdateRecord = nullptr;
  QAction* MenuUpdateExit = nullptr;
  QAction* MenuPrintRecord = nullptr;
  QAction* MenuPreviousRecord = nullptr;
  QAction* MenuNextRecord = nullptr;
  QAction* MenuExit = nullptr;
  QAction* MenuCut = nullptr;
  QAction* MenuCopy = nullptr;
  QAction* MenuPaste = nullptr;
  QAction* MenuDelete = nullptr;
  QAction* MenuLoadDefaults = nullptr;
  QAction* MenuSaveDefaults = nullptr;
  QAction* MenuDefaultsWithClear = nullptr;
  QAction* MenuDefaultsWithAdd = nullptr;
  QAction* MenuHelp = nullptr;
  QMenu* MenuDefaults = nullptr;
};

}  // namespace edit
