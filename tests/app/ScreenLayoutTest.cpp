/*
 * Checks how the main window lays itself out. It covers which controls each screen access mode
 * shows and enables, and where the navigator, viewer bevel, grid and title sit in the client area.
 * It also covers which screen sizes a given screen allows, and which grid columns a collection's
 * field order produces. The fixture gives each test its own config and data folders and an empty
 * MASTER.DBF. Start builds a new TMain for a given screen size, replacing any earlier window, and
 * the helpers find widgets and menu actions by object name.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <memory>

#include "app/TMain.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/ProfileFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

class ScreenLayoutTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME must be set before any TMain is built, so the global settings file lands under
  // this test's folder.
  ScreenLayoutTest() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    QDir().mkpath(Home());
    ScriptedDialogs quiet;
    EXPECT_TRUE(store::MakeNewDB(quiet, Home() + u"/MASTER.DBF"_s));
  }
  QString ConfigHome() const { return QString::fromStdString(dir_.path()) + u"/config"_s; }
  // The global settings file, which closing a window writes and a later Start reads.
  QString GlobalIni() const { return ConfigHome() + u"/quillbury/VOVIVUZ.INI"_s; }
  QString Home() const { return QString::fromStdString(dir_.path()) + u"/home"_s; }

  // The screen size is set before Start, so the size chosen at start-up is judged against that
  // screen rather than the real one. Processing events after show() lets the layout run before any
  // geometry is read.
  TMain& Start(QSize screen) {
    window_ = std::make_unique<TMain>(Home(), false, dialogs_);
    window_->set_show_tips(false);
    window_->set_screen_size(screen);
    EXPECT_TRUE(window_->Start());
    window_->show();
    QCoreApplication::processEvents();
    return *window_;
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    // A name that is not found records a failure naming it, besides returning null.
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QAction* Item(const char* name) const { return Find<QAction>(name); }
  // isVisibleTo the window rather than isVisible, so the answer does not depend on whether the
  // window itself is on screen.
  bool Shown(const char* name) const { return Find(name)->isVisibleTo(window_.get()); }
  QSize Client() const { return Find("ClientArea")->size(); }

  // The ticked items among `names`.
  QStringList Ticked(std::initializer_list<const char*> names) const {
    // Keeps the order of `names`, so the result can be compared with a one-item list when exactly
    // one item is ticked.
    QStringList ticked;
    for (const char* name : names) {
      if (Item(name)->isChecked()) ticked << QString::fromLatin1(name);
    }
    return ticked;
  }
  QStringList AccessTicks() const {
    return Ticked({"MenuSpeedButtons", "MenuLetteredButtons", "MenuNoButtons"});
  }
  QStringList SizeTicks() const {
    return Ticked({"MenuSize640", "MenuSize800", "MenuSize1024", "MenuSize1280"});
  }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TMain> window_;
};

// The lettered buttons shown and enabled together; End Search is left out because it waits for a
// search.
const char* const kLettered[] = {"AddButton",    "EditButton",   "CopyButton",
                                 "DeleteButton", "SearchButton", "ReportButton",
                                 "ViewerButton", "HelpButton",   "ButtonExit"};

TEST_F(ScreenLayoutTest, EachAccessModeShowsItsControlsAndPlacesTheViewer) {
  struct Case {
    const char* item;
    const char* ticked;
    bool speed, lettered, navigator_label;
    int nav_top, nav_width;
    int bevel_top, bevel_less, grid_top, grid_less, title_top;
  };
  // Each row gives the item, the mode left ticked, what is shown, then the navigator's top and
  // width and the bevel's and grid's tops and height margins. The bevel is 3 pixels in from each
  // side (width cw - 6) and ends 3 from the bottom (86 + ch - 89 = ch - 3). The grid is 7 in from
  // each side and ends 7 from the bottom (122 + ch - 129 = ch - 7). The last row repeats the
  // first, so going back to a mode restores its layout.
  const Case cases[] = {
      {"MenuLetteredButtons", "MenuLetteredButtons", false, true, true, 47, 221, 86, 89, 122, 129,
       90},
      {"MenuNoButtons", "MenuNoButtons", false, false, false, 8, 201, 4, 7, 40, 47, 8},
      {"MenuSpeedButtons", "MenuSpeedButtons", true, false, false, 3, 241, 34, 37, 70, 77, 38},
      {"MenuLetteredButtons", "MenuLetteredButtons", false, true, true, 47, 221, 86, 89, 122, 129,
       90},
  };
  // A large screen so no size is refused; resizing before the cases fixes the client area the
  // expectations are computed from.
  TMain& window = Start(QSize(1600, 1200));
  window.resize(700, 520);
  QCoreApplication::processEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Item(c.item)->trigger();
    const QSize client = Client();
    const int cw = client.width();
    const int ch = client.height();
    // Exactly one access mode is ticked after each trigger.
    EXPECT_EQ(AccessTicks(), QStringList{QString::fromLatin1(c.ticked)});
    EXPECT_EQ(Shown("SpeedPanel"), c.speed);
    // The speed panel is disabled as well as hidden when its mode is off.
    EXPECT_EQ(Find("SpeedPanel")->isEnabled(), c.speed);
    for (const char* name : kLettered) {
      EXPECT_EQ(Shown(name), c.lettered) << name;
      EXPECT_EQ(Find(name)->isEnabled(), c.lettered) << name;
    }
    // End Search waits for a search in every mode.
    EXPECT_FALSE(Find("EndSearchButton")->isEnabled());
    for (const char* bevel : {"Bevel1", "Bevel2", "Bevel3", "Bevel4"}) {
      EXPECT_EQ(Shown(bevel), c.lettered) << bevel;
    }
    EXPECT_EQ(Shown("NavigatorLabel"), c.navigator_label);
    const QRect nav = Find("MyNavigator")->geometry();
    EXPECT_EQ(nav.top(), c.nav_top);
    EXPECT_EQ(nav.width(), c.nav_width);
    EXPECT_EQ(Find("ViewerBevel")->geometry(), QRect(3, c.bevel_top, cw - 6, ch - c.bevel_less));
    EXPECT_EQ(Find("ViewerGrid")->geometry(), QRect(7, c.grid_top, cw - 14, ch - c.grid_less));
    const QRect title = Find("ViewerLabel")->geometry();
    EXPECT_EQ(title.top(), c.title_top);
    // The title is centred: its left edge is half of the width left beside it.
    EXPECT_EQ(title.left(), (cw - title.width()) / 2);
  }
}

TEST_F(ScreenLayoutTest, LetteredButtonsToNoneMovesTheNavigatorRightAndTheGridUp) {
  TMain& window = Start(QSize(1600, 1200));
  Item("MenuLetteredButtons")->trigger();
  // With lettered buttons the navigator sits at a fixed left of 400. With none it stands 207 from
  // the client area's right edge, and the settings record the mode as 3.
  EXPECT_EQ(Find("MyNavigator")->geometry().left(), 400);
  EXPECT_EQ(Find("ViewerGrid")->geometry().top(), 122);

  Item("MenuNoButtons")->trigger();
  EXPECT_EQ(Find("MyNavigator")->geometry().left(), Client().width() - 207);
  EXPECT_EQ(Find("ViewerGrid")->geometry().top(), 40);
  EXPECT_EQ(window.settings().misc.button_bar, 3);

  // A wider window keeps the navigator at the right edge and the viewer filling it.
  window.resize(window.width() + 150, window.height() + 60);
  // Events are processed so the resize reaches the layout before the geometry is read.
  QCoreApplication::processEvents();
  const QSize client = Client();
  EXPECT_EQ(Find("MyNavigator")->geometry().left(), client.width() - 207);
  EXPECT_EQ(Find("ViewerGrid")->geometry(),
            QRect(7, 40, client.width() - 14, client.height() - 47));
}

// At 640 x 480 the navigator beside the speed buttons starts at 424 and must end at least 3 pixels
// inside the client area. Each of its buttons, placed in the navigator's own coordinates, must end
// within the navigator's width.
TEST_F(ScreenLayoutTest, TheNavigatorBesideTheSpeedButtonsStaysInsideA640Window) {
  TMain& window = Start(QSize(1600, 1200));
  Item("MenuSpeedButtons")->trigger();
  window.resize(640, 480);
  QCoreApplication::processEvents();
  const QRect nav = Find("MyNavigator")->geometry();
  EXPECT_EQ(nav.left(), 424);
  EXPECT_LE(nav.right(), Client().width() - 3);
  for (const QToolButton* button : Find("MyNavigator")->findChildren<QToolButton*>()) {
    EXPECT_LE(button->geometry().right(), nav.width() - 1) << button->toolTip().toStdString();
  }
}

// Triggering the ticked item again leaves it ticked rather than leaving no mode ticked.
TEST_F(ScreenLayoutTest, ATriggerOnTheTickedModeLeavesItTicked) {
  Start(QSize(1600, 1200));
  Item("MenuSpeedButtons")->trigger();
  Item("MenuSpeedButtons")->trigger();
  EXPECT_EQ(AccessTicks(), QStringList{u"MenuSpeedButtons"_s});
}

// This window gets no screen size and is not shown. Going through None first makes the switch to
// lettered buttons set their states afresh; in browse mode Add, Copy, Delete and Viewer stay off
// while the rest come on.
TEST_F(ScreenLayoutTest, BrowseModeKeepsTheChangingLetteredButtonsDisabled) {
  window_ = std::make_unique<TMain>(Home(), true, dialogs_);
  window_->set_show_tips(false);
  ASSERT_TRUE(window_->Start());
  Item("MenuNoButtons")->trigger();
  Item("MenuLetteredButtons")->trigger();
  for (const char* name : {"AddButton", "CopyButton", "DeleteButton", "ViewerButton"}) {
    EXPECT_FALSE(Find(name)->isEnabled()) << name;
  }
  for (const char* name :
       {"EditButton", "SearchButton", "ReportButton", "HelpButton", "ButtonExit"}) {
    EXPECT_TRUE(Find(name)->isEnabled()) << name;
  }
}

// The scale is the window size over 640: 1024 gives 1.6 and 800 gives 1.25. A refused size shows
// one Error message and keeps the earlier tick, size and scale. Choosing the size already ticked
// shows nothing.
TEST_F(ScreenLayoutTest, ScreenSizesAreRefusedOnASmallerScreen) {
  struct Case {
    const char* item;
    QString message;  // empty: accepted
    const char* ticked;
    int window_size;
    double scale;
  };
  // The window starts at 640 on a 1024 x 768 screen; each case follows the one before.
  const Case cases[] = {
      {"MenuSize1024", {}, "MenuSize1024", 1024, 1.6},
      {"MenuSize1280", u"Your current screen resolution does not support 1280 x 1024 pixels."_s,
       "MenuSize1024", 1024, 1.6},
      {"MenuSize800", {}, "MenuSize800", 800, 1.25},
      {"MenuSize800", {}, "MenuSize800", 800, 1.25},
      {"MenuSize640", {}, "MenuSize640", 640, 1.0},
  };
  // The window starts ticked at 640 whatever the screen.
  TMain& window = Start(QSize(1024, 768));
  EXPECT_EQ(SizeTicks(), QStringList{u"MenuSize640"_s});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared before each trigger, so only this case's messages are compared.
    dialogs_.ClearShown();
    Item(c.item)->trigger();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(dialogs_.shown().empty());
    } else {
      EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, c.message}}));
    }
    EXPECT_EQ(SizeTicks(), QStringList{QString::fromLatin1(c.ticked)});
    EXPECT_EQ(window.settings().misc.window_size, c.window_size);
    EXPECT_EQ(window.scale_factor(), c.scale);
  }
}

// A size is refused when either the screen's width or its height falls one pixel short, and
// accepted on a screen of exactly that size. Each case starts a new window and resets it at the
// end, so every case starts ticked at 640.
TEST_F(ScreenLayoutTest, EachSizeNeedsBothItsWidthAndItsHeight) {
  struct Case {
    const char* item;
    QSize screen;
    QString message;
  };
  const Case cases[] = {
      {"MenuSize800", QSize(799, 1200),
       u"Your current screen resolution does not support 800 x 600 pixels."_s},
      {"MenuSize800", QSize(1600, 599),
       u"Your current screen resolution does not support 800 x 600 pixels."_s},
      {"MenuSize1024", QSize(1600, 767),
       u"Your current screen resolution does not support 1024 x 768 pixels."_s},
      {"MenuSize1280", QSize(1279, 1024),
       u"Your current screen resolution does not support 1280 x 1024 pixels."_s},
      {"MenuSize800", QSize(800, 600), {}},
      {"MenuSize1280", QSize(1280, 1024), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Start(c.screen);
    dialogs_.ClearShown();
    Item(c.item)->trigger();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(dialogs_.shown().empty());
      EXPECT_EQ(SizeTicks(), QStringList{QString::fromLatin1(c.item)});
    } else {
      EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, c.message}}));
      EXPECT_EQ(SizeTicks(), QStringList{u"MenuSize640"_s});
    }
    window_.reset();
  }
}

// Closing the first window writes Misc/Window Size as 1280 to the global file. A second start on a
// large screen restores it with scale 2.0 (1280 / 640). On a 1024 x 768 screen the stored 1280 is
// not honoured: that window starts at 640 and scale 1.0.
TEST_F(ScreenLayoutTest, TheChosenSizeIsKeptAndHonouredOnlyOnAScreenThatLarge) {
  TMain& first = Start(QSize(1600, 1200));
  Item("MenuSize1280")->trigger();
  first.close();
  EXPECT_EQ(store::ProfileFile(GlobalIni()).ReadInt(u"Misc", u"Window Size", 0), 1280);

  TMain& second = Start(QSize(1600, 1200));
  EXPECT_EQ(SizeTicks(), QStringList{u"MenuSize1280"_s});
  EXPECT_EQ(second.scale_factor(), 2.0);
  window_.reset();

  TMain& third = Start(QSize(1024, 768));
  EXPECT_EQ(SizeTicks(), QStringList{u"MenuSize640"_s});
  EXPECT_EQ(third.scale_factor(), 1.0);
}

TEST_F(ScreenLayoutTest, TheGridShowsTheColumnsOfTheFieldOrder) {
  {
    // Fields 3 and 4 both at position 3 and none at 4; field 2 off; field 5 renamed.
    store::ProfileFile ini(Home() + u"/MASTER.INI"_s);
    // The file is written inside its own scope, so this ProfileFile is finished with before Start
    // reads it.
    ASSERT_TRUE(ini.WriteInt(u"Field Order", store::FieldName(4), 3));
    ASSERT_TRUE(ini.WriteYesNo(u"Display Fields", store::FieldName(2), false));
    ASSERT_TRUE(ini.WriteString(u"Field Names", store::FieldName(5), u"Struck"_s));
  }
  Start(QSize(1600, 1200));
  const QAbstractItemModel* model = Find<QTableView>("ViewerGrid")->model();
  // The first four headers follow the edited order as written: column 1 shows field 3's title and
  // column 3 the new name "Struck". With one field turned off the grid has 19 columns, where an
  // untouched collection in TMainTest has 20.
  ASSERT_GE(model->columnCount(), 4);
  const auto title = [&](int column) {
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  };
  EXPECT_EQ(title(0), store::DefaultTitle(1));
  EXPECT_EQ(title(1), store::DefaultTitle(3));
  EXPECT_EQ(title(2), store::DefaultTitle(1));
  EXPECT_EQ(title(3), u"Struck"_s);
  EXPECT_EQ(model->columnCount(), 19);
}

}  // namespace
}  // namespace app
