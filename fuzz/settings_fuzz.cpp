// Settings files as a user may have edited them: the global file and a database's own file
// read into the settings, and a value written into the file read back.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "store/ProfileFile.h"
#include "store/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [global_bytes, database_bytes] = fuzz::SplitTwo(data, size);
  const QString global_path = QString::fromStdString(fuzz::ScratchFile("QUILLBUR.INI"));
  const QString database_path = QString::fromStdString(fuzz::ScratchFile("MASTER.INI"));
  fuzz::WriteFile(global_path.toStdString(), global_bytes);
  fuzz::WriteFile(database_path.toStdString(), database_bytes);

  store::ProfileFile global(global_path);
  store::Settings settings;
  settings.ReadGlobal(global, QStringLiteral("/start"));
  settings.ReadDatabase(database_path, global_path);

  // A write keeps the file readable and the value written is the value read.
  const QString value = QStringLiteral("Fuzzed value");
  if (global.WriteString(u"Misc", u"FuzzKey", value)) {
    global.Reload();
    if (global.ReadString(u"Misc", u"FuzzKey", QString(), store::ProfileFile::kTitleLimit) != value) {
      std::abort();
    }
    store::Settings again;
    again.ReadGlobal(global, QStringLiteral("/start"));
  }
  fuzz::ClearScratch();
  return 0;
}
