// Start-up of the reports: the older report file KORVA.URP converted into the report
// definitions file, which may already hold records (the second part of the input).
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "quiet_dialogs.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [legacy, current] = fuzz::SplitTwo(data, size);
  fuzz::WriteFile(fuzz::ScratchFile("KORVA.URP"), legacy);
  if (!current.empty()) fuzz::WriteFile(fuzz::ScratchFile("VOVIVUZ.URP"), current);
  bench::QuietDialogs dialogs;
  reports::ReportFile file(QString::fromStdString(fuzz::ScratchDir()), dialogs);
  file.MakeReady();
  const QStringList names = file.ListReports();
  for (int i = 0; i < names.size(); ++i) (void)file.LoadReport(i);
  fuzz::ClearScratch();
  return 0;
}
