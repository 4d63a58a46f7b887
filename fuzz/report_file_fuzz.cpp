// The report definitions file as the report window reads it: listed, each record loaded, and
// a loaded definition packed again.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "FuzzSupport.h"
#include "quiet_dialogs.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(fuzz::ScratchFile("VOVIVUZ.URP"), bytes);
  bench::QuietDialogs dialogs;
  reports::ReportFile file(QString::fromStdString(fuzz::ScratchDir()), dialogs);
  const QStringList names = file.ListReports();
  if (static_cast<size_t>(names.size()) != size / reports::kReportRecordSize) std::abort();
  for (int i = 0; i <= names.size(); ++i) {
    if (file.LoadReport(i) != reports::ReportFile::LoadResult::kLoaded) continue;
    // Packing what was read and reading it again changes nothing more.
    const std::optional<QByteArray> once = reports::EncodeReport(file.working());
    if (!once) continue;
    if (once->size() != reports::kReportRecordSize) std::abort();
    const std::optional<QByteArray> twice = reports::EncodeReport(reports::DecodeReport(*once));
    if (!twice || *twice != *once) std::abort();
  }
  fuzz::ClearScratch();
  return 0;
}
