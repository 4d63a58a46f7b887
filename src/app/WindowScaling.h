// Showing a secondary window at the chosen screen size.
#pragma once

#include <QWidget>

namespace app {

// Scales the window's size and its children's positions, sizes and fonts by `factor` and
// centres it on its screen, then shows it. The design dimensions are recorded the first time
// and put back before every scaling, so a window shown again is not scaled twice.
void ShowScaled(QWidget& window, double factor);

}  // namespace app
