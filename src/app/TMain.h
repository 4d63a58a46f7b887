// The main window: the collection in the "Coin Viewer" grid with its navigator and count, and
// every command of the program in the menus, the lettered buttons and the speed buttons. It
// owns the collection table (through store::Workspace) and hands each command to its worker;
// the work itself lives with the subsystem that owns the command.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <vector>

#include "app/MainCommands.h"
#include "app/RecordNavigator.h"
#include "edit/ColorSchemes.h"
#include "edit/ListEdit.h"
#include "edit/PickLists.h"
#include "edit/TMyEdit.h"
#include "find/TMyLocateDialog.h"
#include "find/TMySearch.h"
#include "reports/TMyReport.h"
#include "store/DatabaseFiles.h"
#include "store/Dialogs.h"
#include "store/DisplayFormats.h"
#include "store/LastFiles.h"
#include "store/Settings.h"
#include "store/Workspace.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace app {

class CoinGrid;
class THelpViewer;

class TMain : public QMainWindow, public store::Workspace {
  Q_OBJECT

 public:
  // The fonts the Options menu sets.
  enum class FontKind { kLabel, kEdit, kButton };

  // `data_folder` and `browse_mode` as the command line gave them; every message goes through
  // `dialogs`, which must outlive the window. The global settings (store::GlobalSettingsPath)
  // are read here: the window's place and size, the formats, the last database and files.
  TMain(QString data_folder, bool browse_mode, store::Dialogs& dialogs, QWidget* parent = nullptr);
  ~TMain() override;

  // Opens the last database used (or MASTER.DBF), shows the last-files list and offers the
  // databases of earlier versions found in the data folder for conversion. False when the
  // program should end instead (no database could be made or chosen).
  bool Start();

  // Whether the tip window opens when the program starts; changed by its check box.
  bool show_tips() const { return settings().misc.show_tips; }
  void set_show_tips(bool on) { settings().misc.show_tips = on; }

  // The screen the window sizes are checked against; the primary screen unless set (tests set
  // it before Start).
  void set_screen_size(QSize size) { screen_size_ = size; }

  // ---- Workers: each command has one, which its menu item, lettered button and speed button
  // all run (through RunCommand).
  // File
  void DoNew();
  void DoOpen();
  void OpenSaveFile(int slot);  // a last-files item, slot 1..5
  void UpdateDatabase();
  void DoBackup();
  void DoRestore();
  void DoReports();
  void DoExit();
  // Records
  void DoAdd();
  void DoEdit();
  void DoCopy();
  // Shows the edit window in `mode` (TMyEdit::EditMode), then the count.
  void ShowEditWindow(int mode);
  void DoDelete();
  void DoImport();
  void DoExport();
  // Navigate
  void DoSearch();
  void DoFind();
  void DoFindNext();
  void DoViewer();
  // Options
  void DoSortOrder();
  void ScreenSize(int width);
  void ScreenAccess(int mode);
  void WindowColor(edit::ColorTarget target);
  void SaveDefaultLists();
  void LoadDefaultLists();
  void EditList(edit::ListKind list);
  void CurrencyFormat(int format);
  void NumericFormat(int format);
  void LeadingZeros();
  void DateFormat(int format);
  void ChooseFont(FontKind font);
  // The label, edit and button fonts to the window's controls (the grid then takes its own
  // again), and the Main colours to its background and headings.
  void ApplyUserFonts();
  void ApplyMainColors();
  // Tools
  void SearchAndReplace();
  void RebuildIndexes();
  void PackDatabase();
  // The Statistics window over the records in view.
  void DoStatistics();
  // Help
  void DoHelp();
  void ReviewTips();

  // ---- store::Workspace: the window side.
  void SetViewerOptions() override;
  void DisplayCount() override;
  void DoFileSpecific() override;
  void SetMenuLastFiles() override;
  void SetCaption(const QString& caption) override;
  // The window's placement into the settings, then the global settings file.
  void WriteGlobalSettings() override;
  void ShowHelp(const QString& keyword) override;
  void ReportNotSaved(const QString& message) override;
  void SavePickLists() override;
  void LoadPickLists() override;
  void LoadDefaultPickLists() override;

  // The Country, Topic and Condition lists of the open database.
  edit::PickLists& pick_lists() { return pick_lists_; }

 protected:
  void TableOpened() override;
  void TableClosing() override;
  void SearchStateChanged(bool on) override;

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs `worker` (a member function or a callable taking TMain&) once a change typed into a
  // grid cell is stored (when the table refuses the change, the worker does not run): an
  // error it does not handle itself reaches the default error display, and the viewer is
  // brought up to date afterwards either way.
  template <typename Worker>
  void RunCommand(Worker worker);
  // Fetches the viewer's rows again and places the navigator.
  void RefreshViewer();
  // Start-up: R2OVO.DBF and VIZO.DBF in the data folder converted into the open collection
  // when the user agrees, with a progress window on a long run.
  void CheckForConversion();

  // The menus, lettered buttons and speed buttons of MainCommands().
  void CreateCommands();
  void CreateViewer();
  // The item of MainCommands() named `name` (a menu item or a submenu's item).
  QAction* Item(const char* name) const;
  // Enables every command as browse mode, the search state and the screen access mode have
  // it.
  void UpdateCommandStates();
  bool CommandEnabled(const MainCommand& command) const;

  // Shows the controls of the screen access mode in the settings, enables them and ticks its
  // menu item, then places everything.
  void SetButtonBar();
  // Places the controls for the mode and the client area's size; also on every resize.
  void PlaceControls();
  int ButtonBarMode() const;
  QSize ScreenSizeNow() const;
  void UpdateSizeTicks();

  void MyNavigatorClick(RecordNavigator::Button button);
  void ShowStartupTip();
  void ShowGridError(const QString& text);

  // The date format in force and the ticks of the Date, Currency and Numeric menus, from the
  // settings.
  void ApplyDisplayFormats();
  void UpdateFormatTicks();
  store::NumberDisplay CurrentNumberDisplay() const;

  // Constant for the window's life.
  store::Dialogs& dialogs_;
  store::DatabaseFiles files_;

  // Start-up steps that happen once.
  bool shown_once_ = false;
  // Set while a command runs once the viewer's rows were fetched anew (a count under a search
  // does that): the command then need not fetch them again.
  bool viewer_fetched_ = false;

  QPointer<THelpViewer> help_;

  // The pick lists, and the edit and search windows that show them (gone before the lists
  // are).
  edit::PickLists pick_lists_;
  std::unique_ptr<edit::TMyEdit> edit_window_;
  std::unique_ptr<reports::TMyReport> report_window_;
  std::unique_ptr<find::TMySearch> search_window_;
  // Locate's choices, kept for the run.
  std::unique_ptr<find::TMyLocateDialog> locate_;

  QSize screen_size_;  // empty: the primary screen
  // The folder of the last backup or restore of this run, where the next one starts.
  QString backup_folder_;

  // ---- Controls, named as the user documentation and the tests know them.
  // The menu item, lettered button and speed button of each row of MainCommands(), in its
  // order (null where the row has none); a submenu row's item is the submenu's own.
  std::vector<QAction*> items_;
  std::vector<QPushButton*> lettered_;
  std::vector<QToolButton*> speed_;

  QWidget* ClientArea = nullptr;
  QFrame* SpeedPanel = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QFrame* Bevel3 = nullptr;
  QFrame* Bevel4 = nullptr;

  // The viewer
  QFrame* ViewerBevel = nullptr;
  QLabel* ViewerLabel = nullptr;
  QLabel* SearchOnLabel = nullptr;
  QLabel* CountLabel = nullptr;
  QLabel* Count2Label = nullptr;
  QLabel* NavigatorLabel = nullptr;
  RecordNavigator* MyNavigator = nullptr;
  CoinGrid* ViewerGrid = nullptr;
};

}  // namespace app
