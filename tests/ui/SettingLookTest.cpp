/*
 * Checks that ColorFromSetting and SettingFromColor convert both ways, with red in the low byte,
 * green in the second and blue in the third.
 */
#include <gtest/gtest.h>

#include "ui/SettingLook.h"

namespace ui {
namespace {

TEST(SettingColorTest, ReadsRedFromTheLowByteAndWritesItBack) {
  struct Case {
    int setting;
    QColor color;
  };
  // For example 0x00123456 gives red 0x56, green 0x34 and blue 0x12, and converting that colour
  // returns the same number.
  const Case cases[] = {
      {0x000000FF, QColor(255, 0, 0)},     {0x0000FF00, QColor(0, 255, 0)},
      {0x00FF0000, QColor(0, 0, 255)},     {0x00123456, QColor(0x56, 0x34, 0x12)},
      {12632256, QColor(192, 192, 192)},   {8553090, QColor(130, 130, 130)},
      {0x00FFFFFF, QColor(255, 255, 255)}, {0, QColor(0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorFromSetting(c.setting), c.color) << std::hex << c.setting;
    EXPECT_EQ(SettingFromColor(c.color), c.setting) << std::hex << c.setting;
  }
}

}  // namespace
}  // namespace ui
