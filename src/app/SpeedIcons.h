// Icons of the speed buttons and the navigator: the desktop's icon theme where it has the
// icon, else the program's own drawing, so that no button is ever blank.
#pragma once

#include <QIcon>

namespace app {

struct IconName {
  const char* theme;    // freedesktop icon name
  const char* bundled;  // file name under :/icons, without extension
};

QIcon LoadIcon(const IconName& name);

// The program's own drawing only (for tests and for themes that lack an icon).
QIcon BundledIcon(const char* bundled);

}  // namespace app
