/*
 * Checks that FontChoiceDialog lists only the sizes between its two bounds and clamps a stored
 * size to the nearer bound. It also checks that the chosen font returns the preset's name, colour
 * and styles unless a control changes them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>

#include "ui/FontChoiceDialog.h"

namespace ui {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(FontChoiceDialogTest, OffersOnlyTheSizesAllowedAndKeepsNameAndColour) {
  struct Case {
    const char* name;
    int preset_size;
    int shown_size;
  };
  // Sizes 4 and 20 fall outside 6 to 16 and show as 6 and 16.
  const Case cases[] = {{"a size within the range", 10, 10},
                        {"a size below the range shows the smallest", 4, 6},
                        {"a size above the range shows the largest", 20, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::GridFont preset;
    preset.name = u"Arial"_s;
    preset.size = c.preset_size;
    preset.color = 0x0000FF;
    preset.underline = true;
    FontChoiceDialog dialog(preset, 6, 16);
    // Sizes 6 through 16 inclusive make 11 entries.
    ASSERT_EQ(dialog.SizeBox->count(), 11);
    EXPECT_EQ(dialog.SizeBox->itemText(0), u"6"_s);
    EXPECT_EQ(dialog.SizeBox->itemText(10), u"16"_s);
    EXPECT_EQ(dialog.SizeBox->currentText(), QString::number(c.shown_size));
    EXPECT_TRUE(dialog.UnderlineCheck->isChecked());
    // Left alone, the face keeps the stored name, whatever font stands in for it.
    store::GridFont expected = preset;
    expected.size = c.shown_size;
    EXPECT_EQ(dialog.chosen(), expected);
  }
  store::GridFont preset;
  preset.color = 0x00FF00;
  FontChoiceDialog dialog(preset, 6, 16);
  // Index 2 of a list that starts at 6 is size 8.
  dialog.SizeBox->setCurrentIndex(2);
  dialog.BoldCheck->setChecked(true);
  dialog.StrikeOutCheck->setChecked(true);
  const store::GridFont chosen = dialog.chosen();
  EXPECT_EQ(chosen.size, 8);
  EXPECT_TRUE(chosen.bold);
  EXPECT_TRUE(chosen.strikeout);
  // The colour comes back unchanged from the preset.
  EXPECT_EQ(chosen.color, 0x00FF00);
}

}  // namespace
}  // namespace ui
