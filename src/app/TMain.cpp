#include "app/TMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "app/CoinGrid.h"
#include "app/ErrorDisplay.h"
#include "app/Resources.h"
#include "app/SpeedIcons.h"
#include "app/TConvertProgress.h"
#include "app/THelpViewer.h"
#include "app/TTipOfDay.h"
#include "app/Tips.h"
#include "app/ViewerColumns.h"
#include "backup/TMyBackup.h"
#include "backup/TMyRestore.h"
#include "edit/TColorConfig.h"
#include "edit/TMyEditBox.h"
#include "edit/TViewConfig.h"
#include "find/TMySortOrder.h"
#include "find/TSearchAndReplace.h"
#include "reports/ReportFile.h"
#include "stats/TStatistics.h"
#include "store/DatabasePaths.h"
#include "store/LegacyConversion.h"
#include "store/ProfileFile.h"
#include "transfer/TMyExport.h"
#include "transfer/TMyImport.h"
#include "ui/MenuKeys.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProgramTitle = u"Quillbury Coins 97"_s;

QLabel* BoldLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QFrame* Bevel(const char* name, QWidget* parent) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(QString::fromLatin1(name));
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Raised);
  return bevel;
}

// The window sizes of the Screen Size menu, in its order, with their heights and the scale
// factor of each.
struct WindowSize {
  int width;
  int height;
  double scale;
};
constexpr std::array<WindowSize, 4> kWindowSizes{
    {{640, 480, 1.0}, {800, 600, 1.25}, {1024, 768, 1.6}, {1280, 1024, 2.0}}};

const WindowSize* FindWindowSize(int width) {
  for (const WindowSize& size : kWindowSizes) {
    if (size.width == width) return &size;
  }
  return nullptr;
}

}  // namespace

TMain::TMain(QString data_folder, bool browse_mode, store::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      store::Workspace(std::move(data_folder), browse_mode),
      dialogs_(dialogs),
      files_(*this, dialogs) {
  InitResources();
  setObjectName(u"TMain"_s);
  setWindowTitle(kProgramTitle);

  // Every control sits where the design puts it in the client area; the resize handler keeps
  // the viewer filling it.
  ClientArea = new QWidget(this);
  ClientArea->setObjectName(u"ClientArea"_s);
  setCentralWidget(ClientArea);
  CreateCommands();
  CreateViewer();
  ClientArea->installEventFilter(this);
  // The grid's cell editors would otherwise keep Ctrl+A, Ctrl+C, Ctrl+V ... to themselves.
  ui::MenuKeys::GiveMenuKeysPriority(*this);

  // The report definitions are ready (built-ins made, old reports converted) before anything
  // can list or run a report.
  reports::ReportFile(Workspace::data_folder(), dialogs_).MakeReady();
  DisableEndSearch();
  ReadGlobalSettings(QDir::currentPath());
  const store::MiscSettings& misc = settings().misc;
  move(misc.main_window_left, misc.main_window_top);
  resize(misc.main_window_width, misc.main_window_height);
  ApplyDisplayFormats();
  set_intl(store::IntlValues::FromLocale(QLocale::system()));
  ViewerGrid->collection()->SetNumberDisplay(CurrentNumberDisplay());
  SetButtonBar();
  SetMenuLastFiles();
  DisplayCount();
  edit_window_ = std::make_unique<edit::TMyEdit>(*this, dialogs_, pick_lists_, this);
  report_window_ = std::make_unique<reports::TMyReport>(*this, dialogs_, this);
  ViewerGrid->SetPickLists(&pick_lists_);
  // The search offers the lists the edit window has loaded.
  locate_ = std::make_unique<find::TMyLocateDialog>(*this, dialogs_, this);
  search_window_ = std::make_unique<find::TMySearch>(
      *this, dialogs_,
      [this](int field) {
        return field == 1   ? pick_lists_.items(edit::PickList::kCountry)
               : field == 4 ? pick_lists_.items(edit::PickList::kCondition)
               : field == 9 ? pick_lists_.items(edit::PickList::kTopic)
                            : QStringList();
      },
      this);
}

TMain::~TMain() {
  // The grid and the navigator let go of the table while they still exist.
  CloseTable();
}

bool TMain::Start() {
  // The window size from the settings holds only on a screen that large.
  const WindowSize* size = FindWindowSize(settings().misc.window_size);
  const QSize screen = ScreenSizeNow();
  if (size == nullptr || screen.width() < size->width || screen.height() < size->height) {
    size = &kWindowSizes[0];
  }
  settings().misc.window_size = size->width;
  set_scale_factor(size->scale);
  UpdateSizeTicks();
  try {
    if (!files_.StartupOpen()) return false;
  } catch (...) {
    // The window still runs without a table; Open Database can pick another one.
    ShowUncaughtError(dialogs_, std::current_exception());
  }
  // The lists of the database the program starts with, as the edit window takes them up,
  // even when its table would not open: leaving it later saves them back to its files.
  if (!database_base_path().isEmpty()) LoadPickLists();
  ApplyUserFonts();
  SetViewerOptions();
  ApplyMainColors();
  SetMenuLastFiles();
  CheckForConversion();
  DisplayCount();
  return true;
}

void TMain::CheckForConversion() {
  if (MyTable() == nullptr) return;
  TConvertProgress progress(ui::LookOf(*this, ui::kMainColors, false), dialogs_, 500, this);
  store::LegacyConversion conversion(*this, dialogs_);
  conversion.set_observer([&](store::ConversionStep step, qint64 done, qint64 total) {
    progress.Observe(conversion.converting(), step, done, total);
  });
  try {
    conversion.CheckForConversion();
  } catch (...) {
    // The conversion has been undone; the collection is as it was and the old file stays.
    progress.hide();
    ShowUncaughtError(dialogs_, std::current_exception());
  }
  if (conversion.table_reopened() && MyTable() != nullptr) {
    // The viewer opens at the top, as at any start, not on the last coin converted.
    MyTable()->First();
    RefreshViewer();
  }
}

// ---- Building the window

template <typename Worker>
void TMain::RunCommand(Worker worker) {
  // A change typed into a grid cell is stored before the command moves the cursor or opens a
  // window over it; a change the table refuses stops the command, and its message tells why.
  if (!ViewerGrid->CommitPendingEdit()) return;
  viewer_fetched_ = false;
  try {
    std::invoke(worker, *this);
  } catch (...) {
    ShowUncaughtError(dialogs_, std::current_exception());
  }
  if (!viewer_fetched_) RefreshViewer();
}

void TMain::CreateCommands() {
  QMenuBar* bar = menuBar();
  std::map<MenuId, QMenu*> menus;
  for (const MenuBarMenu& menu : MenuBarMenus()) {
    QMenu* made = bar->addMenu(menu.caption);
    made->setObjectName(QString::fromLatin1(menu.name));
    menus[menu.id] = made;
  }

  SpeedPanel = new QFrame(ClientArea);
  SpeedPanel->setObjectName(u"SpeedPanel"_s);
  SpeedPanel->setFrameShape(QFrame::Panel);
  SpeedPanel->setFrameShadow(QFrame::Raised);
  setContextMenuPolicy(Qt::NoContextMenu);

  // Two rows of lettered buttons in four raised groups: the record commands, searching, the
  // views of the data, and help and exit. The bevels come first so the buttons lie above them.
  Bevel1 = Bevel("Bevel1", ClientArea);
  Bevel1->setGeometry(4, 4, 149, 77);
  Bevel3 = Bevel("Bevel3", ClientArea);
  Bevel3->setGeometry(156, 4, 77, 77);
  Bevel2 = Bevel("Bevel2", ClientArea);
  Bevel2->setGeometry(236, 4, 77, 77);
  Bevel4 = Bevel("Bevel4", ClientArea);
  Bevel4->setGeometry(316, 4, 77, 77);

  const std::vector<MainCommand>& commands = MainCommands();
  items_.assign(commands.size(), nullptr);
  lettered_.assign(commands.size(), nullptr);
  speed_.assign(commands.size(), nullptr);
  for (size_t i = 0; i < commands.size(); ++i) {
    const MainCommand& command = commands[i];
    QMenu* menu = menus.at(command.menu);
    const QString name = QString::fromLatin1(command.name);
    switch (command.kind) {
      case MainCommand::Kind::kSeparator: {
        QAction* separator = menu->addSeparator();
        if (command.name != nullptr) separator->setObjectName(name);
        items_[i] = separator;
        continue;
      }
      case MainCommand::Kind::kSubmenu: {
        QMenu* submenu = menu->addMenu(command.caption);
        submenu->setObjectName(name);
        menus[*command.submenu] = submenu;
        items_[i] = submenu->menuAction();
        continue;
      }
      case MainCommand::Kind::kItem:
        break;
    }
    const auto run = [this, &command] { RunCommand(command.run); };
    QAction* item = menu->addAction(command.caption);
    item->setObjectName(name);
    item->setShortcut(command.key);
    item->setCheckable(command.checkable);
    connect(item, &QAction::triggered, this, run);
    items_[i] = item;

    if (command.speed) {
      auto* speed = new QToolButton(SpeedPanel);
      speed->setObjectName(QString::fromLatin1(command.speed->name));
      speed->setToolTip(command.speed->hint);
      speed->setStatusTip(command.speed->hint);
      speed->setIcon(LoadIcon({command.speed->theme_icon, command.speed->bundled_icon}));
      speed->setAutoRaise(true);
      speed->setFocusPolicy(Qt::NoFocus);
      speed->setIconSize(QSize(20, 20));
      // The wider steps (at 52, 200 and 396) part the groups: files, records, finding and
      // viewing, help.
      speed->setGeometry(command.speed->left + 3, 3, 25, 25);
      connect(speed, &QToolButton::clicked, this, run);
      speed_[i] = speed;
    }
    if (command.lettered) {
      auto* button = new QPushButton(command.lettered->caption, ClientArea);
      button->setObjectName(QString::fromLatin1(command.lettered->name));
      button->setAutoDefault(false);
      button->setFocusPolicy(Qt::TabFocus);
      button->setGeometry(QRect(command.lettered->place, QSize(69, 33)));
      connect(button, &QPushButton::clicked, this, run);
      lettered_[i] = button;
    }
  }
  // The speed bar and the groups of lettered buttons are read left to right (top to bottom
  // within a group), whatever menu their commands sit in.
  std::vector<QWidget*> speeds(speed_.begin(), speed_.end());
  std::vector<QWidget*> buttons(lettered_.begin(), lettered_.end());
  for (std::vector<QWidget*>* row : {&speeds, &buttons}) {
    std::erase(*row, nullptr);
    std::sort(row->begin(), row->end(), [](const QWidget* a, const QWidget* b) {
      return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    for (QWidget* widget : *row) widget->raise();
  }
  for (size_t i = 1; i < buttons.size(); ++i) setTabOrder(buttons[i - 1], buttons[i]);

  NavigatorLabel = new QLabel(u"Navigation Controls"_s, ClientArea);
  NavigatorLabel->setObjectName(u"NavigatorLabel"_s);
  NavigatorLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  MyNavigator = new RecordNavigator(browse_mode(), ClientArea);
  MyNavigator->setObjectName(u"MyNavigator"_s);
  connect(MyNavigator, &RecordNavigator::Clicked, this, [this](RecordNavigator::Button button) {
    RunCommand([button](TMain& main) { main.MyNavigatorClick(button); });
  });
}

QAction* TMain::Item(const char* name) const {
  const std::vector<MainCommand>& commands = MainCommands();
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].name != nullptr && std::strcmp(commands[i].name, name) == 0) return items_[i];
  }
  return nullptr;
}

bool TMain::CommandEnabled(const MainCommand& command) const {
  return !(command.changes_data && browse_mode()) && (!command.needs_search || search_on());
}

void TMain::UpdateCommandStates() {
  const std::vector<MainCommand>& commands = MainCommands();
  const bool lettered_mode = ButtonBarMode() == 2;
  for (size_t i = 0; i < commands.size(); ++i) {
    const bool enabled = CommandEnabled(commands[i]);
    if (items_[i] != nullptr) items_[i]->setEnabled(enabled);
    if (speed_[i] != nullptr) speed_[i]->setEnabled(enabled);
    // The lettered buttons are in use only in their own screen access mode.
    if (lettered_[i] != nullptr) lettered_[i]->setEnabled(enabled && lettered_mode);
  }
}

void TMain::CreateViewer() {
  ViewerBevel = Bevel("ViewerBevel", ClientArea);
  ViewerBevel->setFrameShadow(QFrame::Sunken);
  ViewerBevel->lower();

  ViewerLabel = BoldLabel(u"Coin Viewer"_s, "ViewerLabel", ClientArea);
  QFont title = ViewerLabel->font();
  title.setPointSizeF(title.pointSizeF() * 1.25);
  ViewerLabel->setFont(title);
  ViewerLabel->setAlignment(Qt::AlignCenter);

  SearchOnLabel = BoldLabel(u"SEARCH ON"_s, "SearchOnLabel", ClientArea);
  QPalette alert = SearchOnLabel->palette();
  alert.setColor(QPalette::WindowText, Qt::darkRed);
  SearchOnLabel->setPalette(alert);
  SearchOnLabel->hide();

  CountLabel = BoldLabel(QString(), "CountLabel", ClientArea);
  Count2Label = new QLabel(u"Coins"_s, ClientArea);
  Count2Label->setObjectName(u"Count2Label"_s);

  ViewerGrid = new CoinGrid(ClientArea);
  ViewerGrid->setObjectName(u"ViewerGrid"_s);
  ViewerGrid->SetColumns(DefaultViewerColumns());
  connect(ViewerGrid, &CoinGrid::EditRequested, this, [this] { RunCommand(&TMain::DoEdit); });
  connect(ViewerGrid, &CoinGrid::Failed, this, &TMain::ShowGridError, Qt::QueuedConnection);
}

int TMain::ButtonBarMode() const {
  const int mode = settings().misc.button_bar;
  return mode >= 1 && mode <= 3 ? mode : 1;
}

void TMain::SetButtonBar() {
  const int mode = ButtonBarMode();
  const bool lettered = mode == 2;
  for (QPushButton* button : lettered_) {
    if (button != nullptr) button->setVisible(lettered);
  }
  for (QFrame* bevel : {Bevel1, Bevel2, Bevel3, Bevel4}) bevel->setVisible(lettered);
  SpeedPanel->setVisible(mode == 1);
  SpeedPanel->setEnabled(mode == 1);
  NavigatorLabel->setVisible(lettered);
  Item("MenuSpeedButtons")->setChecked(mode == 1);
  Item("MenuLetteredButtons")->setChecked(mode == 2);
  Item("MenuNoButtons")->setChecked(mode == 3);
  UpdateCommandStates();
  PlaceControls();
}

namespace {
// Ten buttons of 16 pixels: narrower, their icons no longer show.
constexpr int kNavigatorMinWidth = 160;
}  // namespace

void TMain::PlaceControls() {
  const int cw = ClientArea->width();
  const int ch = ClientArea->height();
  // Per mode: navigator left, top, width; SEARCH ON top; count tops; bevel top and the
  // height it leaves at the bottom; title top; grid top and the height it leaves.
  struct Place {
    int nav_left, nav_top, nav_width;
    int search_top, count_top, count2_top;
    int bevel_top, bevel_less;
    int title_top;
    int grid_top, grid_less;
  };
  static constexpr std::array<Place, 3> kPlaces{{
      {424, 3, 241, 44, 38, 52, 34, 37, 38, 70, 77},
      {400, 47, 221, 96, 90, 105, 86, 89, 90, 122, 129},
      {0, 8, 201, 14, 8, 23, 4, 7, 8, 40, 47},
  }};
  const int mode = ButtonBarMode();
  const Place& p = kPlaces[static_cast<size_t>(mode - 1)];
  const int nav_left = mode == 3 ? cw - 207 : p.nav_left;
  // Beside the speed buttons the navigator would reach past the right edge of a 640-wide
  // window; there its buttons narrow so that all ten stay in sight.
  const int nav_width = std::max(std::min(p.nav_width, cw - nav_left - 3), kNavigatorMinWidth);
  MyNavigator->setGeometry(nav_left, p.nav_top, nav_width, MyNavigator->sizeHint().height());
  NavigatorLabel->setGeometry(400, 20, 221, NavigatorLabel->sizeHint().height());
  SpeedPanel->setGeometry(0, 0, cw, 31);
  SearchOnLabel->setGeometry(90, p.search_top, SearchOnLabel->sizeHint().width(),
                             SearchOnLabel->sizeHint().height());
  CountLabel->setGeometry(12, p.count_top, 70, CountLabel->sizeHint().height());
  Count2Label->setGeometry(12, p.count2_top, 70, Count2Label->sizeHint().height());
  ViewerBevel->setGeometry(3, p.bevel_top, cw - 6, ch - p.bevel_less);
  // An italic font's last letter leans past the advance the label measures itself by.
  const QFontMetrics title_metrics(ViewerLabel->font());
  const QSize title(ViewerLabel->sizeHint().width() + title_metrics.averageCharWidth(),
                    ViewerLabel->sizeHint().height());
  ViewerLabel->setGeometry((cw - title.width()) / 2, p.title_top, title.width(), title.height());
  ViewerGrid->setGeometry(7, p.grid_top, cw - 14, ch - p.grid_less);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ClientArea && event->type() == QEvent::Resize) PlaceControls();
  return QMainWindow::eventFilter(watched, event);
}

// ---- Running commands

void TMain::RefreshViewer() {
  if (MyTable() == nullptr || MyTable()->ControlsDisabled()) return;
  try {
    ViewerGrid->Refresh();
  } catch (...) {
    ShowUncaughtError(dialogs_, std::current_exception());
  }
  MyNavigator->UpdateButtons();
}

void TMain::MyNavigatorClick(RecordNavigator::Button button) {
  switch (button) {
    case RecordNavigator::Button::kInsert:
      DoAdd();
      break;
    case RecordNavigator::Button::kDelete:
      DoDelete();
      break;
    case RecordNavigator::Button::kEdit:
      DoEdit();
      break;
    case RecordNavigator::Button::kRefresh:
      MyNavigator->Apply(button);
      // Other programs may have added or deleted records.
      DisplayCount();
      break;
    default:
      MyNavigator->Apply(button);
      break;
  }
}

void TMain::ShowGridError(const QString& text) {
  dialogs_.ShowMessage(u"Error"_s, text, store::MessageIcon::kError);
}

// ---- File

void TMain::DoNew() { files_.DoNew(); }

void TMain::DoOpen() { files_.DoOpen(); }

void TMain::OpenSaveFile(int slot) {
  // A copy: opening rewrites the list the path came from.
  const QString path = last_files().slot(slot);
  if (!path.isEmpty()) files_.OpenSaveFile(path);
}

void TMain::UpdateDatabase() { files_.UpdateDatabase(); }

void TMain::DoBackup() {
  // The disabled menu item keeps this out of reach in browse mode; this keeps it so whatever
  // calls it.
  if (browse_mode()) return;
  backup::TMyBackup window(*this, dialogs_, ui::LookOf(*this, ui::kConfigureColors, false),
                           backup_folder_, this);
  window.exec();
}

void TMain::DoRestore() {
  if (browse_mode()) return;
  // Also with the table closed (it failed to open): a restored table is a way back.
  backup::TMyRestore window(*this, dialogs_, ui::LookOf(*this, ui::kConfigureColors, false),
                            backup_folder_, this);
  connect(&window, &backup::TMyRestore::ReportsRestored, report_window_.get(),
          &reports::TMyReport::FillReportList);
  window.exec();
  DisplayCount();
}

void TMain::DoReports() { report_window_->Run(); }

void TMain::DoExit() { close(); }

// ---- Records

void TMain::DoAdd() { ShowEditWindow(edit::TMyEdit::kAdd); }

void TMain::DoEdit() { ShowEditWindow(edit::TMyEdit::kEdit); }

void TMain::DoCopy() { ShowEditWindow(edit::TMyEdit::kCopy); }

void TMain::ShowEditWindow(int mode) {
  if (MyTable() == nullptr) return;
  edit_window_->set_edit_mode(mode);
  edit_window_->Run();
  DisplayCount();
}

void TMain::DoDelete() {
  // The disabled menu item, buttons and hidden navigator button already keep this out of
  // reach in browse mode; this keeps it so whatever calls it.
  if (browse_mode()) return;
  dbase::Table* table = MyTable();
  if (table != nullptr && !table->IsEmpty() &&
      dialogs_.Ask(u"Confirm"_s, u"Delete this record?"_s)) {
    table->Delete();
  }
  DisplayCount();
}

void TMain::DoImport() {
  transfer::TImportFormat format(*this, dialogs_, ui::LookOf(*this, ui::kConfigureColors, false),
                                 this);
  format.exec();
  DisplayCount();
}

void TMain::DoExport() {
  transfer::TMyExport window(*this, dialogs_, ui::LookOf(*this, ui::kConfigureColors, true), this);
  window.exec();
}

// ---- Navigate

void TMain::DoSearch() {
  if (MyTable() == nullptr) return;
  search_window_->Run();
  DisplayCount();
}

void TMain::DoFind() { locate_->Execute(); }

void TMain::DoFindNext() { locate_->FindNext(); }

void TMain::DoViewer() {
  edit::TViewConfig viewer(settings().database, *this, dialogs_,
                           ui::LookOf(*this, ui::kConfigureColors, true), this);
  connect(&viewer, &edit::TViewConfig::HelpRequested, this, &TMain::ShowHelp);
  viewer.exec();
}

// ---- Options

void TMain::DoSortOrder() {
  if (MyTable() == nullptr) return;
  find::TMySortOrder sort_order(*this, dialogs_, this);
  sort_order.exec();
}

void TMain::ScreenSize(int width) {
  const WindowSize* size = FindWindowSize(width);
  if (size == nullptr || width == settings().misc.window_size) {
    // Only the tick the trigger flipped is put back.
    UpdateSizeTicks();
    return;
  }
  const QSize screen = ScreenSizeNow();
  if (width != 640 && (screen.width() < size->width || screen.height() < size->height)) {
    dialogs_.ShowMessage(
        u"Error"_s,
        u"Your current screen resolution does not support %1 x %2 pixels."_s.arg(size->width)
            .arg(size->height),
        store::MessageIcon::kError);
    UpdateSizeTicks();
    return;
  }
  settings().misc.window_size = size->width;
  set_scale_factor(size->scale);
  UpdateSizeTicks();
}

QSize TMain::ScreenSizeNow() const {
  if (screen_size_.isValid()) return screen_size_;
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->size() : QSize(640, 480);
}

void TMain::UpdateSizeTicks() {
  for (const WindowSize& size : kWindowSizes) {
    const QByteArray name = "MenuSize" + QByteArray::number(size.width);
    Item(name.constData())->setChecked(size.width == settings().misc.window_size);
  }
}

void TMain::ScreenAccess(int mode) {
  settings().misc.button_bar = mode;
  SetButtonBar();
}

void TMain::WindowColor(edit::ColorTarget target) {
  edit::TColorConfig colors(target, settings().database.window_colors, dialogs_,
                            ui::LookOf(*this, std::nullopt, true), this);
  colors.Execute();
  // The other windows take their colours the next time they show.
  if (colors.main_changed()) ApplyMainColors();
}

void TMain::SaveDefaultLists() {
  if (dialogs_.Ask(u"Warning"_s,
                   u"Your current Data Lists will become your default list values.  These "
                   u"values will be used when new databases are created.  Previous default "
                   u"values will be lost.  Do you want to proceed?"_s)) {
    if (const std::optional<QString> not_saved = pick_lists_.SaveDefaultLists(data_folder())) {
      ReportNotSaved(*not_saved);
    }
  }
}

void TMain::LoadDefaultLists() {
  // The database's own files follow at the next save of its lists.
  if (dialogs_.Ask(u"Warning"_s,
                   u"Your current Data Lists will be overridden with your default list values. "
                   u"Previous  values will be lost.  Do you want to proceed?"_s)) {
    pick_lists_.LoadDefaultList(data_folder());
  }
}

void TMain::SavePickLists() {
  if (const std::optional<QString> not_saved = pick_lists_.SaveAllLists(database_base_path())) {
    ReportNotSaved(*not_saved);
  }
}

void TMain::ReportNotSaved(const QString& message) {
  dialogs_.ShowMessage(u"Error"_s, message, store::MessageIcon::kError);
}

void TMain::LoadPickLists() { pick_lists_.LoadAllList(database_base_path(), data_folder()); }

void TMain::LoadDefaultPickLists() { pick_lists_.LoadDefaultList(data_folder()); }

void TMain::EditList(edit::ListKind list) {
  edit::TMyEditBox::EditList(list, pick_lists_, data_folder(), database_base_path(), dialogs_,
                             ui::LookOf(*this, ui::kConfigureColors, false), this);
}

void TMain::CurrencyFormat(int format) {
  // Takes effect the next time money is formatted; the grid reads its rows again after
  // every command anyway.
  settings().misc.currency_format = format;
  ViewerGrid->collection()->SetNumberDisplay(CurrentNumberDisplay());
  UpdateFormatTicks();
}

void TMain::NumericFormat(int format) {
  settings().misc.numeric_format = format;
  ViewerGrid->collection()->SetNumberDisplay(CurrentNumberDisplay());
  UpdateFormatTicks();
}

void TMain::LeadingZeros() {
  settings().misc.date_leading_zeros = !settings().misc.date_leading_zeros;
  ApplyDisplayFormats();
  if (MyTable() != nullptr) ViewerGrid->Refresh();
}

void TMain::DateFormat(int format) {
  if (settings().misc.date_format == format) {
    // Already in force: only the tick the trigger flipped is put back.
    UpdateFormatTicks();
    return;
  }
  settings().misc.date_format = format;
  ApplyDisplayFormats();
  if (MyTable() != nullptr) ViewerGrid->Refresh();
}

void TMain::ApplyDisplayFormats() {
  store::CurrentDateDisplay().Set(settings().misc.date_format, settings().misc.date_leading_zeros);
  UpdateFormatTicks();
}

void TMain::UpdateFormatTicks() {
  const store::MiscSettings& misc = settings().misc;
  // A date format outside 1..12 ticks nothing.
  for (int format = 1; format <= store::kDateFormatCount; ++format) {
    const QByteArray name = "MenuDate" + QByteArray::number(format);
    Item(name.constData())->setChecked(misc.date_format == format);
  }
  Item("MenuLeadingZeros")->setChecked(misc.date_leading_zeros);
  Item("MenuCurrencyUS")->setChecked(misc.currency_format == 1);
  Item("MenuCurrencyWindows")->setChecked(misc.currency_format == 2);
  Item("MenuNumericUS")->setChecked(misc.numeric_format == 1);
  Item("MenuNumericWindows")->setChecked(misc.numeric_format == 2);
}

store::NumberDisplay TMain::CurrentNumberDisplay() const {
  return store::NumberDisplay(settings().misc.numeric_format, settings().misc.currency_format,
                              intl());
}

void TMain::ChooseFont(FontKind kind) {
  store::DatabaseSettings& database = settings().database;
  store::PlainFont& font = kind == FontKind::kLabel  ? database.label_font
                           : kind == FontKind::kEdit ? database.edit_font
                                                     : database.button_font;
  store::GridFont preset;
  preset.name = font.name;
  preset.bold = font.bold;
  preset.italic = font.italic;
  const std::optional<store::GridFont> chosen = dialogs_.ChooseFont(preset);
  if (!chosen) return;
  // Only the typeface and the two styles are the user's; sizes stay as each window made them.
  font.name = chosen->name;
  font.bold = chosen->bold;
  font.italic = chosen->italic;
  ApplyUserFonts();
  // The grid keeps its own font.
  SetViewerOptions();
}

void TMain::ApplyUserFonts() {
  const store::DatabaseSettings& database = settings().database;
  ui::ApplyFonts(*ClientArea, database.label_font, database.edit_font, database.button_font);
  // The headings and the count take the room their new font needs.
  PlaceControls();
}

void TMain::ApplyMainColors() {
  const store::ColorSet& colors = settings().database.window_colors[ui::kMainColors];
  QPalette background = ClientArea->palette();
  background.setColor(QPalette::Window, ui::ColorFromSetting(colors[0]));
  ClientArea->setPalette(background);
  ClientArea->setAutoFillBackground(true);
  // The viewer's heading in the Major Title colour, the other headings and the count in the
  // Minor Title one; the grid keeps the viewer's own colours.
  const auto text = [&](QLabel* label, int color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     ui::ColorFromSetting(colors[static_cast<size_t>(color)]));
    label->setPalette(palette);
  };
  text(ViewerLabel, 1);
  for (QLabel* label : {NavigatorLabel, SearchOnLabel, CountLabel, Count2Label}) text(label, 2);
}

// ---- Tools

void TMain::SearchAndReplace() {
  if (MyTable() == nullptr) return;
  find::TSearchAndReplace replace(*this, dialogs_, this);
  replace.exec();
}

void TMain::RebuildIndexes() { files_.RebuildIndexes(); }

void TMain::PackDatabase() { files_.PackDatabase(); }

void TMain::DoStatistics() {
  if (MyTable() == nullptr) return;
  stats::TStatistics window(*this, dialogs_, ui::LookOf(*this, ui::kReportColors, false), this);
  window.exec();
}

// ---- Help

void TMain::DoHelp() {
  if (!help_) help_ = new THelpViewer(this);
  help_->ShowContents();
}

void TMain::ShowHelp(const QString& keyword) {
  // Asked for from a modal window, the help belongs to that window: anything else would be
  // blocked by it.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = this;
  if (help_ && help_->parentWidget() != owner) delete help_;
  if (!help_) help_ = new THelpViewer(owner);
  help_->ShowKeyword(keyword);
}

void TMain::ReviewTips() {
  TTipOfDay tips(settings().misc.show_tips, RandomTip(), this);
  tips.setModal(true);
  ui::ShowWindow(tips, ui::LookOf(*this, std::nullopt, false), dialogs_);
  tips.exec();
  settings().misc.show_tips = tips.show_tips();
}

void TMain::ShowStartupTip() {
  if (settings().misc.show_tips) ReviewTips();
}

// ---- store::Workspace

void TMain::SetViewerOptions() {
  // Browse mode never edits in the grid. The setting itself is left as the user chose it, so
  // closing writes that choice back although editing was off all along.
  const bool field_editing = settings().database.grid_field_editing && !browse_mode();
  ViewerGrid->ApplyOptions(settings().database, field_editing);
  ViewerGrid->SetColumns(ChooseViewerColumns(settings().database.fields));
  ViewerGrid->Refresh();
}

void TMain::DisplayCount() {
  dbase::Table* table = MyTable();
  uint32_t count = 0;
  if (table != nullptr && table->filtered() && !table->ControlsDisabled()) {
    // With a search on, the count means reading every record through the filter, as fetching
    // the viewer's rows does: one pass gives both.
    RefreshViewer();
    viewer_fetched_ = true;
    count = static_cast<uint32_t>(ViewerGrid->collection()->rows());
  } else if (table != nullptr) {
    count = table->RecordCount();
  }
  CountLabel->setText(QString::number(count));
  Count2Label->setText(u"Coins"_s);
}

void TMain::DoFileSpecific() {
  ApplyUserFonts();
  SetViewerOptions();
  ApplyMainColors();
  DisplayCount();
}

void TMain::SetMenuLastFiles() {
  const store::LastFiles::MenuItems items = last_files().Menu();
  Item("MenuExitSep")->setVisible(items.separator_visible);
  for (size_t i = 0; i < items.captions.size(); ++i) {
    const std::optional<QString>& caption = items.captions[i];
    const QByteArray name = "MenuLastFile" + QByteArray::number(static_cast<int>(i) + 1);
    QAction* item = Item(name.constData());
    item->setVisible(caption.has_value());
    item->setText(caption.value_or(QString()));
  }
}

void TMain::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TMain::WriteGlobalSettings() {
  store::MiscSettings& misc = settings().misc;
  const QRect frame = frameGeometry();
  misc.main_window_left = frame.x();
  misc.main_window_top = frame.y();
  misc.main_window_width = width();
  misc.main_window_height = height();
  Workspace::WriteGlobalSettings();
}

void TMain::TableOpened() {
  ViewerGrid->Attach(MyTable());
  MyNavigator->Attach(MyTable());
}

void TMain::TableClosing() {
  MyNavigator->Detach();
  ViewerGrid->Detach();
}

void TMain::SearchStateChanged(bool on) {
  UpdateCommandStates();
  SearchOnLabel->setVisible(on);
}

// ---- Window events

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  try {
    DoFileSpecific();
  } catch (...) {
    ShowUncaughtError(dialogs_, std::current_exception());
  }
  // The tip comes once the window is up and the event loop runs, not from inside the show.
  QTimer::singleShot(0, this, &TMain::ShowStartupTip);
}

void TMain::closeEvent(QCloseEvent* event) {
  // The close box, like Exit, first stores what a cell editor holds.
  if (!ViewerGrid->CommitPendingEdit()) {
    event->ignore();
    return;
  }
  if (search_on()) DisableEndSearch();
  // Global first, then the database's own file.
  WriteGlobalSettings();
  SaveDatabaseSettings();
  if (help_) help_->close();
  event->accept();
}

}  // namespace app
