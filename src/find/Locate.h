// Locate: the next record, in the viewer's order, whose field matches a typed value. The
// records are read through a handle of this search's own, so the table's cursor (and with it
// the viewer) moves only once, to the match.
#pragma once

#include <QString>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"

namespace find {

enum class MatchType { kExact, kStart, kAnywhere };

struct LocateRequest {
  QString field;  // dBase name
  QString value;
  MatchType match = MatchType::kStart;
  bool case_sensitive = false;
};

// Whether a field that reads `field_text` on screen matches the request's value: letters a-z
// in either case unless case-sensitive; an empty value matches only an empty field, and only
// exactly. A number field (`number` its value) matched exactly by a value that reads as a
// number compares as numbers.
bool Matches(const LocateRequest& request, const QString& field_text, const double* number);

enum class LocateOutcome { kFound, kNotFound, kNoSuchField };

// Looks for the request in `table`'s records in view, in its current order: from the first
// record, or from the one after the current one. Found: the match is the current record.
// Otherwise the current record stays. Throws dbase::DatabaseError when the file cannot be read.
LocateOutcome LocateRecord(dbase::Table& table, const LocateRequest& request, bool from_first,
                           const store::NumberDisplay& numbers);

}  // namespace find
