#include "app/SpeedIcons.h"

#include <QString>

namespace app {

using namespace Qt::Literals::StringLiterals;

QIcon BundledIcon(const char* bundled) {
  const QString stem = u":/icons/"_s + QString::fromLatin1(bundled);
  QIcon icon;
  // The drawing itself, for Qt builds that read SVG; the rendering beside it for those that
  // do not (the SVG is then skipped).
  icon.addFile(stem + u".svg"_s);
  icon.addFile(stem + u".png"_s);
  return icon;
}

QIcon LoadIcon(const IconName& name) {
  return QIcon::fromTheme(QString::fromLatin1(name.theme), BundledIcon(name.bundled));
}

}  // namespace app
