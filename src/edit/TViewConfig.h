// The "Viewer Configuration" window: the grid's title row, look, shown fields, widths, order
// and field titles, on six tabs. Check boxes, radio buttons, colours and fonts change the
// settings the moment they change; the four grids take effect when the window closes with
// distinct field titles. There is no cancel. The rules live in ViewConfig.h.
#pragma once

#include <QDialog>
#include <QString>

#include "edit/ViewConfig.h"
#include "store/Dialogs.h"
#include "store/Settings.h"
#include "store/Workspace.h"
#include "ui/WindowLook.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace edit {

class TViewConfig : public QDialog {
  Q_OBJECT

 public:
  // The tabs, in the notebook's order.
  enum Tab { kTitleTab, kLookTab, kShowTab, kWidthsTab, kOrderTab, kNamesTab, kTabCount };

  // `settings` are the current database's; `workspace` applies them to the viewer when the
  // window closes. The window is shown in `look` (the Configure colours, raised) on its first
  // show; its grid columns follow the look's scale factor.
  TViewConfig(store::DatabaseSettings& settings, store::Workspace& workspace,
              store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent = nullptr);

  // The help keyword of `tab` ("Viewer Configuration Title" ... "Viewer Configuration Names").
  static QString HelpKeyword(int tab);

  // ---- Controls, named as their objectName.
  QTabWidget* Notebook;
  // "Title" tab.
  QCheckBox* ShowGridTitle;
  QFrame* TitleColor;  // swatch of the title background
  QPushButton* TitleColorButton;
  QLineEdit* TitleFont;
  QPushButton* TitleFontButton;
  QRadioButton* TitleLeft;
  QRadioButton* TitleCenter;
  QRadioButton* TitleRight;
  // "Look and Feel" tab.
  QCheckBox* ColumnLines;
  QCheckBox* RowLines;
  QCheckBox* RowIndicator;
  QCheckBox* FieldEditing;
  QFrame* CellColor;  // swatch of the cell colour
  QPushButton* CellColorButton;
  QLineEdit* GridFont;
  QPushButton* GridFontButton;
  // The grid tabs.
  QTableWidget* FieldsToDisplay;
  QTableWidget* FieldWidthGrid;
  QTableWidget* FieldOrderGrid;
  QPushButton* OrderUp;
  QPushButton* OrderDown;
  QPushButton* OrderDefaults;
  QTableWidget* FieldNameGrid;
  // Below the notebook.
  QPushButton* ExitButton;
  QPushButton* HelpButton;

 signals:
  // "Help" was pressed; the caller opens its help at `keyword`.
  void HelpRequested(const QString& keyword);

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing (Exit, the close box, Escape) comes here; a duplicate field title
  // keeps the window open.
  void done(int result) override;

 private:
  void BuildTitleTab(QWidget* page);
  void BuildLookTab(QWidget* page);
  void BuildShowTab(QWidget* page);
  void BuildWidthsTab(QWidget* page);
  void BuildOrderTab(QWidget* page);
  void BuildNamesTab(QWidget* page);

  // On the first show: the look, then the settings the way the tabs present them.
  void Present();
  void FillGrids();
  void SizeGridColumns();

  void ChooseTitleColor();
  void ChooseCellColor();
  void ChooseTitleFont();
  void ChooseGridFont();
  void ToggleShown(int row, int column);
  void MoveOrder(int step);
  void ResetOrder();

  // The closing steps; false (with the message shown) when two field titles are alike.
  bool TakeGrids();
  // The grids' texts; a cell still being typed into counts with what it holds.
  ViewerGrids ReadGrids();

  // ---- Constant for the window's life.
  store::DatabaseSettings& settings_;
  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;

  // ---- Set on the first show: the grids hold the settings from then on.
  bool presented_ = false;
};

}  // namespace edit
