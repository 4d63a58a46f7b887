#include "app/Resources.h"

#include <QDir>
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

QIcon ProgramIcon() {
  // Rendered pictures, so the icon shows without Qt's SVG plugin.
  QIcon icon;
  const QDir folder(QStringLiteral(":/program-icon"));
  for (const QString& size : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    icon.addFile(folder.filePath(size + QStringLiteral("/quillbury.png")));
  }
  return icon;
}

}  // namespace app
