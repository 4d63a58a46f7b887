/*
 * Tests how ApplyFonts, ApplyColors, ShowWindow and LookOf give a window the program's look.
 * SampleWindow builds one QDialog holding a control of each kind, each with its own font size, so
 * a test can see which face, colour role and scaling every control took. Fonts and colours are
 * checked on the controls' own settings and, under each available style, on a painted image of the
 * window. ShowWindow is checked for the ten-pixel raise, scaling from the design size without
 * compounding on later shows, fixed size and frame flags. LookOf is checked for copying the
 * database's fonts, the chosen colour scheme and the scale factor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "store/RecordingWorkspace.h"
#include "support/ScriptedDialogs.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace ui {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// A window with a control of each kind, placed by hand as the program's windows are. Every
// control starts with a font size of its own, so a size that changes shows.
struct SampleWindow {
  // Every control below is created with this window or one of its children as parent, so Qt
  // deletes them with it and the raw pointers are never freed by hand.
  QDialog window;
  QLabel* heading;
  QLabel* label;
  QLineEdit* edit;
  QSpinBox* spin;
  QComboBox* combo;      // editable: free text and a list
  QComboBox* drop_down;  // pick from the list only
  QListWidget* list;
  QTableWidget* grid;
  QRadioButton* radio;
  QGroupBox* group;
  QCheckBox* check;  // inside the group box
  QFrame* panel;
  QLineEdit* panel_edit;  // inside the panel
  QTabWidget* tabs;
  QLineEdit* tab_edit;  // on a tab page
  QPushButton* button;
  QToolButton* tool_button;
  QDialog* other_window;  // a window of its own that belongs to this one
  QLabel* other_label;

  // next_size starts at 7 and rises by one for each placed control: the heading gets 7 points, the
  // label 8, the edit 9 and so on.
  SampleWindow() {
    window.resize(420, 300);
    int next_size = 7;
    // Generic over the control type, so it hands back the same pointer type it was given and each
    // member can be assigned directly.
    const auto place = [&](auto* control, const char16_t* name, int x, int y, int w, int h) {
      control->setObjectName(QString::fromUtf16(name));
      control->setGeometry(x, y, w, h);
      QFont font = control->font();
      font.setPointSize(next_size++);
      control->setFont(font);
      return control;
    };
    heading = place(new QLabel(u"Totals"_s, &window), u"TotalsLabel", 10, 10, 120, 20);
    // Marked as a heading so that it takes the heading text colour, scheme entry 1, rather than
    // the label text colour, entry 2.
    MarkHeading(*heading);
    label = place(new QLabel(u"Year"_s, &window), u"YearLabel", 10, 40, 120, 20);
    edit = place(new QLineEdit(&window), u"Year", 140, 40, 120, 24);
    spin = place(new QSpinBox(&window), u"Copies", 270, 40, 60, 24);
    combo = place(new QComboBox(&window), u"Country", 140, 70, 120, 24);
    combo->setEditable(true);
    drop_down = place(new QComboBox(&window), u"ColorSets", 270, 70, 140, 24);
    list = place(new QListWidget(&window), u"SampleList", 10, 100, 120, 60);
    list->addItem(u"Sample Text"_s);
    grid = place(new QTableWidget(1, 1, &window), u"SampleGrid", 140, 100, 120, 60);
    radio = place(new QRadioButton(u"Radio"_s, &window), u"SampleRadio", 270, 100, 140, 24);
    group = place(new QGroupBox(u"Check Box"_s, &window), u"CheckGroup", 270, 130, 140, 60);
    check = place(new QCheckBox(u"Wanted"_s, group), u"Wanted", 10, 25, 120, 24);
    panel = place(new QFrame(&window), u"Bevel1", 10, 170, 250, 40);
    panel->setFrameShape(QFrame::Box);
    panel_edit = place(new QLineEdit(panel), u"Misc", 5, 5, 100, 24);
    tabs = place(new QTabWidget(&window), u"Pages", 10, 215, 250, 80);
    // Created without a parent; addTab makes the tab widget its owner.
    auto* page = new QWidget;
    tabs->addTab(page, u"Page"_s);
    tab_edit = place(new QLineEdit(page), u"UserDef1", 5, 5, 100, 24);
    button = place(new QPushButton(u"&Update"_s, &window), u"UpdateButton", 270, 200, 69, 33);
    tool_button = place(new QToolButton(&window), u"HelpSpeed", 350, 200, 25, 25);
    // Not placed through `place`, so its label keeps the default font and serves to show that
    // separate windows are skipped.
    other_window = new QDialog(&window);
    other_label = new QLabel(u"Elsewhere"_s, other_window);
    other_label->setObjectName(u"OtherLabel"_s);
  }
};

// Label-like controls take the label face, editing controls and the grid take the edit face, and
// buttons take the button face; bold and italic follow the face.
TEST(ApplyFontsTest, EachKindTakesItsFontFaceAndKeepsItsSize) {
  SampleWindow sample;
  const store::PlainFont label{u"Times New Roman"_s, true, true};
  const store::PlainFont edit{u"Courier New"_s, true, false};
  const store::PlainFont button{u"Arial"_s, false, true};
  struct Case {
    QWidget* control;
    const store::PlainFont* face;
  };
  const Case cases[] = {
      {sample.heading, &label},  {sample.label, &label},   {sample.list, &label},
      {sample.radio, &label},    {sample.group, &label},   {sample.check, &label},
      {sample.edit, &edit},      {sample.spin, &edit},     {sample.combo, &edit},
      {sample.drop_down, &edit}, {sample.grid, &edit},     {sample.panel_edit, &edit},
      {sample.tab_edit, &edit},  {sample.button, &button}, {sample.tool_button, &button},
  };
  // Sizes are recorded first because each control started with a different one, and ApplyFonts
  // must leave every size as it was.
  std::map<QWidget*, double> sizes;
  for (const Case& c : cases) sizes[c.control] = c.control->font().pointSizeF();

  ApplyFonts(sample.window, label, edit, button);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    const QFont font = c.control->font();
    EXPECT_EQ(font.family(), c.face->name);
    EXPECT_EQ(font.bold(), c.face->bold);
    EXPECT_EQ(font.italic(), c.face->italic);
    EXPECT_EQ(font.pointSizeF(), sizes[c.control]);
  }
}

TEST(ApplyFontsTest, LeavesQtsInnerPartsAndOtherWindowsAlone) {
  SampleWindow sample;
  const QFont other_font = sample.other_label->font();
  const store::PlainFont label{u"Times New Roman"_s, true, true};
  const store::PlainFont edit{u"Courier New"_s, false, false};
  ApplyFonts(sample.window, label, edit, store::PlainFont{});

  // Inner parts inherit their owner's font rather than getting one of their own: a list's
  // header is an item view too, and must not be taken for a list.
  for (QWidget* inner : std::initializer_list<QWidget*>{
           sample.combo->lineEdit(), sample.grid->horizontalHeader(), sample.grid->verticalHeader(),
           sample.list->verticalScrollBar(), sample.spin->findChild<QLineEdit*>()}) {
    ASSERT_NE(inner, nullptr);
    SCOPED_TRACE(inner->metaObject()->className());
    // WA_SetFont unset means the part only inherits its font, which is how it comes to show the
    // edit face below.
    EXPECT_FALSE(inner->testAttribute(Qt::WA_SetFont));
  }
  EXPECT_EQ(sample.grid->horizontalHeader()->font().family(), edit.name);
  EXPECT_EQ(sample.combo->lineEdit()->font().family(), edit.name);
  // Panels and tab pages are no controls of a kind, but the controls on them are.
  EXPECT_EQ(sample.panel->font().family(), QApplication::font().family());
  EXPECT_EQ(sample.tabs->font().family(), QApplication::font().family());
  EXPECT_EQ(sample.panel_edit->font().family(), edit.name);
  // The whole font of the separate window's label is unchanged, not just its family.
  EXPECT_EQ(sample.other_label->font(), other_font);
}

// Thirteen colours far apart, so a control that takes another kind's colour shows.
store::ColorSet DistinctColors() {
  const QColor colors[store::kColorCount] = {
      {0, 0, 96},  {255, 200, 0},  {255, 255, 255}, {0, 160, 0},     {255, 0, 255},
      {160, 0, 0}, {0, 255, 255},  {128, 64, 0},    {200, 200, 255}, {255, 128, 128},
      {0, 0, 0},   {64, 128, 255}, {255, 255, 128},
  };
  store::ColorSet set;
  // Stored through SettingFromColor, so ColorFromSetting on any entry gives back the colour listed
  // here.
  for (int i = 0; i < store::kColorCount; ++i) set[i] = SettingFromColor(colors[i]);
  return set;
}

TEST(ApplyColorsTest, EachKindTakesItsColoursFromTheScheme) {
  SampleWindow sample;
  const store::ColorSet set = DistinctColors();
  // Taken before ApplyColors so the button can be compared with its untouched palette afterwards.
  const QPalette button_before = sample.button->palette();
  ApplyColors(sample.window, set);

  struct Case {
    QWidget* control;
    QPalette::ColorRole role;
    int index;  // in the scheme
  };
  // Scheme entries: 0 window background, 1 heading text, 2 label text, 3 and 4 edit background and
  // text, 5 and 6 combo, 7 and 8 list and grid, 9 and 10 radio, 11 and 12 check box. The pick-only
  // combo uses the button roles, since it is drawn as a button.
  const Case cases[] = {
      {&sample.window, QPalette::Window, 0},
      {sample.heading, QPalette::Window, 0},
      {sample.heading, QPalette::WindowText, 1},
      {sample.label, QPalette::Window, 0},
      {sample.label, QPalette::WindowText, 2},
      {sample.group, QPalette::Window, 0},
      {sample.group, QPalette::WindowText, 2},
      {sample.panel, QPalette::Window, 0},
      {sample.tabs, QPalette::Button, 0},
      {sample.edit, QPalette::Base, 3},
      {sample.edit, QPalette::Text, 4},
      {sample.spin, QPalette::Base, 3},
      {sample.spin, QPalette::Text, 4},
      {sample.panel_edit, QPalette::Base, 3},
      {sample.tab_edit, QPalette::Text, 4},
      {sample.combo, QPalette::Base, 5},
      {sample.combo, QPalette::Text, 6},
      {sample.drop_down, QPalette::Button, 5},
      {sample.drop_down, QPalette::ButtonText, 6},
      {sample.list, QPalette::Base, 7},
      {sample.list, QPalette::Text, 8},
      {sample.grid, QPalette::Base, 7},
      {sample.grid, QPalette::Text, 8},
      {sample.radio, QPalette::Window, 9},
      {sample.radio, QPalette::WindowText, 10},
      {sample.check, QPalette::Window, 11},
      {sample.check, QPalette::WindowText, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString() + " role " + std::to_string(c.role));
    EXPECT_EQ(c.control->palette().color(QPalette::Active, c.role), ColorFromSetting(set[c.index]));
  }
  // Buttons keep the system's face, and a disabled field still greys its text.
  EXPECT_EQ(sample.button->palette().color(QPalette::Button),
            button_before.color(QPalette::Button));
  EXPECT_EQ(sample.button->palette().color(QPalette::ButtonText),
            button_before.color(QPalette::ButtonText));
  // The disabled text colour is left to the style, while the disabled background still takes the
  // scheme's entry 3.
  EXPECT_NE(sample.edit->palette().color(QPalette::Disabled, QPalette::Text),
            ColorFromSetting(set[4]));
  EXPECT_EQ(sample.edit->palette().color(QPalette::Disabled, QPalette::Base),
            ColorFromSetting(set[3]));
}

// Sets the application's style for one test and puts the previous one back.
class StyleScope {
 public:
  // Remembers the current style's name before switching, so that the destructor can put it back
  // and later tests run under the same style as before.
  explicit StyleScope(const QString& name) : previous_(QApplication::style()->name()) {
    QApplication::setStyle(name);
  }
  ~StyleScope() { QApplication::setStyle(previous_); }

 private:
  QString previous_;
};

// Within `tolerance` on each channel: styles shade a button's face a little.
bool Near(const QColor& actual, const QColor& expected, int tolerance) {
  // Compares each channel separately; a pixel passes only if all three lie within the tolerance.
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST(ApplyColorsTest, ADisabledCaptionStaysReadableOnItsBackground) {
  // A scheme whose radio background is the very grey the style greys disabled text with:
  // the caption of a disabled radio button vanished into it.
  SampleWindow sample;
  store::ColorSet set = DistinctColors();
  // The application's own disabled text colour, used as the radio background so plain greying
  // would leave no contrast.
  const QColor style_grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  set[9] = SettingFromColor(style_grey);  // Radio Background
  set[10] = SettingFromColor(Qt::black);  // Radio Text
  sample.radio->setEnabled(false);
  ApplyColors(sample.window, set);
  const QPalette radio = sample.radio->palette();
  // Sum of the absolute channel differences; black against white gives 765.
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  // At least a third of the contrast the enabled caption has.
  EXPECT_GE(3 * distance(radio.color(QPalette::Disabled, QPalette::WindowText),
                         radio.color(QPalette::Disabled, QPalette::Window)),
            distance(radio.color(QPalette::Active, QPalette::WindowText),
                     radio.color(QPalette::Active, QPalette::Window)));
}

// Each style that exists on this platform gets a fresh SampleWindow, created after the style is
// set so its controls use that style.
TEST(ApplyColorsTest, TheColoursArePaintedUnderEachStyle) {
  const store::ColorSet set = DistinctColors();
  for (const QString& style : {u"Fusion"_s, u"Windows"_s}) {
    // Styles this platform does not provide are skipped rather than failed.
    if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive)) continue;
    SCOPED_TRACE(style.toStdString());
    const StyleScope scope(style);
    SampleWindow sample;
    ApplyColors(sample.window, set);
    // Paints the unshown window into an image, so the colours are checked as the style actually
    // draws them.
    const QImage image = sample.window.grab().toImage();
    struct Case {
      QWidget* control;
      int index;      // the background's place in the scheme
      int tolerance;  // styles shade some faces and frames a little
    };
    // Each control is sampled near its right end, clear of text, frames and arrows.
    const Case cases[] = {
        {sample.heading, 0, 4},    {sample.label, 0, 4},
        {sample.edit, 3, 4},       {sample.combo, 5, 4},
        {sample.drop_down, 5, 60}, {sample.list, 7, 4},
        {sample.grid, 7, 4},       {sample.radio, 9, 4},
        {sample.check, 11, 4},     {sample.tab_edit->parentWidget(), 0, 40},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control->objectName().toStdString());
      const QRect r = c.control->rect();
      // Three quarters across and five pixels above the bottom edge of the control.
      QPoint at = c.control->mapTo(&sample.window, QPoint(r.width() * 3 / 4, r.height() - 5));
      // Combos are sampled at their centre, since the right end holds the arrow.
      if (c.control == sample.combo || c.control == sample.drop_down)
        at = c.control->mapTo(&sample.window, QPoint(r.width() / 2, r.height() / 2));
      const QColor pixel = image.pixelColor(at);
      EXPECT_TRUE(Near(pixel, ColorFromSetting(set[c.index]), c.tolerance))
          << pixel.name().toStdString() << " at " << at.x() << "," << at.y();
    }
    // Point (415, 5) lies in the top right corner of the 420 by 300 window, clear of every
    // control, so it shows the window background.
    EXPECT_EQ(image.pixelColor(415, 5), ColorFromSetting(set[0]));
  }
}

TEST(ShowWindowTest, RaisesTenPixelsOnlyWhenAskedAndTheTopIsPastTen) {
  ScriptedDialogs dialogs;
  // The height that centres a window at `top` on the screen.
  const int centre = QGuiApplication::primaryScreen()->availableGeometry().center().y();
  // A window of height h centred on the screen has its top at centre - h/2, so this height puts
  // the top at `top`.
  const auto height_for_top = [centre](int top) { return 2 * (centre - top); };
  struct Case {
    const char* name;
    int centred_top;
    bool raise_10;
    int top;
  };
  // The window rises only when raise_10 is set and the centred top is above 10: 200 becomes 190
  // and 11 becomes 1, while 10 and 8 stay.
  const Case cases[] = {
      {"a window well down the screen goes up", 200, true, 190},
      {"a window at top 11 goes up", 11, true, 1},
      {"a window at top 10 stays", 10, true, 10},
      {"a window at top 8 stays", 8, true, 8},
      {"a window that does not rise stays", 200, false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog window;
    window.resize(300, height_for_top(c.centred_top));
    WindowLook look;
    look.raise_10 = c.raise_10;
    ShowWindow(window, look, dialogs);
    EXPECT_EQ(window.y(), c.top);
  }
  // Showing these windows brings up no message.
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(ShowWindowTest, ShowingAgainKeepsTheScaledDesignFontsAndColours) {
  ScriptedDialogs dialogs;
  SampleWindow sample;
  WindowLook look;
  look.label = {u"Times New Roman"_s, true, false};
  look.colors = DistinctColors();
  look.scale_factor = 1.25;
  const QRect label_design = sample.label->geometry();
  const double label_size = sample.label->font().pointSizeF();
  // Showing twice proves that the second show scales from the design again rather than from the
  // already scaled window.
  for (int show = 1; show <= 2; ++show) {
    SCOPED_TRACE(show);
    ShowWindow(sample.window, look, dialogs);
    // At 1.25 the 420 by 300 design becomes 525 by 375, and the label at (10, 40) moves to (13,
    // 50), 12.5 rounding up to 13; its 8-point font becomes 10 points.
    EXPECT_EQ(sample.window.size(), QSize(525, 375));
    EXPECT_EQ(sample.label->geometry(),
              QRect(13, 50, label_design.width() * 5 / 4, label_design.height() * 5 / 4));
    EXPECT_DOUBLE_EQ(sample.label->font().pointSizeF(), label_size * 1.25);
    EXPECT_EQ(sample.label->font().family(), look.label.name);
    EXPECT_TRUE(sample.label->font().bold());
    EXPECT_EQ(sample.label->palette().color(QPalette::WindowText),
              ColorFromSetting((*look.colors)[2]));
    // Hidden so the next pass shows it again.
    sample.window.hide();
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

// A window that takes its look from its own showEvent, as the configuration windows do.
class SelfShowingWindow : public QDialog {
 public:
  SelfShowingWindow(store::Dialogs& dialogs, const WindowLook& look)
      : dialogs_(dialogs), look_(look) {}
  int shows = 0;

 protected:
  // Calls ShowWindow while Qt is already showing the window; the test below expects this to cause
  // no second show event.
  void showEvent(QShowEvent* event) override {
    ++shows;
    ShowWindow(*this, look_, dialogs_);
    QDialog::showEvent(event);
  }

 private:
  store::Dialogs& dialogs_;
  WindowLook look_;
};

TEST(ShowWindowTest, WindowsHaveOnlyATitleMenuAndCloseBoxAndKeepTheirScaledSize) {
  ScriptedDialogs dialogs;
  QDialog window;
  window.resize(200, 100);
  WindowLook look;
  // Both sizes are scaled from the 200 by 100 design: 1.25 gives 250 by 125, then 2.0 gives 400 by
  // 200 rather than 500 by 250.
  for (const double factor : {1.25, 2.0}) {
    SCOPED_TRACE(factor);
    look.scale_factor = factor;
    ShowWindow(window, look, dialogs);
    // Minimum and maximum equal to the size keep the window from being resized.
    EXPECT_EQ(window.windowFlags(), kDialogFrame);
    const QSize scaled(static_cast<int>(200 * factor), static_cast<int>(100 * factor));
    EXPECT_EQ(window.size(), scaled);
    EXPECT_EQ(window.minimumSize(), scaled);
    EXPECT_EQ(window.maximumSize(), scaled);
    window.hide();
  }

  // Already on its way to the screen, the window takes the frame without being hidden.
  SelfShowingWindow self_showing(dialogs, look);
  self_showing.resize(200, 100);
  self_showing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&self_showing));
  EXPECT_TRUE(self_showing.isVisible());
  EXPECT_EQ(self_showing.shows, 1);
  EXPECT_EQ(self_showing.windowFlags(), kDialogFrame);
  // The native window carries the frame flags as well as the widget.
  EXPECT_EQ(self_showing.windowHandle()->flags(), kDialogFrame);
  EXPECT_EQ(self_showing.maximumSize(), QSize(400, 200));
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(ShowWindowTest, CheckAndRadioSquaresScaleWithTheirTextAndNeverCompound) {
  ScriptedDialogs dialogs;
  SampleWindow sample;
  const QStyle* app_style = QApplication::style();
  const struct {
    QWidget* control;
    QStyle::PixelMetric width, height;
  } controls[] = {
      {sample.check, QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight},
      {sample.radio, QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ExclusiveIndicatorHeight},
  };
  WindowLook look;
  // Repeating 2.0 and coming back to 1.0 catches a size that compounds across shows instead of
  // following the current factor.
  for (const double factor : {1.0, 2.0, 2.0, 1.25, 1.0}) {
    SCOPED_TRACE(factor);
    look.scale_factor = factor;
    ShowWindow(sample.window, look, dialogs);
    for (const auto& c : controls) {
      SCOPED_TRACE(c.control->objectName().toStdString());
      for (const QStyle::PixelMetric metric : {c.width, c.height}) {
        // The application style's metric is the unscaled design size; the control's own style must
        // report it times the factor, rounded, so 13 at 1.25 gives 16.
        const int design = app_style->pixelMetric(metric, nullptr, c.control);
        EXPECT_EQ(c.control->style()->pixelMetric(metric, nullptr, c.control),
                  static_cast<int>(std::lround(design * factor)));
      }
    }
    sample.window.hide();
  }
}

TEST(LookOfTest, TakesTheDatabasesFontsTheChosenSchemeAndTheScaleFactor) {
  store::RecordingWorkspace workspace{u"/nowhere"_s, false};
  store::DatabaseSettings& database = workspace.settings().database;
  database.label_font = {u"Times New Roman"_s, true, true};
  database.edit_font = {u"Courier New"_s, true, false};
  database.button_font = {u"Liberation Sans"_s, false, true};
  // Scheme g holds (g + 1) * 100 + c, so each scheme can be told from the others.
  for (int g = 0; g < store::kWindowGroupCount; ++g) {
    for (int c = 0; c < store::kColorCount; ++c) database.window_colors[g][c] = (g + 1) * 100 + c;
  }
  workspace.set_scale_factor(1.6);

  struct Case {
    std::optional<int> group;
    bool raise_10;
  };
  // Without a group the look carries no colours; with one it carries that group's scheme; raise_10
  // is passed through either way.
  const Case cases[] = {
      {std::nullopt, false}, {kMainColors, false},  {kEditColors, true},
      {kSearchColors, true}, {kReportColors, true}, {kConfigureColors, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group ? *c.group : -1);
    const WindowLook look = LookOf(workspace, c.group, c.raise_10);
    EXPECT_EQ(look.label, database.label_font);
    EXPECT_EQ(look.edit, database.edit_font);
    EXPECT_EQ(look.button, database.button_font);
    EXPECT_EQ(look.scale_factor, 1.6);
    EXPECT_EQ(look.raise_10, c.raise_10);
    ASSERT_EQ(look.colors.has_value(), c.group.has_value());
    if (c.group) {
      EXPECT_EQ(*look.colors, database.window_colors[*c.group]);
    }
  }
  // A group equal to the group count lies past the last scheme and throws std::out_of_range.
  EXPECT_THROW(LookOf(workspace, store::kWindowGroupCount, false), std::out_of_range);
}

}  // namespace
}  // namespace ui
