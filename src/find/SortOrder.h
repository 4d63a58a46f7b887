// Changing the sort order: the tag NewIndex made anew from up to four fields under exclusive
// use of the table, the levels stored with the database's settings, and the table shared again
// on every way out.
#pragma once

#include <QString>

#include "store/Dialogs.h"
#include "store/FieldTable.h"
#include "store/Workspace.h"

namespace find {

inline const QString kSortInUseMessage = QStringLiteral(
    "Creating a new sort order requires exclusive use of the DBase File.  Make sure "
    "that the DBase File is not in use by another program  or that no other users "
    "are running the software or that no other copies of the software are in use.");
inline const QString kSortFailedMessage =
    QStringLiteral("Error in implementing sort order.  New sort order not implemented.");

// Puts `levels` (field numbers, 0 for none) in force on `workspace`'s table: NewIndex rebuilt
// for them (or natural order when none is set), the database's settings written. False when
// the table is in use elsewhere or the engine failed (the user was told; the levels, the
// index and the settings are as they were). The table is open and shared afterwards, and the
// viewer shows it either way.
bool ChangeSortOrder(store::Workspace& workspace, store::Dialogs& dialogs,
                     const store::SortLevels& levels);

}  // namespace find
