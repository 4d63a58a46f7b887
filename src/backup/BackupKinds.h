// What backup and restore share: the four kinds of file a run copies, the name of the report
// definitions file, and the way a run has its files copied.
#pragma once

#include <QString>
#include <functional>

#include "backup/FileCopy.h"

namespace backup {

// In the order of the windows' radio buttons.
enum class FileKind { kTable, kLists, kSettings, kReports };

// The report definitions file in the data folder.
inline constexpr char16_t kReportDefinitionsName[] = u"VOVIVUZ.URP";

// Extensions of the Country, Topic and Condition lists of a database.
inline constexpr const char16_t* kListExtensions[] = {u".001", u".002", u".003"};

// Stages one copy for a run. `large` is set for a table: the window then copies in the
// background and shows the progress. A run that gets no stager copies directly with its
// CopyIo.
using Stager = std::function<CopyResult(const QString& source, const QString& destination,
                                        bool large, StagedCopy* staged)>;

// A stager that copies on the calling thread through `io`, without progress.
Stager DirectStager(CopyIo& io);

}  // namespace backup
