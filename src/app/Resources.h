// The files built into the program (help pages, icons). Linked from a static library, they
// must be registered by hand before the first use.
#pragma once

namespace app {

// Safe to call more than once.
void InitResources();

}  // namespace app
