// Showing a secondary window at the chosen screen size.
#pragma once

#include <QWidget>

#include "store/Dialogs.h"

namespace ui {

// A design size in pixels at the chosen screen size: times the scale factor, truncated.
inline int ScaledPixels(int pixels, double factor) { return static_cast<int>(pixels * factor); }

// The most controls whose design dimensions a window keeps.
inline constexpr int kMaxDesignControls = 101;

// Records the window's client size and, for each of its named controls (up to
// kMaxDesignControls; more are reported and left unrecorded), position, size and font size.
// Windows that live for the whole run call it once when made, before anything scales them.
// Does nothing when the window was recorded before.
void RecordDesign(QWidget& window, store::Dialogs& dialogs);

// Puts back the recorded design (recording it first when that never happened), scales the
// window's size and its controls' positions, sizes and fonts by `factor`, holds the window at
// that size, centres it on its screen and shows it. Showing again therefore never scales twice.
void ShowScaled(QWidget& window, double factor, store::Dialogs& dialogs);

}  // namespace ui
