/*
 * Supplies the default stager, which stages each copy on the calling thread without progress and
 * ignores `large`.
 */
#include "backup/BackupKinds.h"

namespace backup {

Stager DirectStager(CopyIo& io) {
  return [&io](const QString& source, const QString& destination, bool, StagedCopy* staged) {
    return StagedCopy::Stage(source, destination, io, {}, staged);
  };
}

}  // namespace backup
