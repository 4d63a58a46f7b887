// Colours and fonts as the settings files keep them, turned into Qt's. Every window converts
// through here, so the stored form is read in one place.
#pragma once

#include <QColor>
#include <QFont>

#include "store/Settings.h"

namespace ui {

// A colour as the settings hold it: 0x00BBGGRR, red in the low byte.
QColor ColorFromSetting(int bbggrr);
// The inverse: 0x00BBGGRR of a Qt colour (its alpha is dropped).
int SettingFromColor(const QColor& color);

QFont FontFromSetting(const store::GridFont& font);

}  // namespace ui
