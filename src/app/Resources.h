// The files built into the program (help pages, icons). Linked from a static library, they
// must be registered by hand before the first use.
#pragma once

#include <QIcon>

namespace app {

// Safe to call more than once.
void InitResources();

// The program's own icon, the coin of its menu entry, in every size the build renders (16 to
// 256 pixels): the icon of its windows.
QIcon ProgramIcon();

}  // namespace app
