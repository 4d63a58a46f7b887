#include "app/Resources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE declares the registration function in the scope it is used in, which must
// be the global one, where rcc defines it.
static void RegisterBuiltInFiles() { Q_INIT_RESOURCE(quillbury); }

namespace app {

void InitResources() {
  static std::once_flag once;
  std::call_once(once, RegisterBuiltInFiles);
}

}  // namespace app
