// A pick list file as an older version or a text editor left it: read, written back, read
// again.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "edit/PickLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = QString::fromStdString(fuzz::ScratchFile("MASTER.001"));
  fuzz::WriteFile(path.toStdString(), std::string_view(reinterpret_cast<const char*>(data), size));
  const QStringList items = edit::ReadPickList(path);
  for (const QString& item : items) {
    if (item.size() > edit::kListLineLimit || item.trimmed().isEmpty()) std::abort();
  }
  const QString copy = QString::fromStdString(fuzz::ScratchFile("COPY.001"));
  if (edit::WritePickList(copy, items) && edit::ReadPickList(copy) != items) std::abort();
  fuzz::ClearScratch();
  return 0;
}
