/*
 * Drives the whole main window end to end against real dBASE files in a temporary folder. It
 * covers the menus and buttons, command keys whatever holds the focus, browse mode, deleting, the
 * grid's tie to the table cursor, and searches. It also covers the recent-files list, errors, help
 * and tips, settings kept between starts, pick lists, fonts and colours. The fixture writes
 * collections with MakeCoins before a test starts the window and answers dialogs through
 * ScriptedDialogs, with answers, file names and fonts queued before the command that asks. Real Qt
 * modal windows are driven through OnNextModal. Start replaces any earlier window, so a test can
 * close and start again to see what was kept.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CoinGrid.h"
#include "app/MainCommands.h"
#include "app/THelpViewer.h"
#include "app/TMain.h"
#include "app/TTipOfDay.h"
#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "dbase/Value.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/ProfileFile.h"
#include "support/Modal.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// One coin: the country as Windows-1252 bytes, and a few other fields for the tests that look
// at them.
struct Coin {
  // Written to the field as given, so "R\xE9union" is stored as one Windows-1252 byte and read
  // back in the grid as Réunion.
  std::string country;
  std::string purchase_price;
  // A Julian day number; 0 leaves the date blank, as empty strings leave their fields untouched.
  int32_t purchase_date = 0;
  std::string quantity;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // Each test keeps its global settings file in its own folder.
  MainWindowTest() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome())); }
  QString ConfigHome() const { return QString::fromStdString(dir_.path()) + u"/config"_s; }
  QString GlobalIni() const { return ConfigHome() + u"/quillbury/VOVIVUZ.INI"_s; }

  QString Home() const { return QString::fromStdString(dir_.path()) + u"/home"_s; }
  QString Master() const { return Home() + u"/MASTER.DBF"_s; }
  // OTHER.DBF sits in the temporary folder itself, outside Home, and its own settings file is
  // OTHER.INI beside it.
  QString Other() const { return QString::fromStdString(dir_.File("OTHER.DBF")); }

  // A collection at `path` holding `coins`, in this record order.
  static void MakeCoins(const QString& path, const std::vector<Coin>& coins) {
    // The collection is made by the program's own MakeNewDB, so it has the fields of a real one.
    // Coins are inserted and posted in turn, so record numbers follow the vector: the first coin
    // is record 1.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, path));
    const auto table = dbase::Table::Open(store::NativePath(path), dbase::OpenAccess::kShared);
    for (const Coin& coin : coins) {
      table->Insert();
      table->SetText("Country", coin.country);
      if (!coin.purchase_price.empty()) table->SetText("PurchasePr", coin.purchase_price);
      // SetDate takes a field index where SetText takes a name, hence the lookup.
      if (coin.purchase_date != 0)
        table->SetDate(table->FieldIndex("PurchDate"), coin.purchase_date);
      if (!coin.quantity.empty()) table->SetText("Quantity", coin.quantity);
      table->Post();
    }
  }
  static void MakeCollection(const QString& path, std::initializer_list<const char*> countries) {
    std::vector<Coin> coins;
    for (const char* country : countries) coins.push_back({country, {}, 0, {}});
    MakeCoins(path, coins);
  }

  TMain& Start(bool browse = false, bool show_tips = false) {
    // Replacing window_ destroys any earlier window without close(), so what it would write on
    // closing is not written.
    window_ = std::make_unique<TMain>(Home(), browse, dialogs_);
    window_->set_show_tips(show_tips);
    EXPECT_TRUE(window_->Start());
    window_->show();
    Settle();
    return *window_;
  }

  // Start with Field Editing on, the window active (its keys reach it) and the grid focused.
  TMain& StartWithFieldEditing() {
    // Field editing is a setting that only takes effect through SetViewerOptions, which makes the
    // grid open editors on its cells.
    TMain& window = Start();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    window.settings().database.grid_field_editing = true;
    window.SetViewerOptions();
    return window;
  }
  // The grid column showing `field`, -1 when none does.
  int ColumnOf(int field) const {
    // The grid's columns come from the viewer's column list, whose order and length depend on the
    // settings, so a field's column is looked up rather than assumed.
    const std::vector<ViewerColumn>& columns =
        Find<CoinGrid>("ViewerGrid")->collection()->columns();
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].field == field) return static_cast<int>(c);
    }
    return -1;
  }

  // Lets queued work (the grid following the table, messages told after a paint) run.
  static void Settle() { QCoreApplication::processEvents(); }

  template <typename T>
  T* Find(const char* name) const {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QAction* Item(const char* name) const { return Find<QAction>(name); }
  QTableView* Grid() const { return Find<QTableView>("ViewerGrid"); }
  QString Count() const { return Find<QLabel>("CountLabel")->text(); }

  // The texts of one grid column, top to bottom (column 0 is the country).
  QStringList Column(int column = 0) const {
    // Reads the model's display text, not the table, so a test sees what the user sees: deleted
    // and filtered-out records are missing.
    QStringList texts;
    const QAbstractItemModel* model = Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      texts << model->index(row, column).data().toString();
    }
    return texts;
  }

  // The window's open table; the error test reads MyTable() itself, since there the table may be
  // gone.
  dbase::Table& Table() const { return *window_->MyTable(); }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TMain> window_;
};

// ---- The command surface

// Each menu as "objectName|caption|shortcut", separators as "-" (or their name), submenus
// followed by their items indented.
QStringList Describe(const QMenu* menu, const QString& indent = {}) {
  // A separator shows its object name when it has one, as MenuExitSep does. A submenu's line uses
  // the submenu's name and is followed by its items indented two spaces. Shortcuts are in portable
  // text such as "Ctrl+W".
  QStringList lines;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      lines << indent + (action->objectName().isEmpty() ? u"-"_s : action->objectName());
      continue;
    }
    const QMenu* sub = action->menu();
    const QString name = sub != nullptr ? sub->objectName() : action->objectName();
    lines << indent + name + u'|' + action->text() + u'|' +
                 action->shortcut().toString(QKeySequence::PortableText);
    if (sub != nullptr) lines << Describe(sub, indent + u"  "_s);
  }
  return lines;
}

TEST_F(MainWindowTest, TheMenusHoldEveryCommandInOrder) {
  MakeCollection(Master(), {});
  TMain& window = Start();
  // The five MenuLastFile items are listed with empty captions even while hidden, because Describe
  // lists every action.
  const std::vector<std::pair<QString, QStringList>> expected{
      {u"&File"_s,
       {u"MenuNew|&New Database|Ctrl+W"_s, u"MenuOpen|&Open Database|Ctrl+O"_s,
        u"MenuUpdateDatabase|&Update Database|Ctrl+Z"_s, u"-"_s,
        u"MenuBackup|&Back Up Data|Ctrl+B"_s, u"MenuRestore|&Restore Data|Ctrl+Y"_s, u"-"_s,
        u"MenuPrint|&Print|Ctrl+P"_s, u"-"_s, u"MenuExit|E&xit|Ctrl+X"_s, u"MenuExitSep"_s,
        u"MenuLastFile1||"_s, u"MenuLastFile2||"_s, u"MenuLastFile3||"_s, u"MenuLastFile4||"_s,
        u"MenuLastFile5||"_s}},
      {u"&Records"_s,
       {u"MenuAdd|&Add|Ctrl+A"_s, u"MenuEdit|&Edit|Ctrl+E"_s, u"MenuCopy|&Copy|Ctrl+C"_s,
        u"MenuDelete|&Delete|Ctrl+D"_s, u"-"_s, u"MenuImport|&Import|Ctrl+M"_s,
        u"MenuExport|E&xport|Ctrl+T"_s}},
      {u"Navi&gate"_s,
       {u"MenuSearch|&Search (Query)|Ctrl+S"_s, u"MenuEndSearch|&End Search|Ctrl+I"_s,
        u"MenuFind|&Locate|Ctrl+L"_s, u"MenuFindNext|Locate &Next|Ctrl+N"_s,
        u"MenuReports|&Reports|Ctrl+R"_s, u"MenuViewer|&Viewer|Ctrl+V"_s}},
      {u"&Options"_s,
       {u"MenuSortOrder|Sort &Order|Ctrl+Q"_s,
        u"MenuScreenSize|Screen Si&ze|"_s,
        u"  MenuSize640|640 x 480|Shift+F1"_s,
        u"  MenuSize800|800 x 600|Shift+F2"_s,
        u"  MenuSize1024|1024 x 768|Shift+F3"_s,
        u"  MenuSize1280|1280 x 1024|Shift+F4"_s,
        u"MenuAccess|&Screen Access|"_s,
        u"  MenuSpeedButtons|&Speed Buttons|Ctrl+F1"_s,
        u"  MenuLetteredButtons|&Lettered Buttons|Ctrl+F2"_s,
        u"  MenuNoButtons|&None|Ctrl+F3"_s,
        u"MenuColor|&Color|"_s,
        u"  MenuMainColor|&Main Window Color|Ctrl+F4"_s,
        u"  MenuEditColor|&Edit Window Color|Ctrl+F5"_s,
        u"  MenuSearchColor|&Search Window Color|Ctrl+F6"_s,
        u"  MenuReportColor|&Report Window Color|Ctrl+F7"_s,
        u"  MenuConfigureColor|&Configure Window Color|Ctrl+F8"_s,
        u"  -"_s,
        u"  MenuAllColor|&ALL Windows Color|Ctrl+F9"_s,
        u"MenuMaintain|List &Maintenance|"_s,
        u"  MenuSaveDefaults|&Save As Defaults|"_s,
        u"  MenuLoadDefaults|Load In &Defaults|"_s,
        u"  -"_s,
        u"  MenuCountryList|&Country|"_s,
        u"  MenuTopicList|&Topic|"_s,
        u"  MenuConditionList|C&ondition|"_s,
        u"  MenuMiscList|&Miscellaneous|"_s,
        u"MenuCurrency|C&urrency Format|"_s,
        u"  MenuCurrencyUS|&U.S. Dollars|"_s,
        u"  MenuCurrencyWindows|&Windows Setting|"_s,
        u"MenuNumeric|&Numeric Format|"_s,
        u"  MenuNumericUS|&U.S. Format|"_s,
        u"  MenuNumericWindows|&Windows Setting|"_s,
        u"MenuDateFormat|&Date Format|"_s,
        u"  MenuLeadingZeros|&Leading Zeros|"_s,
        u"  -"_s,
        u"  MenuDate1|mm/dd/yy|"_s,
        u"  MenuDate2|mm-dd-yy|"_s,
        u"  MenuDate3|mm.dd.yy|"_s,
        u"  MenuDate4|dd/mm/yy|"_s,
        u"  MenuDate5|dd-mm-yy|"_s,
        u"  MenuDate6|dd.mm.yy|"_s,
        u"  MenuDate7|mm/dd/yyyy|"_s,
        u"  MenuDate8|mm-dd-yyyy|"_s,
        u"  MenuDate9|mm.dd.yyyy|"_s,
        u"  MenuDate10|dd/mm/yyyy|"_s,
        u"  MenuDate11|dd-mm-yyyy|"_s,
        u"  MenuDate12|dd.mm.yyyy|"_s,
        u"-"_s,
        u"MenuLabelFont|&Label Font|Shift+F8"_s,
        u"MenuEditFont|&Edit Font|Shift+F9"_s,
        u"MenuButtonFont|&Button Font|Shift+F10"_s}},
      {u"&Tools"_s,
       {u"MenuSearchReplace|&Search and Replace|Ctrl+F"_s, u"MenuRebuild|&Rebuild Indexes|"_s,
        u"MenuPack|&Pack Database|"_s, u"-"_s, u"MenuStatistics|S&tatistics|Ctrl+G"_s}},
      {u"&Help"_s,
       {u"MenuContents|&Contents|Ctrl+H"_s, u"MenuTips|&Review \"Tips of the Day\"|"_s}},
  };

  // The menu bar must hold exactly these six menus, in this order, each one compared line by line.
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const QAction* menu = menus[static_cast<qsizetype>(i)];
    EXPECT_EQ(menu->text(), expected[i].first);
    ASSERT_NE(menu->menu(), nullptr);
    EXPECT_EQ(Describe(menu->menu()), expected[i].second) << expected[i].first.toStdString();
  }
}

TEST_F(MainWindowTest, EveryButtonShowsItsCaptionOrHintAndAnIcon) {
  MakeCollection(Master(), {});
  Start();
  const std::pair<const char*, QString> speed_buttons[] = {
      {"NewSpeed", u"New Database"_s},
      {"OpenSpeed", u"Open Database"_s},
      {"AddSpeed", u"Add Record"_s},
      {"EditSpeed", u"Edit Record"_s},
      {"CopySpeed", u"Copy Record"_s},
      {"DeleteSpeed", u"Delete Record"_s},
      {"ImportSpeed", u"Import Records"_s},
      {"ExportSpeed", u"Export Records"_s},
      {"SearchSpeed", u"Search Records"_s},
      {"EndSearchSpeed", u"End Search"_s},
      {"LocateSpeed", u"Locate Record"_s},
      {"LocateNextSpeed", u"Locate Next Record"_s},
      {"ReportSpeed", u"Reports"_s},
      {"ViewerSpeed", u"Viewer Configuration"_s},
      {"ColorSpeed", u"Color Setup"_s},
      {"SpeedSetOrder", u"Set Sorting Order"_s},
      {"HelpSpeed", u"Help"_s},
  };
  QStringList order;
  // findChildren returns the speed buttons in child order, which is compared as the panel's order
  // with the list below.
  for (const QToolButton* button : Find<QWidget>("SpeedPanel")->findChildren<QToolButton*>()) {
    order << button->objectName();
  }
  QStringList expected_order;
  for (const auto& [name, hint] : speed_buttons) {
    expected_order << QString::fromLatin1(name);
    auto* button = Find<QToolButton>(name);
    EXPECT_EQ(button->toolTip(), hint) << name;
    // Drawn, not merely present: some pixel of the icon is not transparent.
    const QImage image = button->icon().pixmap(QSize(20, 20)).toImage();
    // The 20 x 20 pixmap is scanned only until one pixel with a non-zero alpha turns up.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(drawn) << name << " has a blank icon";
  }
  EXPECT_EQ(order, expected_order);

  const std::pair<const char*, QString> lettered[] = {
      {"AddButton", u"&Add"_s},        {"EditButton", u"&Edit"_s},
      {"CopyButton", u"&Copy"_s},      {"DeleteButton", u"&Delete"_s},
      {"SearchButton", u"&Search"_s},  {"EndSearchButton", u"E&nd Srch"_s},
      {"ReportButton", u"&Reports"_s}, {"ViewerButton", u"&Viewer"_s},
      {"HelpButton", u"He&lp"_s},      {"ButtonExit", u"E&xit"_s},
  };
  for (const auto& [name, caption] : lettered) {
    EXPECT_EQ(Find<QPushButton>(name)->text(), caption) << name;
  }
  EXPECT_EQ(Find<QLabel>("ViewerLabel")->text(), u"Coin Viewer"_s);
  EXPECT_EQ(Find<QLabel>("Count2Label")->text(), u"Coins"_s);
  EXPECT_EQ(Find<QLabel>("SearchOnLabel")->text(), u"SEARCH ON"_s);
  // The title carries the collection's file name without its folder or extension.
  EXPECT_EQ(window_->windowTitle(), u"Quillbury Coins 97 (MASTER)"_s);
}

// Every key of the command table, pressed with the focus on the grid or in each kind of its
// cell editors, runs its command (when the command is on) and never edits the cell: on X11
// the editors would take Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z and Ctrl+E for themselves.
TEST_F(MainWindowTest, EveryCommandKeyRunsItsCommandWhateverHasTheFocus) {
  // One coin with a price, a date and a quantity, so the money, date and line editors open on real
  // values.
  MakeCoins(Master(), {{"Peru", "1500", 2450634, "2"}});
  TMain& window = StartWithFieldEditing();
  auto* grid = Find<CoinGrid>("ViewerGrid");
  std::map<QAction*, int> runs;
  // Each command with a key gets its triggered connections to the window replaced by a counter, so
  // a keypress shows which command ran without running it.
  for (const MainCommand& command : MainCommands()) {
    if (command.key.isEmpty()) continue;
    QAction* action = Item(command.name);
    // Counted instead of run: the commands themselves are tested on their own.
    QObject::disconnect(action, &QAction::triggered, &window, nullptr);
    // The map is keyed by action, and the loop below presses every counted key in each place.
    QObject::connect(action, &QAction::triggered, &window, [&runs, action] { ++runs[action]; });
    runs[action] = 0;
  }
  // Field 0: the grid itself with no editor open.
  const std::pair<const char*, int> places[] = {
      {"the grid", 0},
      {"the line editor", 10 /* Description */},
      {"the drop-down", 1},
      {"the date editor", 11 /* PurchDate */},
      {"the money editor", 6 /* PurchasePr */},
  };
  for (const auto& [place, field] : places) {
    // Field 0 has no column to look for; max(0, ...) puts it on column 0, the grid itself with no
    // editor open.
    const QModelIndex cell = grid->model()->index(0, std::max(0, ColumnOf(field)));
    grid->setCurrentIndex(cell);
    grid->setFocus();
    // Opening the editor moves the focus into it, and the check below makes sure the keys really
    // go to an editor and not the grid.
    if (field != 0) grid->edit(cell);
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << place;
    if (field != 0) {
      ASSERT_NE(focus, grid) << place;
    }
    // The cell's text before any key is pressed, to show afterwards that no key typed into a line
    // editor.
    const QString text = cell.data(Qt::EditRole).toString();
    for (auto& [action, count] : runs) {
      // Only the first key combination of each shortcut is pressed.
      const QKeyCombination keys = action->shortcut()[0];
      count = 0;
      QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
      const std::string name = action->objectName().toStdString();
      // An enabled command must run exactly once and a disabled one not at all, whichever widget
      // holds the focus.
      EXPECT_EQ(count, action->isEnabled() ? 1 : 0) << name << " in " << place;
      if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        EXPECT_EQ(line->text(), text) << name << " in " << place;
      }
      // The key must leave the focus where it was, so the next key goes to the same place; the
      // first key that moves it stops the test.
      ASSERT_EQ(QApplication::focusWidget(), focus) << name << " in " << place;
    }
    grid->setFocus();
  }
  // No search was run, so End Search stays off; no command really ran, so the record still reads
  // Peru.
  EXPECT_FALSE(Item("MenuEndSearch")->isEnabled());
  EXPECT_EQ(Table().GetText("Country"), "Peru");
}

// A change typed into a cell is stored before a command moves the cursor or opens a window;
// one the table refuses stops the command with its message, and nothing is lost silently.
TEST_F(MainWindowTest, ACellEditPendingWhenACommandRunsIsStoredOrRefusedNeverLost) {
  MakeCoins(Master(), {{"Peru", "", 0, ""}, {"Chile", "", 0, ""}});
  TMain& window = StartWithFieldEditing();
  auto* grid = Find<CoinGrid>("ViewerGrid");
  // Types `text` into the cell of `field` in the first row, leaving its editor open.
  const auto type_into = [&](int field, const QString& text) {
    // The editor is left open, so the new text sits in the editor only and has not reached the
    // table.
    const QModelIndex cell = grid->model()->index(0, ColumnOf(field));
    grid->setCurrentIndex(cell);
    grid->setFocus();
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
  };
  const auto description_of = [this](uint32_t recno) {
    // GotoBookmark moves the table cursor, which is why each step below goes back to record 1 and
    // refreshes the grid before typing again.
    EXPECT_TRUE(Table().GotoBookmark(recno));
    return Table().GetText("Descriptio");
  };

  // Help opens over the grid: the change is stored first and the cursor stays on its record.
  type_into(10, u"Condor"_s);
  // Ctrl+H opens Help Contents; pressed inside the editor it must still store the pending text
  // before the help opens.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Table().recno(), 1u);
  EXPECT_EQ(description_of(1), "Condor");
  // The help viewer is not modal, so it is closed here and the main window activated again before
  // more keys are sent.
  if (QWidget* help = window.findChild<THelpViewer*>()) help->close();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // The navigator moves on: stored on the record it was typed for.
  Table().GotoBookmark(1);
  grid->Refresh();
  type_into(10, u"Llama"_s);
  // The pending text is stored on record 1, the record it was typed for, before Next moves the
  // cursor to record 2.
  Find<QToolButton>("NavNext")->click();
  Settle();
  EXPECT_EQ(Table().recno(), 2u);
  EXPECT_EQ(description_of(1), "Llama");

  // A price the table cannot take: the edit window does not open, the user is told why.
  Table().GotoBookmark(1);
  grid->Refresh();
  // Field 7's editor gets "abc"; the table refuses it, and its message names Market Value.
  type_into(7, u"abc"_s);
  Item("MenuEdit")->trigger();
  // The message may come only after a later paint, so the test waits for it; the edit window
  // exists but was never shown.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs_.shown().empty(); }));
  EXPECT_FALSE(window.findChild<edit::TMyEdit*>()->isVisible());
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
  EXPECT_TRUE(dialogs_.shown()[0].text.contains(u"Market Value"_s))
      << dialogs_.shown()[0].text.toStdString();
}

// ---- Browse mode

TEST_F(MainWindowTest, BrowseModeDisablesEveryCommandThatChangesData) {
  // Packing and rebuilding rewrite the files, so they are off too.
  const char* disabled_items[] = {"MenuAdd",     "MenuCopy",   "MenuDelete", "MenuBackup",
                                  "MenuRestore", "MenuViewer", "MenuImport", "MenuSearchReplace",
                                  "MenuRebuild", "MenuPack"};
  // Both modes run the same checks, so each state is seen to change with browse mode, not merely
  // to hold in one.
  const char* disabled_speed[] = {"AddSpeed", "CopySpeed", "ImportSpeed", "DeleteSpeed",
                                  "ViewerSpeed"};
  const char* disabled_lettered[] = {"AddButton", "CopyButton", "DeleteButton", "ViewerButton"};
  const char* still_there[] = {"MenuEdit", "MenuExport", "MenuSearch", "MenuReports",
                               "MenuStatistics"};
  const char* navigator[] = {"NavFirst",  "NavPrior", "NavNext", "NavLast",   "NavInsert",
                             "NavDelete", "NavEdit",  "NavPost", "NavCancel", "NavRefresh"};
  MakeCollection(Master(), {"Peru", "Chile"});
  for (const bool browse : {false, true}) {
    SCOPED_TRACE(browse ? "browse mode" : "normal mode");
    Start(browse);
    // Menu items are checked without switching the access mode first, since their state does not
    // depend on it.
    for (const char* name : disabled_items) EXPECT_EQ(Item(name)->isEnabled(), !browse) << name;
    EXPECT_EQ(Find<QMenu>("MenuMaintain")->menuAction()->isEnabled(), !browse);
    for (const char* name : disabled_speed) {
      EXPECT_EQ(Find<QAbstractButton>(name)->isEnabled(), !browse) << name;
    }
    // The lettered buttons are in use only in their own screen access mode.
    Item("MenuLetteredButtons")->trigger();
    // Only the buttons that change data follow browse mode; Edit, Search and the rest are checked
    // through their menu items.
    for (const char* name : disabled_lettered) {
      EXPECT_EQ(Find<QAbstractButton>(name)->isEnabled(), !browse) << name;
    }
    for (const char* name : still_there) EXPECT_TRUE(Item(name)->isEnabled()) << name;
    // Only the first four navigator buttons, the moving ones, stay in browse mode; outside it all
    // ten are shown.
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(Find<QToolButton>(navigator[i])->isVisibleTo(window_.get()), !browse || i < 4)
          << navigator[i];
    }
  }
}

TEST_F(MainWindowTest, InBrowseModeNeitherCtrlDNorAnyButtonDeletes) {
  MakeCollection(Master(), {"Peru", "Chile"});
  for (const bool browse : {false, true}) {
    SCOPED_TRACE(browse ? "browse mode" : "normal mode");
    TMain& window = Start(browse);
    // The lettered buttons are in use only in their own screen access mode.
    Item("MenuLetteredButtons")->trigger();
    // The window must be active for Ctrl+D to reach it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    dialogs_.ClearShown();
    // Outside browse mode the same key asks, which shows the shortcut is live.
    if (!browse) dialogs_.QueueAnswer(false);
    // Outside browse mode Ctrl+D asks the one question, answered No. In browse mode neither the
    // key nor any of the three delete buttons shows anything, and both records remain.
    QTest::keyClick(Grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialogs_.shown().size(), browse ? 0u : 1u);
    if (browse) {
      for (const char* name : {"DeleteButton", "DeleteSpeed", "NavDelete"}) {
        QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton);
      }
      EXPECT_TRUE(dialogs_.shown().empty());
    }
    EXPECT_EQ(Table().RecordCount(), 2u);
    EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s}));
    // Reset before the next mode, so that run builds its own window.
    window_.reset();
  }
}

// ---- Deleting

TEST_F(MainWindowTest, DeleteAnsweredNoKeepsTheRecordAndStillShowsTheCount) {
  // Lettered buttons are chosen so DeleteButton can be clicked later; the count starts at 3.
  MakeCollection(Master(), {"Peru", "Chile", "Austria"});
  Start();
  Item("MenuLetteredButtons")->trigger();
  EXPECT_EQ(Count(), u"3"_s);
  // A record added behind the count's back: only a fresh DisplayCount shows it.
  Table().Insert();
  // Inserted through the table while the count label is not refreshed, so the label still reads 3
  // below.
  Table().SetText("Country", "Norway");
  Table().Post();
  EXPECT_EQ(Count(), u"3"_s);

  dialogs_.QueueAnswer(false);
  Item("MenuDelete")->trigger();
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Confirm"_s, u"Delete this record?"_s}}));
  // Answering No keeps the record, but the count is still shown afresh: 4, the record added behind
  // its back included.
  EXPECT_EQ(Count(), u"4"_s);
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s, u"Austria"_s, u"Norway"_s}));

  // Yes deletes the current record: the grid's selected row.
  Grid()->setCurrentIndex(Grid()->model()->index(1, 0));
  // The grid's row 1 is Chile, so Yes deletes Chile, and the count drops to 3.
  dialogs_.QueueAnswer(true);
  QTest::mouseClick(Find<QPushButton>("DeleteButton"), Qt::LeftButton);
  EXPECT_EQ(Count(), u"3"_s);
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Austria"_s, u"Norway"_s}));
  // Both queued answers must have been asked for.
  dialogs_.ExpectAllUsed();
}

// ---- The grid

TEST_F(MainWindowTest, TheGridShowsTheRecordsInTagOrderWithoutTheDeletedOnes) {
  // Chile is record 4; it is deleted, and a Country tag added, through a table opened outside the
  // window before it starts.
  MakeCollection(Master(), {"Peru", "Austria", "R\xE9union", "Chile", "Denmark"});
  {
    const auto table = dbase::Table::Open(store::NativePath(Master()), dbase::OpenAccess::kShared);
    table->AddIndex(std::string(store::kSortTagName), "COUNTRY");
    ASSERT_TRUE(table->GotoBookmark(4));  // Chile
    table->Delete();
  }
  // The collection's settings ask for no sort order, so it opens in record order.
  store::ProfileFile ini(Home() + u"/MASTER.INI"_s);
  // Primary Sort 0 asks for no order, so the window opens in record order, without the deleted
  // Chile.
  ASSERT_TRUE(ini.WriteInt(u"Sort Order", u"Primary Sort", 0));
  TMain& window = Start();
  // Natural order until the table is reopened in the tag.
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Austria"_s, u"Réunion"_s, u"Denmark"_s}));

  // set_index_name takes effect only when Update Database reopens the table in that tag.
  window.set_index_name(std::string(store::kSortTagName));
  Item("MenuUpdateDatabase")->trigger();
  EXPECT_EQ(Column(), (QStringList{u"Austria"_s, u"Denmark"_s, u"Peru"_s, u"Réunion"_s}));
  EXPECT_EQ(Count(), u"4"_s);
  EXPECT_EQ(Grid()->model()->headerData(0, Qt::Horizontal).toString(), u"Country"_s);
  // An untouched collection shows 20 columns, with Country first.
  EXPECT_EQ(Grid()->model()->columnCount(), 20);
}

TEST_F(MainWindowTest, TheGridShowsNumbersWithTheirDecimalsAndDatesInTheDefaultFormat) {
  MakeCoins(Master(), {{"Peru", "12.5", dbase::JulianDay(1997, 3, 5), "3"}});
  Start();
  const QAbstractItemModel* model = Grid()->model();
  // Column 5 is Purchase Price: "12.5" shows as "12.50", aligned right. Column 10 shows 5 March
  // 1997 as 3/5/97, month first with no leading zeros. A blank number in column 6 shows nothing.
  EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), u"Purchase Price"_s);
  EXPECT_EQ(model->index(0, 5).data().toString(), u"12.50"_s);
  EXPECT_EQ(model->headerData(10, Qt::Horizontal).toString(), u"Purch Date"_s);
  EXPECT_EQ(model->index(0, 10).data().toString(), u"3/5/97"_s);
  EXPECT_EQ(model->index(0, 12).data().toString(), u"3"_s);
  EXPECT_EQ(model->index(0, 6).data().toString(), QString()) << "a blank number shows nothing";
  EXPECT_TRUE(model->index(0, 5).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
              Qt::AlignRight);
}

TEST_F(MainWindowTest, TheNavigatorTheGridAndTheCursorMoveTogether) {
  MakeCollection(Master(), {"Peru", "Chile", "Austria"});
  Start();
  const auto current_row = [this] { return Grid()->currentIndex().row(); };
  EXPECT_EQ(Table().recno(), 1u);
  EXPECT_EQ(current_row(), 0);
  // On the first record First is off; on the last, Next is off.
  EXPECT_FALSE(Find<QToolButton>("NavFirst")->isEnabled());

  QTest::mouseClick(Find<QToolButton>("NavNext"), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Table().recno(), 2u);
  EXPECT_EQ(current_row(), 1);
  // The current row is marked with a triangle in its vertical header, and the other rows show
  // nothing there.
  EXPECT_EQ(Grid()->model()->headerData(1, Qt::Vertical).toString(), u"\u25B6"_s);
  EXPECT_EQ(Grid()->model()->headerData(0, Qt::Vertical).toString(), QString());

  QTest::mouseClick(Find<QToolButton>("NavLast"), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Table().recno(), 3u);
  EXPECT_EQ(current_row(), 2);
  EXPECT_FALSE(Find<QToolButton>("NavNext")->isEnabled());

  // And the other way: choosing a row in the grid moves the cursor.
  Grid()->setCurrentIndex(Grid()->model()->index(0, 2));
  // Any column of row 0 selects record 1; Down moves the table one record on, and nothing is
  // reported.
  EXPECT_EQ(Table().recno(), 1u);
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Table().recno(), 2u);
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, TheGridFollowsWhatTheTableTellsItAndWaitsWhilePaused) {
  MakeCollection(Master(), {"Peru", "Chile"});
  Start();
  // While the table's controls are disabled the grid ignores its changes; once they are enabled
  // again it catches up and follows the cursor to the new record.
  Table().DisableControls();
  Table().Insert();
  Table().SetText("Country", "Norway");
  Table().Post();
  Settle();
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s}));

  Table().EnableControls();
  Settle();
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s, u"Norway"_s}));
  EXPECT_EQ(Grid()->currentIndex().row(), 2) << "the new record is the current one";

  // A cursor move alone, with no data change, must move the grid's current row too.
  Table().First();
  Settle();
  EXPECT_EQ(Grid()->currentIndex().row(), 0);
}

TEST_F(MainWindowTest, ADoubleClickOnARowEditsThatRecord) {
  MakeCollection(Master(), {"Peru", "Chile"});
  Start();
  // The count is shown afresh after the edit window closes; a record added behind the
  // count's back makes that visible.
  Table().Insert();
  // Norway is added directly to the table, so only the count shown after the edit window closes
  // includes it: 3.
  Table().SetText("Country", "Norway");
  Table().Post();
  Settle();
  QWidget* cells = Grid()->viewport();
  const QRect row = Grid()->visualRect(Grid()->model()->index(1, 0));
  QString shown;
  OnNextModal([&shown](QWidget* window) {
    if (auto* country = window->findChild<QComboBox*>(u"Country"_s)) shown = country->currentText();
    window->findChild<QPushButton*>(u"CancelButton"_s)->click();
  });
  // As the window system delivers it: a click, then the double-click event of the second press.
  QTest::mouseClick(cells, Qt::LeftButton, {}, row.center());
  // The callback reads the Country box of the edit window that opens and cancels it, so the record
  // is unchanged.
  QTest::mouseDClick(cells, Qt::LeftButton, {}, row.center());
  EXPECT_EQ(shown, u"Chile"_s);
  EXPECT_EQ(Table().GetText("Country"), "Chile");
  EXPECT_EQ(Count(), u"3"_s);
}

TEST_F(MainWindowTest, ASearchNarrowsTheViewerUntilEndSearch) {
  MakeCollection(Master(), {"Peru", "Chile", "Peru"});
  TMain& window = Start();
  Item("MenuLetteredButtons")->trigger();
  EXPECT_FALSE(Find<QLabel>("SearchOnLabel")->isVisibleTo(&window));
  EXPECT_FALSE(Find<QPushButton>("EndSearchButton")->isEnabled());
  EXPECT_FALSE(Item("MenuEndSearch")->isEnabled());
  EXPECT_FALSE(Find<QToolButton>("EndSearchSpeed")->isEnabled());

  // The search window opens on Country, its editor open: "peru", then OK.
  OnNextModal([](QWidget* search) {
    // The search window is expected with the Country criteria editor already open under the
    // current cell.
    auto* grid = search->findChild<QTableWidget*>(u"SearchGrid"_s);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    if (editor == nullptr) {
      ADD_FAILURE() << "no criteria editor open";
      // Without an editor the window is left by Exit, so the test fails rather than hangs.
      search->findChild<QPushButton*>(u"ExitButton"_s)->click();
      return;
    }
    // Lower-case "peru" still matches both Peru records.
    QTest::keyClicks(editor, u"peru"_s);
    search->findChild<QPushButton*>(u"OkButton"_s)->click();
  });
  QTest::mouseClick(Find<QPushButton>("SearchButton"), Qt::LeftButton);
  EXPECT_TRUE(Find<QLabel>("SearchOnLabel")->isVisibleTo(&window));
  // The speed bar is off in this mode; its button still follows the search.
  EXPECT_TRUE(Find<QToolButton>("EndSearchSpeed")->isEnabledTo(Find<QWidget>("SpeedPanel")));
  // The search narrows both the grid and the count.
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Peru"_s}));
  EXPECT_EQ(Count(), u"2"_s);

  // End Search turns the search off, hides the label and shows all three records again.
  QTest::mouseClick(Find<QPushButton>("EndSearchButton"), Qt::LeftButton);
  EXPECT_FALSE(window.search_on());
  EXPECT_FALSE(Find<QLabel>("SearchOnLabel")->isVisibleTo(&window));
  EXPECT_FALSE(Find<QPushButton>("EndSearchButton")->isEnabled());
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s, u"Peru"_s}));
  EXPECT_EQ(Count(), u"3"_s);
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndEndsASearch) {
  MakeCollection(Master(), {"Peru", "Chile"});
  TMain& window = Start();
  Item("MenuLetteredButtons")->trigger();
  // A filter that lets every record through, with End Search enabled, puts the window into a
  // search without the search window; Exit must end it as it closes.
  window.SetSearchFilter([](const dbase::RecordView&) { return true; });
  window.EnableEndSearch();
  QTest::mouseClick(Find<QPushButton>("ButtonExit"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.search_on());
}

// ---- Databases

TEST_F(MainWindowTest, TheLastFilesListFollowsTheDatabasesOpened) {
  // The list is empty until a database has been left, so both it and its separator start hidden.
  MakeCollection(Master(), {"Peru"});
  MakeCollection(Other(), {"Chile", "Austria"});
  TMain& window = Start();
  EXPECT_FALSE(Item("MenuExitSep")->isVisible());
  for (const char* name :
       {"MenuLastFile1", "MenuLastFile2", "MenuLastFile3", "MenuLastFile4", "MenuLastFile5"}) {
    EXPECT_FALSE(Item(name)->isVisible()) << name;
  }

  dialogs_.QueueFileName(Other());
  Item("MenuOpen")->trigger();
  EXPECT_EQ(window.windowTitle(), u"Quillbury Coins 97 (OTHER)"_s);
  EXPECT_EQ(Column(), (QStringList{u"Chile"_s, u"Austria"_s}));
  EXPECT_EQ(Count(), u"2"_s);
  EXPECT_TRUE(Item("MenuExitSep")->isVisible());
  EXPECT_TRUE(Item("MenuLastFile1")->isVisible());
  // An item reads "&1", three spaces, then the full path. Only the database left is listed, not
  // the one now open.
  EXPECT_EQ(Item("MenuLastFile1")->text(), u"&1   "_s + Master());
  EXPECT_FALSE(Item("MenuLastFile2")->isVisible());

  // Reopening from the list swaps the two: OTHER becomes entry 1, and nothing is reported.
  Item("MenuLastFile1")->trigger();
  EXPECT_EQ(window.windowTitle(), u"Quillbury Coins 97 (MASTER)"_s);
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s}));
  EXPECT_EQ(Count(), u"1"_s);
  EXPECT_EQ(Item("MenuLastFile1")->text(), u"&1   "_s + Other());
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, PackingLeavesTheGridReadingTheNewFile) {
  // Deleting Peru only marks it; Pack, answered Yes, rewrites the file to two records, read back
  // straight through DbfFile, and the grid must show the packed file.
  MakeCollection(Master(), {"Peru", "Chile", "Austria"});
  Start();
  Grid()->setCurrentIndex(Grid()->model()->index(0, 0));
  dialogs_.QueueAnswer(true);
  Item("MenuDelete")->trigger();

  dialogs_.QueueAnswer(true);
  Item("MenuPack")->trigger();
  EXPECT_EQ(dialogs_.shown().size(), 2u) << "only the two questions";
  EXPECT_EQ(dbase::DbfFile::Open(dbase::Env::Default(), store::NativePath(Master()), false)
                ->record_count(),
            2u);
  EXPECT_EQ(Column(), (QStringList{u"Chile"_s, u"Austria"_s}));
  dialogs_.ExpectAllUsed();
}

// ---- Errors

TEST_F(MainWindowTest, AFailedCommandReachesTheErrorDisplayAndTheWindowCarriesOn) {
  MakeCollection(Master(), {"Peru", "Chile"});
  TMain& window = Start();
  const QString away = Master() + u".away"_s;
  // Renaming the file away makes Update Database fail inside the engine.
  ASSERT_TRUE(QFile::rename(Master(), away));

  // Reopening a table whose file has gone fails inside the engine; nothing in the command
  // handles that, so the default error display does.
  Item("MenuUpdateDatabase")->trigger();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].caption, u"Error"_s);
  EXPECT_TRUE(dialogs_.shown()[0].text.contains(u"MASTER.DBF"_s))
      << dialogs_.shown()[0].text.toStdString();
  // After the failure the window has no table, but it stays open with an empty grid.
  EXPECT_EQ(window.MyTable(), nullptr);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(Column().isEmpty());

  // Without a table the other commands have nothing to work on, and say nothing.
  Item("MenuDelete")->trigger();
  // Delete and Next run against no table and must not add a second message.
  QTest::mouseClick(Find<QToolButton>("NavNext"), Qt::LeftButton);
  EXPECT_EQ(dialogs_.shown().size(), 1u);

  ASSERT_TRUE(QFile::rename(away, Master()));
  // With the file back, Update Database opens it again without a word and the grid shows both
  // records.
  Item("MenuUpdateDatabase")->trigger();
  EXPECT_EQ(dialogs_.shown().size(), 1u);
  ASSERT_NE(window.MyTable(), nullptr);
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Chile"_s}));
}

// ---- Help and tips

TEST_F(MainWindowTest, HelpOpensAtTheContents) {
  MakeCollection(Master(), {});
  Start();
  Item("MenuLetteredButtons")->trigger();
  QTest::mouseClick(Find<QPushButton>("HelpButton"), Qt::LeftButton);
  // The help viewer is a child of the main window, so findChild finds it.
  auto* help = window_->findChild<THelpViewer*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->HelpBrowser->source(), HelpContentsUrl());

  // Leaving the contents and asking again must reuse the one viewer, which returns to the
  // contents.
  help->HelpBrowser->setSource(HelpKeywordUrl(u"Browse Mode"_s));
  Item("MenuContents")->trigger();
  EXPECT_EQ(window_->findChildren<THelpViewer*>().size(), 1);
  EXPECT_EQ(help->HelpBrowser->source(), HelpContentsUrl());
}

TEST_F(MainWindowTest, TheTipWindowOpensAtStartAndItsCheckBoxDecidesNextTime) {
  MakeCollection(Master(), {});
  bool startup_tip = false;
  // The tip window opens on its own at start with its box ticked. Unticking it before Close turns
  // show_tips off; qWaitFor allows for the window appearing after Start returns.
  OnNextModal([&startup_tip](QWidget* modal) {
    auto* tips = qobject_cast<TTipOfDay*>(modal);
    startup_tip = true;
    if (tips == nullptr) {
      ADD_FAILURE() << "not the tip window: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    EXPECT_TRUE(tips->ShowTipsCheck->isChecked());
    tips->ShowTipsCheck->click();
    tips->CloseButton->click();
  });
  TMain& window = Start(false, true);
  ASSERT_TRUE(QTest::qWaitFor([&startup_tip] { return startup_tip; }));
  EXPECT_FALSE(window.show_tips());

  bool reviewed = false;
  // Review opens the same window with the box now unticked, and ticking it turns tips back on.
  OnNextModal([&reviewed](QWidget* modal) {
    auto* tips = qobject_cast<TTipOfDay*>(modal);
    reviewed = true;
    if (tips == nullptr) {
      ADD_FAILURE() << "not the tip window: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    EXPECT_FALSE(tips->ShowTipsCheck->isChecked());
    tips->ShowTipsCheck->click();
    tips->CloseButton->click();
  });
  Item("MenuTips")->trigger();
  EXPECT_TRUE(reviewed);
  EXPECT_TRUE(window.show_tips());
}

// ---- Settings

TEST_F(MainWindowTest, ClosingKeepsTheSettingsAndTheNextStartReopensTheLastDatabaseInItsOrder) {
  MakeCollection(Master(), {"Peru", "Austria"});
  MakeCollection(Other(), {"Chile", "Austria", "Brazil"});
  const QString other_ini = QString::fromStdString(dir_.File("OTHER.INI"));
  {
    store::ProfileFile ini(other_ini);
    // OTHER.INI asks for primary sort level 1; no INI exists yet for MASTER.
    ASSERT_TRUE(ini.WriteInt(u"Sort Order", u"Primary Sort", 1));  // by country
  }
  const QString master_ini = Home() + u"/MASTER.INI"_s;
  ASSERT_FALSE(QFile::exists(master_ini));

  TMain& first = Start();
  EXPECT_EQ(Column(), (QStringList{u"Peru"_s, u"Austria"_s}));
  dialogs_.QueueFileName(Other());
  Item("MenuOpen")->trigger();
  EXPECT_EQ(Column(), (QStringList{u"Austria"_s, u"Brazil"_s, u"Chile"_s}));
  // The database left keeps its settings in a file of its own.
  ASSERT_TRUE(QFile::exists(master_ini));
  // The size is set before close, which writes it to the global file.
  first.resize(700, 520);
  first.close();

  const store::ProfileFile global(GlobalIni());
  // The global Misc section holds the last database, the recent files, the window size and the
  // tips flag; database sections such as Sort Order stay out of it.
  EXPECT_EQ(global.ReadString(u"Misc", u"Last Database", {}, 250), Other());
  EXPECT_EQ(global.ReadString(u"Misc", u"Last File 1", {}, 250), Master());
  EXPECT_EQ(global.ReadString(u"Misc", u"Last File 2", u"?"_s, 250), QString());
  EXPECT_EQ(global.ReadInt(u"Misc", u"Main Window Width", 0), 700);
  EXPECT_EQ(global.ReadInt(u"Misc", u"Main Window Height", 0), 520);
  EXPECT_FALSE(global.ReadYesNo(u"Misc", u"Show Tips", true));
  EXPECT_FALSE(global.HasSection(u"Sort Order")) << "database sections stay out of it";

  const store::ProfileFile master(master_ini);
  for (const char16_t* section : {u"Field Names", u"Sort Order", u"Grid Font", u"Reports"}) {
    EXPECT_TRUE(master.HasSection(section)) << QString::fromUtf16(section).toStdString();
  }
  // MASTER's own file was written when OTHER was opened. It holds 12 as its primary sort, while
  // OTHER keeps its 1.
  EXPECT_EQ(master.ReadInt(u"Sort Order", u"Primary Sort", -1), 12);
  EXPECT_EQ(store::ProfileFile(other_ini).ReadInt(u"Sort Order", u"Primary Sort", -1), 1);

  // The second start reopens OTHER in its own order, with MASTER the only recent file and the size
  // kept.
  TMain& second = Start();
  EXPECT_EQ(second.windowTitle(), u"Quillbury Coins 97 (OTHER)"_s);
  EXPECT_EQ(Column(), (QStringList{u"Austria"_s, u"Brazil"_s, u"Chile"_s}));
  EXPECT_EQ(second.sort_levels(), (store::SortLevels{1, 0, 0, 0}));
  EXPECT_EQ(Item("MenuLastFile1")->text(), u"&1   "_s + Master());
  EXPECT_FALSE(Item("MenuLastFile2")->isVisible());
  EXPECT_EQ(second.width(), 700);
  EXPECT_EQ(second.height(), 520);
}

// In the sort order window the first box goes to index 1 (Country) and the second to 0. OK writes
// "1" to MASTER.INI at once, before any close, and the order holds after a restart.
TEST_F(MainWindowTest, ANewSortOrderIsKeptWithTheDatabaseAndHoldsAtTheNextStart) {
  MakeCollection(Master(), {"Peru", "Chile", "Argentina"});
  Start();
  OnNextModal([](QWidget* window) {
    window->findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentIndex(1);  // Country
    window->findChild<QComboBox*>(u"ComboBox2"_s)->setCurrentIndex(0);
    window->findChild<QPushButton*>(u"OkButton"_s)->click();
  });
  Item("MenuSortOrder")->trigger();
  EXPECT_EQ(Column(), (QStringList{u"Argentina"_s, u"Chile"_s, u"Peru"_s}));
  EXPECT_EQ(store::ProfileFile(Home() + u"/MASTER.INI"_s)
                .ReadString(u"Sort Order"_s, u"Primary Sort"_s, {}, 15),
            u"1"_s);
  window_->close();
  window_.reset();
  Start();
  EXPECT_EQ(Column(), (QStringList{u"Argentina"_s, u"Chile"_s, u"Peru"_s}));
}

TEST_F(MainWindowTest, ADatabaseWithoutItsOwnSettingsTakesTheGlobalSortOrder) {
  // MASTER has no INI of its own, so the window takes Primary Sort 1 from the global file.
  MakeCollection(Master(), {"Peru", "Austria", "Chile"});
  {
    store::ProfileFile global(GlobalIni());
    ASSERT_TRUE(global.WriteInt(u"Sort Order", u"Primary Sort", 1));
  }
  TMain& window = Start();
  EXPECT_EQ(window.sort_levels(), (store::SortLevels{1, 0, 0, 0}));
  EXPECT_EQ(Column(), (QStringList{u"Austria"_s, u"Chile"_s, u"Peru"_s}));
}

TEST_F(MainWindowTest, ADateFormatItemShowsTheGridsDatesThatWayAndMovesTheTick) {
  struct Case {
    int format;
    bool leading_zeros;
    QString shown;
  };
  // The purchase date is 5 March 1997, so the format chooses order and separator: 11 gives
  // "5-3-1997", 4 gives "5/3/97", and 9 with leading zeros gives "03.05.1997".
  const Case cases[] = {
      {11, false, u"5-3-1997"_s}, {11, true, u"05-03-1997"_s}, {4, false, u"5/3/97"_s},
      {9, true, u"03.05.1997"_s}, {3, false, u"3.5.97"_s},     {12, false, u"5.3.1997"_s},
  };
  MakeCoins(Master(), {{"Peru", "1234.5", dbase::JulianDay(1997, 3, 5), "3"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Each case starts a fresh window at format 1 without leading zeros, because the earlier one
    // was reset and not closed.
    Start();
    EXPECT_TRUE(Item("MenuDate1")->isChecked());
    EXPECT_FALSE(Item("MenuLeadingZeros")->isChecked());
    if (c.leading_zeros) Item("MenuLeadingZeros")->trigger();
    EXPECT_EQ(Item("MenuLeadingZeros")->isChecked(), c.leading_zeros);
    // Choosing a format must tick it alone among the twelve, keep it when chosen again, and store
    // it in settings.misc.date_format.
    Item(("MenuDate" + std::to_string(c.format)).c_str())->trigger();
    EXPECT_EQ(Grid()->model()->index(0, 10).data().toString(), c.shown);
    for (int format = 1; format <= 12; ++format) {
      EXPECT_EQ(Item(("MenuDate" + std::to_string(format)).c_str())->isChecked(),
                format == c.format)
          << format;
    }
    // Choosing it again leaves it chosen.
    Item(("MenuDate" + std::to_string(c.format)).c_str())->trigger();
    EXPECT_TRUE(Item(("MenuDate" + std::to_string(c.format)).c_str())->isChecked());
    EXPECT_EQ(Grid()->model()->index(0, 10).data().toString(), c.shown);
    EXPECT_EQ(window_->settings().misc.date_format, c.format);
    // Not closed: the next case starts from the default format again.
    window_.reset();
  }
}

TEST_F(MainWindowTest, TheChosenFormatsAreKeptForTheNextStart) {
  // Here the window is closed before the next start, so the three choices are written and come
  // back ticked, with the date again shown as "5-3-1997".
  MakeCoins(Master(), {{"Peru", "1234.5", dbase::JulianDay(1997, 3, 5), "3"}});
  Start();
  Item("MenuDate11")->trigger();
  Item("MenuCurrencyWindows")->trigger();
  Item("MenuNumericWindows")->trigger();
  window_->close();
  Start();
  EXPECT_TRUE(Item("MenuDate11")->isChecked());
  EXPECT_FALSE(Item("MenuDate1")->isChecked());
  EXPECT_TRUE(Item("MenuCurrencyWindows")->isChecked());
  EXPECT_TRUE(Item("MenuNumericWindows")->isChecked());
  EXPECT_EQ(Grid()->model()->index(0, 10).data().toString(), u"5-3-1997"_s);
}

TEST_F(MainWindowTest, CurrencyAndNumericItemsTickOnlyTheChosenOne) {
  struct Case {
    const char* chosen;
    const char* other;
  };
  const Case cases[] = {{"MenuCurrencyWindows", "MenuCurrencyUS"},
                        {"MenuCurrencyUS", "MenuCurrencyWindows"},
                        {"MenuNumericWindows", "MenuNumericUS"},
                        {"MenuNumericUS", "MenuNumericWindows"}};
  // A price of 1234567.5 and a quantity of 1234, so the U.S. grouping shows in both columns.
  MakeCoins(Master(), {{"Peru", "1234567.5", 0, "1234"}});
  Start();
  EXPECT_TRUE(Item("MenuCurrencyUS")->isChecked());
  EXPECT_TRUE(Item("MenuNumericUS")->isChecked());
  // U.S. settings group money and numbers with commas.
  EXPECT_EQ(Grid()->model()->index(0, 5).data().toString(), u"1,234,567.50"_s);
  EXPECT_EQ(Grid()->model()->index(0, 12).data().toString(), u"1,234"_s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Each item is triggered twice: choosing the ticked one again must not untick it or tick its
    // partner.
    for (int twice = 0; twice < 2; ++twice) {
      Item(c.chosen)->trigger();
      EXPECT_TRUE(Item(c.chosen)->isChecked());
      EXPECT_FALSE(Item(c.other)->isChecked());
    }
  }
}

// ---- Records and their lists

TEST_F(MainWindowTest, AddWritesTheRecordAndTheListsOfANewDatabaseStartFromTheDefaults) {
  QDir().mkpath(Home());
  // A default country list with a line of spaces in it; the edit window offers only Peru and
  // Chile.
  testing_support::WriteBytes(Home() + u"/COUNTRY.LST"_s, "Peru\r\n  \r\nChile\r\n");
  Start();
  QStringList offered;
  OnNextModal([&offered](QWidget* window) {
    auto* country = window->findChild<QComboBox*>(u"Country"_s);
    for (int i = 0; i < country->count(); ++i) offered << country->itemText(i);
    // Norway is typed into the Country box, and Update and Exit writes the record.
    country->setEditText(u"Norway"_s);
    window->findChild<QPushButton*>(u"UpdateExitButton"_s)->click();
  });
  Item("MenuAdd")->trigger();
  EXPECT_EQ(offered, (QStringList{u"Peru"_s, u"Chile"_s}));
  EXPECT_EQ(Count(), u"1"_s);
  EXPECT_EQ(Column(), QStringList{u"Norway"_s});
  // Closing the edit window wrote the database's own lists.
  EXPECT_EQ(testing_support::ReadBytes(Home() + u"/MASTER.001"_s), "Peru\r\nChile\r\nNorway\r\n");
  // MASTER.001 gets the country list with Norway added; the other two list files are written as
  // well.
  EXPECT_TRUE(QFile::exists(Home() + u"/MASTER.002"_s));
  EXPECT_TRUE(QFile::exists(Home() + u"/MASTER.003"_s));
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, SaveAsDefaultsAsksFirstAndWritesTheDefaultLists) {
  MakeCollection(Master(), {"Peru"});
  TMain& window = Start();
  // A topic list set in memory, so the defaults file has something to receive.
  window.pick_lists().SetItems(edit::PickList::kTopic, {u"Ships"_s});
  dialogs_.QueueAnswer(false);
  // No leaves TOPIC.LST unwritten; Yes then writes the current topic list there. Both times the
  // same warning is asked.
  Item("MenuSaveDefaults")->trigger();
  EXPECT_FALSE(QFile::exists(Home() + u"/TOPIC.LST"_s));
  dialogs_.QueueAnswer(true);
  Item("MenuSaveDefaults")->trigger();
  EXPECT_EQ(testing_support::ReadBytes(Home() + u"/TOPIC.LST"_s), "Ships\r\n");
  const QString question =
      u"Your current Data Lists will become your default list values.  These values will be "
      u"used when new databases are created.  Previous default values will be lost.  Do you "
      u"want to proceed?"_s;
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Warning"_s, question}, {u"Warning"_s, question}}));

  dialogs_.ClearShown();
  window.pick_lists().SetItems(edit::PickList::kTopic, {u"Birds"_s});
  dialogs_.QueueAnswer(true);
  // Load In Defaults, after its own warning, reads TOPIC.LST back over the current topic list,
  // replacing Birds with Ships.
  Item("MenuLoadDefaults")->trigger();
  EXPECT_EQ(window.pick_lists().items(edit::PickList::kTopic), QStringList{u"Ships"_s});
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Warning"_s,
                    u"Your current Data Lists will be overridden with your default list values. "
                    u"Previous  values will be lost.  Do you want to proceed?"_s}}));
}

TEST_F(MainWindowTest, AChosenLabelFontIsStoredByTypefaceAndStyleOnly) {
  MakeCollection(Master(), {"Peru"});
  Start();
  store::GridFont chosen;
  // The viewer's heading is wide enough for its whole text in each new font, lean included.
  for (const QString& name : {u"Arial"_s, u"Times New Roman"_s}) {
    // Both fonts are bold and italic, so the label's width must cover the text at its widest.
    chosen.name = name;
    chosen.bold = chosen.italic = true;
    dialogs_.QueueFont(chosen);
    Item("MenuLabelFont")->trigger();
    const auto* heading = Find<QLabel>("ViewerLabel");
    EXPECT_TRUE(heading->font().italic()) << name.toStdString();
    EXPECT_GE(heading->width(),
              QFontMetrics(heading->font()).boundingRect(heading->text()).right() + 1)
        << name.toStdString();
  }
  chosen.name = u"Times New Roman"_s;
  chosen.size = 14;
  chosen.bold = true;
  chosen.italic = true;
  dialogs_.QueueFont(chosen);
  Item("MenuLabelFont")->trigger();
  EXPECT_EQ(Find<QLabel>("NavigatorLabel")->font().family(), u"Times New Roman"_s);
  EXPECT_TRUE(Find<QLabel>("NavigatorLabel")->font().italic());
  // The grid keeps the font of its own settings.
  EXPECT_EQ(Grid()->font().family(), u"Arial"_s);
  // nullopt stands for a cancelled dialog, so the button font stays Arial.
  dialogs_.QueueFont(std::nullopt);
  Item("MenuButtonFont")->trigger();
  window_->close();
  const store::ProfileFile ini(Home() + u"/MASTER.INI"_s);
  EXPECT_EQ(ini.ReadString(u"Label Font"_s, u"Font Name"_s, {}, 150), u"Times New Roman"_s);
  EXPECT_EQ(ini.ReadString(u"Label Font"_s, u"Bold"_s, {}, 15), u"Yes"_s);
  EXPECT_EQ(ini.ReadString(u"Label Font"_s, u"Italic"_s, {}, 15), u"Yes"_s);
  // The default "none" comes back, so no size was stored for the label font, only its typeface and
  // styles.
  EXPECT_EQ(ini.ReadString(u"Label Font"_s, u"Size"_s, u"none"_s, 15), u"none"_s);
  EXPECT_EQ(ini.ReadString(u"Button Font"_s, u"Font Name"_s, {}, 150), u"Arial"_s);
}

TEST_F(MainWindowTest, TheListEditorsOkReplacesTheListAndWritesTheDatabasesFiles) {
  MakeCollection(Master(), {"Peru"});
  TMain& window = Start();
  window.pick_lists().SetItems(edit::PickList::kCountry, {u"Peru"_s});
  // The list editor's Add button appends Chile, and OK both replaces the list in memory and writes
  // MASTER.001 at once.
  OnNextModal([](QWidget* editor) {
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"AddInfo"_s), u"Chile"_s);
    editor->findChild<QPushButton*>(u"AddButton"_s)->click();
    editor->findChild<QPushButton*>(u"OkButton"_s)->click();
  });
  Item("MenuCountryList")->trigger();
  EXPECT_EQ(window.pick_lists().items(edit::PickList::kCountry),
            (QStringList{u"Peru"_s, u"Chile"_s}));
  EXPECT_EQ(testing_support::ReadBytes(Home() + u"/MASTER.001"_s), "Peru\r\nChile\r\n");
}

TEST_F(MainWindowTest, ARenamedFieldTitleReachesTheGridTheEditWindowAndTheSettings) {
  MakeCollection(Master(), {"Peru"});
  TMain& window = Start();
  OnNextModal([](QWidget* viewer) {
    auto* names = viewer->findChild<QTableWidget*>(u"FieldNameGrid"_s);
    // Renaming row 1 of the field name grid gives grid column 1, the edit window's FaceValueLabel
    // and Field Names/FaceValue in MASTER.INI the new title "Value".
    names->item(1, 1)->setText(u"Value"_s);
    viewer->findChild<QPushButton*>(u"ExitButton"_s)->click();
  });
  Item("MenuViewer")->trigger();
  EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), u"Value"_s);
  QString label;
  OnNextModal([&label](QWidget* editor) {
    label = editor->findChild<QLabel*>(u"FaceValueLabel"_s)->text();
    editor->findChild<QPushButton*>(u"CancelButton"_s)->click();
  });
  Item("MenuEdit")->trigger();
  EXPECT_EQ(label, u"Value"_s);
  window.close();
  EXPECT_EQ(store::ProfileFile(Home() + u"/MASTER.INI"_s)
                .ReadString(u"Field Names"_s, u"FaceValue"_s, {}, 150),
            u"Value"_s);
}

TEST_F(MainWindowTest, AllWindowsColoursFromAPresetReachEveryScheme) {
  MakeCollection(Master(), {"Peru"});
  TMain& window = Start();
  OnNextModal([](QWidget* colors) {
    // As the keyboard picks it: the entry before, then one down.
    auto* sets = colors->findChild<QComboBox*>(u"ColorSets"_s);
    // The entry before Midnight Black is selected first, so the Down key is what lands on it.
    sets->setCurrentIndex(sets->findText(u"Midnight Black"_s) - 1);
    QTest::keyClick(sets, Qt::Key_Down);
    colors->findChild<QPushButton*>(u"Ok"_s)->click();
  });
  Item("MenuAllColor")->trigger();
  // Every scheme in window_colors takes the preset, and the main window's colours change at once.
  for (const store::ColorSet& scheme : window.settings().database.window_colors) {
    EXPECT_EQ(scheme[0], 0);         // Main Background black
    EXPECT_EQ(scheme[3], 0x7F7F7F);  // Edit Background grey
  }
  EXPECT_EQ(Find<QWidget>("ClientArea")->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(Find<QLabel>("ViewerLabel")->palette().color(QPalette::WindowText),
            QColor(192, 192, 192));
}

TEST_F(MainWindowTest, ADatabaseThatWouldNotOpenKeepsItsLists) {
  // The test relies on a read-only file refusing writes, so it is skipped when run as root.
  if (geteuid() == 0) GTEST_SKIP() << "root may write to a read-only table";
  MakeCollection(Master(), {"Peru"});
  testing_support::WriteBytes(Home() + u"/MASTER.001"_s, "Canada\r\nMexico\r\n");
  // With MASTER.DBF read-only, Start fails to open the table and reports it; the permissions are
  // restored right after.
  QFile(Master()).setPermissions(QFileDevice::ReadOwner);
  window_ = std::make_unique<TMain>(Home(), false, dialogs_);
  window_->set_show_tips(false);
  window_->Start();
  QFile(Master()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(window_->MyTable(), nullptr);
  EXPECT_FALSE(dialogs_.shown().empty());
  // The lists are loaded from MASTER.001 even though the table did not open.
  EXPECT_EQ(window_->pick_lists().items(edit::PickList::kCountry),
            (QStringList{u"Canada"_s, u"Mexico"_s}));
  // Leaving the database writes back what it had, not empty lists.
  window_->SavePickLists();
  // SavePickLists writes the loaded lists back unchanged.
  EXPECT_EQ(testing_support::ReadBytes(Home() + u"/MASTER.001"_s), "Canada\r\nMexico\r\n");
}

// The window shows the coin of the menu entry, drawn for each size the icon theme has, so the
// taskbar and the window switcher need not scale a picture.
TEST_F(MainWindowTest, TheWindowShowsTheProgramIconInEveryThemeSize) {
  // Every listed theme size must be among the icon's own sizes, and the middle pixel of its 48 x
  // 48 picture must not be transparent.
  const QIcon icon = Start().windowIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
  }
  EXPECT_GT(icon.pixmap(QSize(48, 48)).toImage().pixelColor(24, 24).alpha(), 0)
      << "the coin fills the middle of the picture";
}

}  // namespace
}  // namespace app
