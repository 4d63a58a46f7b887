// Search and replace: one field of every record whose value equals a search value gets a
// replacement, over the whole table. The table is held for exclusive use and walked in record
// order with the sort tag out of the way (a changed value cannot move its record), each change
// posted at once, and the sort tag made anew afterwards.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "dbase/Table.h"
#include "store/Dialogs.h"
#include "store/DisplayFormats.h"
#include "store/Workspace.h"

namespace find {

inline const QString kReplaceInUseMessage = QStringLiteral(
    "Search and Replace requires exclusive use of the DBase File.  Make sure that "
    "the DBase File is not in use by another program  or that no other users are "
    "running the software or that no other copies of the software are in use.");
inline const QString kReplaceFailedMessage =
    QStringLiteral("Error in running search and replace.  Search and replace will be aborted.");

// What is looked for and what it becomes, read for the field's type.
struct ReplaceValues {
  int field = 0;  // 1..20
  char type = 'C';
  std::string search_text;  // C: Windows-1252, letters a-z upper-cased
  double search_number = 0;
  int32_t search_date = 0;       // Julian day
  std::string replacement_text;  // C: Windows-1252
  double replacement_number = 0;
  int32_t replacement_date = 0;
};

// Why the typed values cannot be used: the message (caption "Error") and which box to fix.
struct ValueError {
  QString message;
  bool in_replacement = false;
};

// The two texts as typed (blanks at either end do not count) read for `field`: text as it
// is, numbers in plain decimal notation, dates in `dates`' format (an untouched date mask is
// no date). A replacement text that the table cannot store is refused too.
std::variant<ReplaceValues, ValueError> ReadReplaceValues(int field, const QString& search,
                                                          const QString& replacement,
                                                          const QString& field_title,
                                                          const store::DateDisplay& dates);

struct ReplaceCounts {
  uint32_t processed = 0;
  uint32_t found = 0;
  uint32_t changed = 0;
  bool operator==(const ReplaceCounts&) const = default;
};

// Asked before each change when the user wants to confirm; `country` names the record.
using ConfirmChange = std::function<bool(const QString& country)>;
// Told the counters after each record.
using ShowCounts = std::function<void(const ReplaceCounts&)>;

// The walk itself, on an open table in its current order: every record whose field equals the
// search value (text without regard to the case of a-z, the whole value) is changed, unless
// `confirm` (when given) says no.
ReplaceCounts ReplaceMatches(dbase::Table& table, const ReplaceValues& values,
                             const ConfirmChange& confirm, const ShowCounts& show);

enum class ReplaceOutcome { kDone, kInUse, kFailed };

// The whole run on `workspace`'s table: exclusive use, the sort tag out of the way, a running
// search ended for the walk and put back after it, the sort tag made anew, the table shared and
// shown again. kInUse and kFailed have told the user and changed nothing.
ReplaceOutcome SearchAndReplace(store::Workspace& workspace, store::Dialogs& dialogs,
                                const ReplaceValues& values, const ConfirmChange& confirm,
                                const ShowCounts& show, ReplaceCounts* counts);

}  // namespace find
