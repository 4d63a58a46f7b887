/*
 * Tests TColorConfig, the colour window. It opens on the scheme its ColorTarget picks, shows a
 * working copy of that scheme in preview widgets, and writes the copy back into the caller's
 * WindowColors only on Ok. Presets from the ColorSets drop-down, and per-colour buttons whose
 * colour dialogs are scripted, change only the working copy. ExpectPreviewsShow checks each
 * preview's palette, and a grab of the window checks the painted pixels. The last tests run
 * Execute with OnNextModal, which acts while the window is modal, to check its size, position and
 * fonts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <vector>

#include "edit/TColorConfig.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// Preset colour sets, compared as whole arrays with one value per ColorIndex.
const store::ColorSet kStandard = {12632256, 0, 0,        16777215, 0,        16777215, 0,
                                   16777215, 0, 12632256, 0,        12632256, 0};
const store::ColorSet kMidnightBlack = {0,       12632256, 16777215, 8355711,  0, 8355711, 0,
                                        8355711, 0,        0,        16777215, 0, 16777215};

// Records the colour each colour dialog was preset to.
class ColorDialogs : public ScriptedDialogs {
 public:
  // Records the preset, then lets the base class answer from its queue, so a test can check both
  // what each dialog started from and what it returned.
  std::optional<int> ChooseColor(int bbggrr) override {
    presets.push_back(bbggrr);
    return ScriptedDialogs::ChooseColor(bbggrr);
  }
  std::vector<int> presets;
};

// Five schemes told apart: colour c of scheme g is (g + 1) * 1000 + c.
WindowColors Distinct() {
  WindowColors schemes;
  for (int g = 0; g < store::kWindowGroupCount; ++g) {
    // Every value differs, so a colour taken from the wrong scheme or the wrong index fails a
    // comparison.
    for (int c = 0; c < store::kColorCount; ++c) schemes[g][c] = (g + 1) * 1000 + c;
  }
  return schemes;
}

// The look the main window gives this window: the fonts and the 10-pixel raise, no scheme.
ui::WindowLook Look(double scale_factor = 1.0) {
  ui::WindowLook look;
  look.scale_factor = scale_factor;
  look.raise_10 = true;
  return look;
}

// Picks `text` in a drop-down list with the arrow keys, as a user would, so the list reports
// the entry as chosen.
void Choose(QComboBox* combo, const QString& text) {
  const int entry = combo->findText(text);
  ASSERT_GE(entry, 0) << text.toStdString();
  // Starts one entry away from the target: the entry above it, or the second entry when the target
  // is the first. The key press then moves onto the target, so the combo reports a user's choice.
  combo->setCurrentIndex(entry > 0 ? entry - 1 : 1);
  QTest::keyClick(combo, entry > 0 ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(combo->currentIndex(), entry);
}

// Every preview colour of the window, and where it shows.
void ExpectPreviewsShow(TColorConfig& window, const store::ColorSet& colors) {
  struct Preview {
    const char* name;          // objectName; the window's own for its background
    QPalette::ColorRole role;  // NoRole: the role the widget fills its background from
    ColorIndex index;
  };
  const Preview previews[] = {
      {"TColorConfig", QPalette::NoRole, kMainBackground},
      {"WindowHeading", QPalette::WindowText, kMajorTitle},
      {"EditBoxHeading", QPalette::WindowText, kMajorTitle},
      {"ComboBoxHeading", QPalette::WindowText, kMajorTitle},
      {"RadioButtonHeading", QPalette::WindowText, kMajorTitle},
      {"CheckBoxHeading", QPalette::WindowText, kMajorTitle},
      {"ListBoxHeading", QPalette::WindowText, kMajorTitle},
      {"PresetsHeading", QPalette::WindowText, kMinorTitle},
      {"SampleEdit", QPalette::Base, kEditBackground},
      {"SampleEdit", QPalette::Text, kEditText},
      {"SampleCombo", QPalette::Button, kComboBackground},
      {"SampleCombo", QPalette::ButtonText, kComboText},
      {"ColorSets", QPalette::Button, kComboBackground},
      {"ColorSets", QPalette::ButtonText, kComboText},
      {"SampleRadio", QPalette::NoRole, kRadioBackground},
      {"SampleRadio", QPalette::WindowText, kRadioText},
      {"SampleCheck", QPalette::NoRole, kCheckBackground},
      {"SampleCheck", QPalette::WindowText, kCheckText},
      {"SampleList", QPalette::Base, kListBoxBackground},
      {"SampleList", QPalette::Text, kListBoxText},
  };
  for (const Preview& p : previews) {
    SCOPED_TRACE(testing::Message() << p.name << " role " << p.role);
    const QString name = QString::fromLatin1(p.name);
    // The window's own background is read from the window itself, since findChild searches only
    // its children.
    QWidget* widget = name == window.objectName() ? &window : window.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr);
    // A NoRole entry reads whichever role the widget fills its background from, which differs from
    // one widget type to another.
    const QPalette::ColorRole role = p.role == QPalette::NoRole ? widget->backgroundRole() : p.role;
    // The palette colour is converted back to the stored integer form before it is compared.
    EXPECT_EQ(ui::SettingFromColor(widget->palette().color(role)), colors[p.index]);
  }
}

TEST(TColorConfigTest, OpensOnTheChosenSchemeAndShowsIt) {
  struct Case {
    const char* name;
    ColorTarget target;
    int scheme;
  };
  // Search windows open on scheme 2, while All opens on the main scheme, 0.
  const Case cases[] = {
      {"search windows", ColorTarget::kSearch, 2},
      {"all windows start from the main scheme", ColorTarget::kAll, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    WindowColors schemes = Distinct();
    TColorConfig window(c.target, schemes, dialogs, Look());
    EXPECT_EQ(window.windowTitle(), u"Color Configuration"_s);
    EXPECT_TRUE(window.isModal());
    EXPECT_EQ(window.colors(), schemes[c.scheme]);
    ExpectPreviewsShow(window, schemes[c.scheme]);
  }
}

TEST(TColorConfigTest, OffersAnEmptyEntryThenTheTwelveCombinations) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  TColorConfig window(ColorTarget::kMain, schemes, dialogs, Look());
  QStringList entries;
  // The empty first entry lets the window open with no preset chosen.
  for (int i = 0; i < window.ColorSets->count(); ++i) entries << window.ColorSets->itemText(i);
  EXPECT_EQ(entries, (QStringList{QString(), u"Monochrome"_s, u"Gray Mist"_s, u"Midnight Black"_s,
                                  u"Desert Sunset"_s, u"Easter Pastel"_s, u"Ocean Blue"_s,
                                  u"Fiery Red"_s, u"Christmas Season"_s, u"Wine"_s,
                                  u"More Pastels"_s, u"Green Glow"_s, u"Camouflage"_s}));
  EXPECT_FALSE(window.ColorSets->isEditable());
  EXPECT_EQ(window.ColorSets->currentIndex(), 0);

  // Once a combination is chosen, going back to the empty entry keeps it.
  Choose(window.ColorSets, u"Wine"_s);
  const store::ColorSet wine = window.colors();
  EXPECT_EQ(wine[kMainBackground], 4194432);
  Choose(window.ColorSets, QString());
  EXPECT_EQ(window.colors(), wine);
}

TEST(TColorConfigTest, AllWindowsWithMidnightBlackAndOkSetsEveryScheme) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  TColorConfig window(ColorTarget::kAll, schemes, dialogs, Look());

  Choose(window.ColorSets, u"Midnight Black"_s);
  ExpectPreviewsShow(window, kMidnightBlack);
  // Choosing a preset changes only the working copy; schemes stays untouched until Ok.
  EXPECT_EQ(schemes, Distinct()) << "nothing is written before Ok";
  window.Ok->click();

  EXPECT_EQ(window.result(), QDialog::Accepted);
  // All includes the main scheme, so main_changed reports it.
  EXPECT_TRUE(window.main_changed());
  for (int g = 0; g < store::kWindowGroupCount; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(schemes[g], kMidnightBlack);
  }
}

TEST(TColorConfigTest, CombinationThenCancelLeavesEverySchemeAsItWas) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  TColorConfig window(ColorTarget::kAll, schemes, dialogs, Look());

  Choose(window.ColorSets, u"Camouflage"_s);
  EXPECT_EQ(window.colors(),
            (store::ColorSet{32896, 32768, 8355711, 8421376, 12632256, 8421376, 12632256, 8421376,
                             12632256, 32896, 8355711, 32896, 8355711}));
  window.Cancel->click();

  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_FALSE(window.main_changed());
  // Cancel writes nothing back, even after a preset was chosen.
  EXPECT_EQ(schemes, Distinct());
}

TEST(TColorConfigTest, EachColourButtonChangesJustItsColour) {
  struct Case {
    const char* button;
    QString caption;
    ColorIndex index;
  };
  const Case cases[] = {
      {"MainBack", u"Background"_s, kMainBackground},
      {"MajorTitles", u"Major Titles"_s, kMajorTitle},
      {"MinorTitles", u"Minor Titles"_s, kMinorTitle},
      {"EditBoxText", u"Text"_s, kEditText},
      {"EditBoxBack", u"Background"_s, kEditBackground},
      {"ComboText", u"Text"_s, kComboText},
      {"ComboBack", u"Background"_s, kComboBackground},
      {"RadioText", u"Text"_s, kRadioText},
      {"RadioBack", u"Background"_s, kRadioBackground},
      {"CheckText", u"Text"_s, kCheckText},
      {"CheckBack", u"Background"_s, kCheckBackground},
      {"ListText", u"Text"_s, kListBoxText},
      {"ListBack", u"Background"_s, kListBoxBackground},
  };
  // This colour appears in no Distinct scheme, so the change it makes is unmistakable.
  const int chosen = 0x123456;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new dialog and window for each button, so presets holds only this click.
    ColorDialogs dialogs;
    WindowColors schemes = Distinct();
    // The edit target works on scheme 1, which is why presets and expected are taken from it.
    TColorConfig window(ColorTarget::kEdit, schemes, dialogs, Look());
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), c.caption);

    dialogs.QueueColor(chosen);
    button->click();
    EXPECT_EQ(dialogs.presets, std::vector<int>{Distinct()[1][c.index]})
        << "the dialog starts from the working colour";
    store::ColorSet expected = Distinct()[1];
    expected[c.index] = chosen;
    EXPECT_EQ(window.colors(), expected);
    ExpectPreviewsShow(window, expected);

    window.Ok->click();
    WindowColors expected_schemes = Distinct();
    // Only scheme 1 is written back, and main_changed stays false because the main scheme is not
    // the target.
    expected_schemes[1] = expected;
    EXPECT_EQ(schemes, expected_schemes);
    EXPECT_FALSE(window.main_changed());
    dialogs.ExpectAllUsed();
  }
}

TEST(TColorConfigTest, CancelledColourDialogChangesNothing) {
  ColorDialogs dialogs;
  WindowColors schemes = Distinct();
  TColorConfig window(ColorTarget::kMain, schemes, dialogs, Look());

  // nullopt answers the colour dialog as cancelled, so the working colour stays as it was.
  dialogs.QueueColor(std::nullopt);
  window.EditBoxBack->click();
  EXPECT_EQ(dialogs.presets, std::vector<int>{Distinct()[0][kEditBackground]});
  EXPECT_EQ(window.colors(), Distinct()[0]);
  ExpectPreviewsShow(window, Distinct()[0]);

  window.Ok->click();
  EXPECT_EQ(schemes, Distinct());
  EXPECT_TRUE(window.main_changed()) << "Ok on the main scheme always repaints the main window";
}

// The palettes above must also reach the screen: the default style paints these backgrounds
// only from the roles the window sets.
TEST(TColorConfigTest, SamplesPaintTheirBackgrounds) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  store::ColorSet& edit = schemes[1];
  // Each background gets its own colour, so a spot painted from the wrong role is caught.
  edit[kMainBackground] = Rgb(10, 20, 30);
  edit[kEditBackground] = Rgb(200, 0, 0);
  edit[kRadioBackground] = Rgb(0, 0, 200);
  edit[kCheckBackground] = Rgb(200, 200, 0);
  edit[kListBoxBackground] = Rgb(0, 200, 200);
  TColorConfig window(ColorTarget::kEdit, schemes, dialogs, Look());
  // grab renders the window into an image, so pixels can be read without showing it on screen.
  const QImage image = window.grab().toImage();

  struct Spot {
    const char* name;
    QWidget* widget;
    QPoint point;  // inside the widget, clear of text, indicators and frames
    int color;
  };
  QWidget* list = window.SampleList;
  const Spot spots[] = {
      {"window", &window, QPoint(3, 3), edit[kMainBackground]},
      {"entry field", window.SampleEdit,
       QPoint(window.SampleEdit->width() - 6, window.SampleEdit->height() / 2),
       edit[kEditBackground]},
      {"radio button", window.SampleRadio, QPoint(window.SampleRadio->width() - 2, 1),
       edit[kRadioBackground]},
      {"check box", window.SampleCheck, QPoint(window.SampleCheck->width() - 2, 1),
       edit[kCheckBackground]},
      {"list", list, QPoint(list->width() - 8, list->height() - 8), edit[kListBoxBackground]},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    // Spots are given in the widget's coordinates and mapped into the window image.
    const QPoint at = s.widget->mapTo(&window, s.point);
    EXPECT_EQ(ui::SettingFromColor(image.pixelColor(at)), s.color);
  }
}

TEST(TColorConfigTest, ExecuteShowsTheWindowScaledAboveCentreAndReturnsAfterOk) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  // The report target works on scheme 3, here at a scale factor of 1.25.
  TColorConfig window(ColorTarget::kReport, schemes, dialogs, Look(1.25));
  QSize size;
  QRect list;
  QPoint position;
  // The callback runs once Execute has shown the window modally. It records the geometry, then
  // clicks Ok so that Execute returns.
  testing_support::OnNextModal([&](QWidget* modal) {
    size = modal->size();
    list = window.SampleList->geometry();
    position = modal->pos();
    window.Ok->click();
  });

  EXPECT_EQ(window.Execute(), QDialog::Accepted);
  EXPECT_EQ(size, QSize(593, 518));
  // 593 by 518 is the window at scale 1.25. The sample list inside its group scales by the same
  // factor.
  EXPECT_EQ(list, QRect(135, 43, 130, 83)) << "controls inside a group scale too";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The window is centred in the available screen area and then raised 10 pixels, as raise_10
  // asks. Halves use integer division, so 593 / 2 is 296.
  EXPECT_EQ(position, area.center() - QPoint(593 / 2, 518 / 2 + 10));
  EXPECT_EQ(schemes[3], Distinct()[3]) << "nothing was chosen";
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(TColorConfigTest, ExecuteShowsTheFontsOverTheWorkingColours) {
  ScriptedDialogs dialogs;
  WindowColors schemes = Distinct();
  ui::WindowLook look = Look();
  look.label = {u"Times New Roman"_s, false, true};
  look.edit = {u"Courier New"_s, true, false};
  look.colors = Distinct()[0];  // would cover the previews if the window took it
  TColorConfig window(ColorTarget::kEdit, schemes, dialogs, look);
  testing_support::OnNextModal([&](QWidget*) {
    EXPECT_EQ(window.PresetsHeading->font().family(), u"Times New Roman"_s);
    // The label font, set to italic, reaches the group headings as well as PresetsHeading.
    EXPECT_TRUE(window.GroupHeadings[0]->font().italic());
    EXPECT_EQ(window.SampleEdit->font().family(), u"Courier New"_s);
    EXPECT_TRUE(window.SampleEdit->font().bold());
    // The previews still show the edit scheme 1 and not look.colors, so the window takes only the
    // fonts from the look.
    ExpectPreviewsShow(window, Distinct()[1]);
    window.Cancel->click();
  });
  EXPECT_EQ(window.Execute(), QDialog::Rejected);
}

}  // namespace
}  // namespace edit
