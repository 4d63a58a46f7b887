// The "Search" window: one row per field of the coin record, the criteria typed beside them,
// one page (a level) at a time. OK narrows the main window's viewer to the records that meet
// the criteria of at least one level, until End Search. Made once with the main window and
// shown modally for each search.
//
// The running search keeps its own copy of the criteria: what the grid holds while the window
// is open again (or after it was left with Exit) never changes which records are in view.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "find/SearchCriteria.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

class QPushButton;

namespace find {

class CriteriaGrid;

class TMySearch : public QDialog {
  Q_OBJECT

 public:
  // The values offered for a row with a pick list (Country, Condition, Topic), as the edit
  // window has them loaded.
  using PickListItems = std::function<QStringList(int field)>;

  // Works on `workspace`'s table; `workspace` and `dialogs` must outlive the window.
  TMySearch(store::Workspace& workspace, store::Dialogs& dialogs, PickListItems pick_lists,
            QWidget* parent = nullptr);
  ~TMySearch() override;

  // Shows the window modally, cleared and at level 1, and waits until it closes.
  int Run();
  // The showing steps without waiting (for tests and for Run).
  void Prepare();

  // The grid's current page into the criteria being entered; false when the page was not
  // taken (the user was told why).
  bool SaveFields();
  // Starts the search with the criteria entered; false when no record meets them (the search
  // is then off).
  bool Doit();
  // Empties the criteria column and the criteria entered; back to level 1.
  void ClearSearch();
  // The "..." of `row` (1..20): the operators or the values of the row in "Search Options".
  void OpenOptions(int row);

  // The operator of a number or date row.
  Operator row_operator(int row) const { return operators_[static_cast<size_t>(row - 1)]; }
  const SearchCriteria& entered() const { return entered_; }

  // The grid's column of criteria.
  static constexpr int kCriteriaColumn = 2;

 private:
  void OkButtonClick();
  void ExitButtonClick();
  void MoreButtonClick();
  void SetLevelHeading();
  void EmptyCriteria();
  RowTexts GridTexts() const;
  // Makes `row`'s criteria cell the current cell, its editor open.
  void GoToRow(int row);

  // Constant for the window's life.
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const PickListItems pick_lists_;

  // The operator of each row: set to "=" when the window is made, then the user's choice for
  // the rest of the run.
  RowOperators operators_;
  // The criteria of the pages entered since the window was shown.
  SearchCriteria entered_;

  CriteriaGrid* SearchGrid = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* ExitButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* MoreButton = nullptr;
  QPushButton* HelpButton = nullptr;
};

}  // namespace find
