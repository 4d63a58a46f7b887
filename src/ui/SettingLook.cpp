/*
 * Converts colours between the settings' 0x00BBGGRR integers and QColor, and turns a
 * store::GridFont into a QFont.
 */
#include "ui/SettingLook.h"

namespace ui {

QColor ColorFromSetting(int bbggrr) {
  const auto value = static_cast<unsigned>(bbggrr);
  // For example, 0x0000FF00 gives red 0, green 255 and blue 0.
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

int SettingFromColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QFont FontFromSetting(const store::GridFont& font) {
  QFont result(font.name);
  // A size of zero or less keeps QFont's default point size.
  if (font.size > 0) result.setPointSize(font.size);
  result.setBold(font.bold);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeout);
  return result;
}

}  // namespace ui
