/*
 * Builds the main window's menus and commands as one table, in menu order. Each row gives its
 * menu, object name, caption, shortcut and the TMain action it runs, optionally with a lettered
 * button and a speed button. Small helpers fill a MainCommand and chain extra traits (Changing,
 * Checkable, With) by taking it by value and returning it, so a whole row reads as one nested
 * expression. Separators and submenu headers sit among the items; a submenu row carries the MenuId
 * that the following items name as their menu. Both tables are function-local statics, built on
 * the first call and shared after that.
 */
#include "app/MainCommands.h"

#include "app/TMain.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

// The top-level menus in menu-bar order; every call returns the same vector.
const std::vector<MenuBarMenu>& MenuBarMenus() {
  static const std::vector<MenuBarMenu> menus{
      {MenuId::kFile, "MenuFile", u"&File"_s},
      {MenuId::kRecords, "MenuRecords", u"&Records"_s},
      {MenuId::kNavigate, "MenuNavigate", u"Navi&gate"_s},
      {MenuId::kOptions, "MenuOptions", u"&Options"_s},
      {MenuId::kTools, "MenuTools", u"&Tools"_s},
      {MenuId::kHelp, "MenuHelp", u"&Help"_s},
  };
  return menus;
}

namespace {

using Kind = MainCommand::Kind;
using Run = std::function<void(TMain&)>;

// Combines a modifier with a key: Ctrl(Qt::Key_W) is Ctrl+W and Shift(Qt::Key_F1) is Shift+F1.
QKeySequence Ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }
QKeySequence Shift(Qt::Key key) { return QKeySequence(Qt::SHIFT | key); }

// A plain menu item; kind keeps MainCommand's default, which only Separator and Submenu override,
// and the flags stay as they are until a chained helper sets them.
MainCommand Item(MenuId menu, const char* name, QString caption, QKeySequence key, Run run) {
  MainCommand command;
  command.menu = menu;
  command.name = name;
  command.caption = std::move(caption);
  command.key = std::move(key);
  command.run = std::move(run);
  return command;
}

// An item that changes the collection or its files: browse mode turns it off.
MainCommand Changing(MainCommand command) {
  // Taking and returning the command by value lets this wrap an Item or a Submenu in a single
  // expression.
  command.changes_data = true;
  return command;
}

MainCommand Checkable(MainCommand command) {
  command.checkable = true;
  return command;
}

// The two overloads are told apart by the button type, so nesting With gives a command a lettered
// button, a speed button or both, as Add does.
MainCommand With(MainCommand command, LetteredButton lettered) {
  command.lettered = std::move(lettered);
  return command;
}

MainCommand With(MainCommand command, SpeedButton speed) {
  command.speed = std::move(speed);
  return command;
}

// A separator has no caption, shortcut or action; its name stays null unless one is given, as for
// MenuExitSep.
MainCommand Separator(MenuId menu, const char* name = nullptr) {
  MainCommand command;
  command.kind = Kind::kSeparator;
  command.menu = menu;
  command.name = name;
  return command;
}

// A row that opens the submenu `submenu`; its items are the rows whose menu is that id.
MainCommand Submenu(MenuId menu, const char* name, QString caption, MenuId submenu) {
  MainCommand command;
  command.kind = Kind::kSubmenu;
  command.menu = menu;
  command.name = name;
  command.caption = std::move(caption);
  command.submenu = submenu;
  return command;
}

std::vector<MainCommand> Build() {
  // The empty key sequence, for items without a shortcut.
  const QKeySequence none;
  std::vector<MainCommand> rows;
  // Rows are kept in the order added, which is also their order within each menu.
  const auto add = [&rows](MainCommand command) { rows.push_back(std::move(command)); };

  // File
  add(With(Item(MenuId::kFile, "MenuNew", u"&New Database"_s, Ctrl(Qt::Key_W), &TMain::DoNew),
           SpeedButton{"NewSpeed", u"New Database"_s, 0, "document-new", "new"}));
  add(With(Item(MenuId::kFile, "MenuOpen", u"&Open Database"_s, Ctrl(Qt::Key_O), &TMain::DoOpen),
           SpeedButton{"OpenSpeed", u"Open Database"_s, 24, "document-open", "open"}));
  // Update Database is not marked Changing, so browse mode leaves it on.
  add(Item(MenuId::kFile, "MenuUpdateDatabase", u"&Update Database"_s, Ctrl(Qt::Key_Z),
           &TMain::UpdateDatabase));
  add(Separator(MenuId::kFile));
  add(Changing(
      Item(MenuId::kFile, "MenuBackup", u"&Back Up Data"_s, Ctrl(Qt::Key_B), &TMain::DoBackup)));
  add(Changing(
      Item(MenuId::kFile, "MenuRestore", u"&Restore Data"_s, Ctrl(Qt::Key_Y), &TMain::DoRestore)));
  add(Separator(MenuId::kFile));
  // Print runs the same action as Reports in the Navigate menu.
  add(Item(MenuId::kFile, "MenuPrint", u"&Print"_s, Ctrl(Qt::Key_P), &TMain::DoReports));
  add(Separator(MenuId::kFile));
  add(With(Item(MenuId::kFile, "MenuExit", u"E&xit"_s, Ctrl(Qt::Key_X), &TMain::DoExit),
           LetteredButton{"ButtonExit", u"E&xit"_s, {320, 44}}));
  // The only named separator in the table; the recent-file slots come right after it.
  add(Separator(MenuId::kFile, "MenuExitSep"));
  static constexpr const char* kLastFiles[] = {"MenuLastFile1", "MenuLastFile2", "MenuLastFile3",
                                               "MenuLastFile4", "MenuLastFile5"};
  // Five recent-file slots, with empty captions and no shortcut; each lambda captures its own slot
  // number, so the fourth item calls OpenSaveFile(4).
  for (int slot = 1; slot <= 5; ++slot) {
    add(Item(MenuId::kFile, kLastFiles[slot - 1], QString(), none,
             [slot](TMain& main) { main.OpenSaveFile(slot); }));
  }

  // Records
  add(With(
      With(Changing(Item(MenuId::kRecords, "MenuAdd", u"&Add"_s, Ctrl(Qt::Key_A), &TMain::DoAdd)),
           LetteredButton{"AddButton", u"&Add"_s, {8, 8}}),
      SpeedButton{"AddSpeed", u"Add Record"_s, 52, "list-add", "add"}));
  // Edit is not marked Changing, unlike Add, Copy and Delete, so browse mode keeps it on.
  add(With(With(Item(MenuId::kRecords, "MenuEdit", u"&Edit"_s, Ctrl(Qt::Key_E), &TMain::DoEdit),
                LetteredButton{"EditButton", u"&Edit"_s, {8, 44}}),
           SpeedButton{"EditSpeed", u"Edit Record"_s, 76, "document-edit", "edit"}));
  add(With(With(Changing(Item(MenuId::kRecords, "MenuCopy", u"&Copy"_s, Ctrl(Qt::Key_C),
                              &TMain::DoCopy)),
                LetteredButton{"CopyButton", u"&Copy"_s, {80, 8}}),
           SpeedButton{"CopySpeed", u"Copy Record"_s, 100, "edit-copy", "copy"}));
  add(With(With(Changing(Item(MenuId::kRecords, "MenuDelete", u"&Delete"_s, Ctrl(Qt::Key_D),
                              &TMain::DoDelete)),
                LetteredButton{"DeleteButton", u"&Delete"_s, {80, 44}}),
           SpeedButton{"DeleteSpeed", u"Delete Record"_s, 124, "edit-delete", "delete"}));
  add(Separator(MenuId::kRecords));
  add(With(Changing(Item(MenuId::kRecords, "MenuImport", u"&Import"_s, Ctrl(Qt::Key_M),
                         &TMain::DoImport)),
           SpeedButton{"ImportSpeed", u"Import Records"_s, 148, "document-import", "import"}));
  // Export is not marked Changing, while Import is, so only Export stays on in browse mode.
  add(With(Item(MenuId::kRecords, "MenuExport", u"E&xport"_s, Ctrl(Qt::Key_T), &TMain::DoExport),
           SpeedButton{"ExportSpeed", u"Export Records"_s, 172, "document-export", "export"}));

  // Navigate
  add(With(With(Item(MenuId::kNavigate, "MenuSearch", u"&Search (Query)"_s, Ctrl(Qt::Key_S),
                     &TMain::DoSearch),
                LetteredButton{"SearchButton", u"&Search"_s, {160, 8}}),
           SpeedButton{"SearchSpeed", u"Search Records"_s, 200, "system-search", "search"}));
  // Built apart from add so that needs_search can be set first; none of the helpers sets that
  // flag.
  MainCommand end_search =
      With(With(Item(MenuId::kNavigate, "MenuEndSearch", u"&End Search"_s, Ctrl(Qt::Key_I),
                     &TMain::DoEndSearch),
                LetteredButton{"EndSearchButton", u"E&nd Srch"_s, {160, 44}}),
           SpeedButton{"EndSearchSpeed", u"End Search"_s, 224, "edit-clear", "end-search"});
  end_search.needs_search = true;
  add(std::move(end_search));
  add(With(Item(MenuId::kNavigate, "MenuFind", u"&Locate"_s, Ctrl(Qt::Key_L), &TMain::DoFind),
           SpeedButton{"LocateSpeed", u"Locate Record"_s, 248, "edit-find", "locate"}));
  add(With(Item(MenuId::kNavigate, "MenuFindNext", u"Locate &Next"_s, Ctrl(Qt::Key_N),
                &TMain::DoFindNext),
           SpeedButton{"LocateNextSpeed", u"Locate Next Record"_s, 272, "go-down-search",
                       "locate-next"}));
  add(With(With(Item(MenuId::kNavigate, "MenuReports", u"&Reports"_s, Ctrl(Qt::Key_R),
                     &TMain::DoReports),
                LetteredButton{"ReportButton", u"&Reports"_s, {240, 8}}),
           SpeedButton{"ReportSpeed", u"Reports"_s, 296, "document-print-preview", "report"}));
  // The viewer configuration counts as a change, so browse mode turns it off.
  add(With(
      With(Changing(Item(MenuId::kNavigate, "MenuViewer", u"&Viewer"_s, Ctrl(Qt::Key_V),
                         &TMain::DoViewer)),
           LetteredButton{"ViewerButton", u"&Viewer"_s, {240, 44}}),
      SpeedButton{"ViewerSpeed", u"Viewer Configuration"_s, 320, "view-list-details", "viewer"}));

  // Options
  add(With(Item(MenuId::kOptions, "MenuSortOrder", u"Sort &Order"_s, Ctrl(Qt::Key_Q),
                &TMain::DoSortOrder),
           SpeedButton{"SpeedSetOrder", u"Set Sorting Order"_s, 368, "view-sort-ascending",
                       "sort-order"}));

  add(Submenu(MenuId::kOptions, "MenuScreenSize", u"Screen Si&ze"_s, MenuId::kScreenSize));
  // Each size item passes its width to ScreenSize: Shift+F1 gives 640, up to Shift+F4, which gives
  // 1280.
  struct SizeItem {
    const char* name;
    QString caption;
    Qt::Key key;
    int width;
  };
  for (const SizeItem& size : {SizeItem{"MenuSize640", u"640 x 480"_s, Qt::Key_F1, 640},
                               SizeItem{"MenuSize800", u"800 x 600"_s, Qt::Key_F2, 800},
                               SizeItem{"MenuSize1024", u"1024 x 768"_s, Qt::Key_F3, 1024},
                               SizeItem{"MenuSize1280", u"1280 x 1024"_s, Qt::Key_F4, 1280}}) {
    // Copied out of the loop variable so the lambda holds an int of its own rather than refer to
    // the initializer list, which ends with the loop.
    const int width = size.width;
    add(Checkable(Item(MenuId::kScreenSize, size.name, size.caption, Shift(size.key),
                       [width](TMain& main) { main.ScreenSize(width); })));
  }

  add(Submenu(MenuId::kOptions, "MenuAccess", u"&Screen Access"_s, MenuId::kAccess));
  // Screen Access passes 1 for speed buttons, 2 for lettered buttons and 3 for none, on Ctrl+F1 to
  // Ctrl+F3.
  add(Checkable(Item(MenuId::kAccess, "MenuSpeedButtons", u"&Speed Buttons"_s, Ctrl(Qt::Key_F1),
                     [](TMain& main) { main.ScreenAccess(1); })));
  add(Checkable(Item(MenuId::kAccess, "MenuLetteredButtons", u"&Lettered Buttons"_s,
                     Ctrl(Qt::Key_F2), [](TMain& main) { main.ScreenAccess(2); })));
  add(Checkable(Item(MenuId::kAccess, "MenuNoButtons", u"&None"_s, Ctrl(Qt::Key_F3),
                     [](TMain& main) { main.ScreenAccess(3); })));

  add(Submenu(MenuId::kOptions, "MenuColor", u"&Color"_s, MenuId::kColor));
  struct ColorItem {
    const char* name;
    QString caption;
    Qt::Key key;
    edit::ColorTarget target;
  };
  for (const ColorItem& color : {
           ColorItem{"MenuMainColor", u"&Main Window Color"_s, Qt::Key_F4,
                     edit::ColorTarget::kMain},
           ColorItem{"MenuEditColor", u"&Edit Window Color"_s, Qt::Key_F5,
                     edit::ColorTarget::kEdit},
           ColorItem{"MenuSearchColor", u"&Search Window Color"_s, Qt::Key_F6,
                     edit::ColorTarget::kSearch},
           ColorItem{"MenuReportColor", u"&Report Window Color"_s, Qt::Key_F7,
                     edit::ColorTarget::kReport},
           ColorItem{"MenuConfigureColor", u"&Configure Window Color"_s, Qt::Key_F8,
                     edit::ColorTarget::kConfigure},
       }) {
    // Copied for the lambda for the same reason as the width above; the five window colours take
    // Ctrl+F4 to Ctrl+F8.
    const edit::ColorTarget target = color.target;
    add(Item(MenuId::kColor, color.name, color.caption, Ctrl(color.key),
             [target](TMain& main) { main.WindowColor(target); }));
  }
  add(Separator(MenuId::kColor));
  // The all-windows colour item, on Ctrl+F9, is the only item of the Color submenu with a speed
  // button.
  add(With(Item(MenuId::kColor, "MenuAllColor", u"&ALL Windows Color"_s, Ctrl(Qt::Key_F9),
                [](TMain& main) { main.WindowColor(edit::ColorTarget::kAll); }),
           SpeedButton{"ColorSpeed", u"Color Setup"_s, 344, "preferences-desktop-theme", "color"}));

  // Only the List Maintenance submenu row is marked Changing; its own items are not.
  add(Changing(
      Submenu(MenuId::kOptions, "MenuMaintain", u"List &Maintenance"_s, MenuId::kMaintain)));
  add(Item(MenuId::kMaintain, "MenuSaveDefaults", u"&Save As Defaults"_s, none,
           &TMain::SaveDefaultLists));
  add(Item(MenuId::kMaintain, "MenuLoadDefaults", u"Load In &Defaults"_s, none,
           &TMain::LoadDefaultLists));
  add(Separator(MenuId::kMaintain));
  struct ListItem {
    const char* name;
    QString caption;
    edit::ListKind list;
  };
  for (const ListItem& item : {
           ListItem{"MenuCountryList", u"&Country"_s, edit::ListKind::kCountry},
           ListItem{"MenuTopicList", u"&Topic"_s, edit::ListKind::kTopic},
           ListItem{"MenuConditionList", u"C&ondition"_s, edit::ListKind::kCondition},
           ListItem{"MenuMiscList", u"&Miscellaneous"_s, edit::ListKind::kMiscellaneous},
       }) {
    // Each list item hands its ListKind to EditList through the captured copy.
    const edit::ListKind list = item.list;
    add(Item(MenuId::kMaintain, item.name, item.caption, none,
             [list](TMain& main) { main.EditList(list); }));
  }

  add(Submenu(MenuId::kOptions, "MenuCurrency", u"C&urrency Format"_s, MenuId::kCurrency));
  // The currency and numeric submenus pass 1 for the U.S. item and 2 for the system-setting item;
  // all four items are checkable.
  add(Checkable(Item(MenuId::kCurrency, "MenuCurrencyUS", u"&U.S. Dollars"_s, none,
                     [](TMain& main) { main.CurrencyFormat(1); })));
  add(Checkable(Item(MenuId::kCurrency, "MenuCurrencyWindows", u"&Windows Setting"_s, none,
                     [](TMain& main) { main.CurrencyFormat(2); })));
  add(Submenu(MenuId::kOptions, "MenuNumeric", u"&Numeric Format"_s, MenuId::kNumeric));
  add(Checkable(Item(MenuId::kNumeric, "MenuNumericUS", u"&U.S. Format"_s, none,
                     [](TMain& main) { main.NumericFormat(1); })));
  add(Checkable(Item(MenuId::kNumeric, "MenuNumericWindows", u"&Windows Setting"_s, none,
                     [](TMain& main) { main.NumericFormat(2); })));

  add(Submenu(MenuId::kOptions, "MenuDateFormat", u"&Date Format"_s, MenuId::kDateFormat));
  add(Checkable(Item(MenuId::kDateFormat, "MenuLeadingZeros", u"&Leading Zeros"_s, none,
                     &TMain::LeadingZeros)));
  add(Separator(MenuId::kDateFormat));
  // Twelve names, indexed by format - 1 below, so they cover store::kDateFormatCount only while it
  // is at most 12.
  static constexpr const char* kDateNames[] = {
      "MenuDate1", "MenuDate2", "MenuDate3", "MenuDate4",  "MenuDate5",  "MenuDate6",
      "MenuDate7", "MenuDate8", "MenuDate9", "MenuDate10", "MenuDate11", "MenuDate12"};
  for (int format = 1; format <= store::kDateFormatCount; ++format) {
    // Captions come from the format table, so each format from 1 to kDateFormatCount is expected
    // to have an entry there.
    add(Checkable(Item(MenuId::kDateFormat, kDateNames[format - 1],
                       QString::fromUtf16(store::DateFormatByValue(format)->caption), none,
                       [format](TMain& main) { main.DateFormat(format); })));
  }

  add(Separator(MenuId::kOptions));
  // The three font items take Shift+F8, Shift+F9 and Shift+F10 and differ only in the FontKind
  // they pass.
  add(Item(MenuId::kOptions, "MenuLabelFont", u"&Label Font"_s, Shift(Qt::Key_F8),
           [](TMain& main) { main.ChooseFont(TMain::FontKind::kLabel); }));
  add(Item(MenuId::kOptions, "MenuEditFont", u"&Edit Font"_s, Shift(Qt::Key_F9),
           [](TMain& main) { main.ChooseFont(TMain::FontKind::kEdit); }));
  add(Item(MenuId::kOptions, "MenuButtonFont", u"&Button Font"_s, Shift(Qt::Key_F10),
           [](TMain& main) { main.ChooseFont(TMain::FontKind::kButton); }));

  // Tools: the first three rewrite the table, so they are not for browse mode.
  add(Changing(Item(MenuId::kTools, "MenuSearchReplace", u"&Search and Replace"_s, Ctrl(Qt::Key_F),
                    &TMain::SearchAndReplace)));
  // Rebuild Indexes and Pack Database have no shortcut and are reached only through the menu.
  add(Changing(
      Item(MenuId::kTools, "MenuRebuild", u"&Rebuild Indexes"_s, none, &TMain::RebuildIndexes)));
  add(Changing(Item(MenuId::kTools, "MenuPack", u"&Pack Database"_s, none, &TMain::PackDatabase)));
  // Statistics only read the collection: browse mode has them too.
  add(Separator(MenuId::kTools));
  add(Item(MenuId::kTools, "MenuStatistics", u"S&tatistics"_s, Ctrl(Qt::Key_G), &TMain::DoStatistics));

  // Help
  add(With(
      With(Item(MenuId::kHelp, "MenuContents", u"&Contents"_s, Ctrl(Qt::Key_H), &TMain::DoHelp),
           LetteredButton{"HelpButton", u"He&lp"_s, {320, 8}}),
      SpeedButton{"HelpSpeed", u"Help"_s, 396, "help-contents", "help"}));
  // The tips item has neither a shortcut nor a button.
  add(Item(MenuId::kHelp, "MenuTips", u"&Review \"Tips of the Day\""_s, none, &TMain::ReviewTips));
  return rows;
}

}  // namespace

// Build runs on the first call only; later calls return the same rows, so a reference kept by a
// caller stays valid.
const std::vector<MainCommand>& MainCommands() {
  static const std::vector<MainCommand> rows = Build();
  return rows;
}

}  // namespace app
