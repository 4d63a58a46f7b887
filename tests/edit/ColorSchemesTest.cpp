/*
 * Checks the colour-scheme rules of the edit module. It covers the named preset table and what
 * ApplyPreset writes for each preset, and how OpenColors and StoreColors map a ColorTarget onto
 * the per-window-group schemes. It also checks that Settings::ReadDatabase gives every group the
 * standard set when the settings file has no colour sections. Each test builds its own
 * WindowColors or Settings and shares only kStandard, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "edit/ColorSchemes.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"  // prints QStrings
#include "support/TempDir.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;

// Black text on light grey, white entry fields, combos and lists.
const store::ColorSet kStandard = {12632256, 0, 0,        16777215, 0,        16777215, 0,
                                   16777215, 0, 12632256, 0,        12632256, 0};

// The expected sets are written out literally, in the slot order listed below, so a preset that
// puts a colour in the wrong slot fails here.
TEST(ColorSchemesTest, EveryPresetSetsAllThirteenColours) {
  struct Case {
    QString name;
    store::ColorSet colors;
  };
  // Main Background, Major Title, Minor Title, Edit Background, Edit Text, Combo Background,
  // Combo Text, List Box Background, List Box Text, Radio Background, Radio Text,
  // Check Background, Check Text.
  const Case cases[] = {
      {u"Monochrome"_s,
       {16777215, 0, 0, 16777215, 0, 16777215, 0, 16777215, 0, 16777215, 0, 16777215, 0}},
      {u"Gray Mist"_s,
       {12632256, 0, 0, 16777215, 0, 16777215, 0, 16777215, 0, 12632256, 0, 12632256, 0}},
      {u"Midnight Black"_s,
       {0, 12632256, 16777215, 8355711, 0, 8355711, 0, 8355711, 0, 0, 16777215, 0, 16777215}},
      {u"Desert Sunset"_s, {8454143, 0, 0, 65535, 0, 65535, 0, 65535, 0, 8454143, 0, 8454143, 0}},
      {u"Easter Pastel"_s,
       {16744703, 16711680, 0, 8388736, 16776960, 8388736, 16776960, 8388736, 16776960, 16744703, 0,
        16744703, 0}},
      {u"Ocean Blue"_s,
       {16776960, 255, 0, 16777215, 8388608, 16777215, 8388608, 16777215, 8388608, 16776960, 0,
        16776960, 0}},
      {u"Fiery Red"_s,
       {255, 8388608, 0, 16777215, 255, 16777215, 255, 16777215, 255, 255, 0, 255, 0}},
      {u"Christmas Season"_s,
       {65280, 16777215, 255, 255, 16777215, 255, 16777215, 255, 16777215, 65280, 255, 65280, 255}},
      {u"Wine"_s,
       {4194432, 255, 16711935, 8388736, 255, 8388736, 255, 8388736, 255, 4194432, 16711935,
        4194432, 16711935}},
      {u"More Pastels"_s,
       {8453888, 16711935, 8388736, 16776960, 16711680, 16776960, 16711680, 16776960, 16711680,
        8453888, 8388736, 8453888, 8388736}},
      {u"Green Glow"_s, {0, 65280, 65280, 65280, 0, 65280, 0, 65280, 0, 0, 65280, 0, 65280}},
      {u"Camouflage"_s,
       {32896, 32768, 8355711, 8421376, 12632256, 8421376, 12632256, 8421376, 12632256, 32896,
        8355711, 32896, 8355711}},
  };
  // ASSERT, not EXPECT: if kColorPresetCount grew without a new case, cases[i] would read past the
  // array, so the test must stop here.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(kColorPresetCount));
  for (int i = 0; i < kColorPresetCount; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name.toStdString());
    // ApplyPreset is called by index, so entry i of kColorPresets must carry the i-th name.
    EXPECT_EQ(QString::fromUtf16(kColorPresets[i].name), c.name);
    // A colour the preset forgot would keep this marker.
    store::ColorSet colors;
    colors.fill(0x010203);
    // ApplyPreset writes into the caller's set in place; comparing the whole array catches any
    // slot still holding the marker.
    ApplyPreset(colors, i);
    EXPECT_EQ(colors, c.colors);
  }
}

TEST(ColorSchemesTest, EachTargetOpensFromAndStoresIntoItsSchemes) {
  WindowColors before;
  // Filling group g with 100 + g makes every scheme distinct (group 3 holds 103 in every slot), so
  // a read from or a write to the wrong group shows.
  for (int g = 0; g < store::kWindowGroupCount; ++g) before[g].fill(100 + g);
  store::ColorSet chosen;
  chosen.fill(7);

  struct Case {
    const char* name;
    ColorTarget target;
    int opened_from;
    std::vector<int> written;
    bool main;
  };
  // Only kMain and kAll report writing the main scheme, and kAll opens from scheme 0 and writes
  // all of 0 to 4.
  const Case cases[] = {
      {"main window", ColorTarget::kMain, 0, {0}, true},
      {"edit window", ColorTarget::kEdit, 1, {1}, false},
      {"search windows", ColorTarget::kSearch, 2, {2}, false},
      {"report windows", ColorTarget::kReport, 3, {3}, false},
      {"configuration windows", ColorTarget::kConfigure, 4, {4}, false},
      {"all windows start from the main scheme", ColorTarget::kAll, 0, {0, 1, 2, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenColors(c.target, before), before[c.opened_from]);
    // Each case starts from a fresh copy, so one case's writes never leak into the next.
    WindowColors schemes = before;
    StoreColors(c.target, chosen, schemes);
    WindowColors expected = before;
    for (int g : c.written) expected[g] = chosen;
    EXPECT_EQ(schemes, expected);
    EXPECT_EQ(WritesMainScheme(c.target), c.main);
  }
}

TEST(ColorSchemesTest, SettingsWithoutColourSectionsGiveTheStandardSchemeToAllFive) {
  testing_support::TempDir dir;
  const QString path = testing_support::InTemp(dir, "COINS.INI");
  // The file has two unrelated sections and no colour section, so the sort check below proves the
  // file was parsed.
  testing_support::WriteBytes(path, "[Sort Order]\nPrimary Sort=3\n[Grid Options]\nCell Color=5\n");
  store::Settings settings;
  // Colours of the database open before must not carry over.
  for (store::ColorSet& scheme : settings.database.window_colors) scheme.fill(1);

  // Only COINS.INI is written into the temporary folder, so the second path names a file that does
  // not exist there.
  settings.ReadDatabase(path, testing_support::InTemp(dir, "VOVIVUZ.INI"));

  ASSERT_EQ(settings.database.sort[0], 3) << "the file was read";
  for (int g = 0; g < store::kWindowGroupCount; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(settings.database.window_colors[g], kStandard);
  }
}

}  // namespace
}  // namespace edit
