// Every command of the main window, one row each: the menu item (where it sits, its name,
// caption and key), its lettered button and speed button, whether it changes the collection
// (off in browse mode) and the worker it runs. The window builds its menus and buttons from
// this table and enables its commands by it; tests walk it.
#pragma once

#include <QKeySequence>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace app {

class TMain;

// The menus of the main window: the six of the menu bar, in its order, then the Options
// submenus.
enum class MenuId {
  kFile,
  kRecords,
  kNavigate,
  kOptions,
  kTools,
  kHelp,
  kScreenSize,
  kAccess,
  kColor,
  kMaintain,
  kCurrency,
  kNumeric,
  kDateFormat,
};

struct MenuBarMenu {
  MenuId id;
  const char* name;
  QString caption;
};
// The menu bar's menus, left to right.
const std::vector<MenuBarMenu>& MenuBarMenus();

struct LetteredButton {
  const char* name;
  QString caption;
  QPoint place;  // top left in the client area
};

struct SpeedButton {
  const char* name;
  QString hint;
  int left;  // in the speed bar
  const char* theme_icon;
  const char* bundled_icon;
};

struct MainCommand {
  enum class Kind { kItem, kSeparator, kSubmenu };

  Kind kind = Kind::kItem;
  MenuId menu = MenuId::kFile;  // the menu the row sits in
  const char* name = nullptr;   // objectName of the item, the submenu or a named separator
  QString caption;
  QKeySequence key;
  std::optional<MenuId> submenu;  // kSubmenu: the menu the item opens
  bool checkable = false;         // ticked by the window from the settings
  bool changes_data = false;      // disabled in browse mode
  bool needs_search = false;      // enabled only while a search is on
  std::optional<LetteredButton> lettered;
  std::optional<SpeedButton> speed;
  std::function<void(TMain&)> run;  // kItem only
};

// In menu order within each menu.
const std::vector<MainCommand>& MainCommands();

}  // namespace app
