// The collection table on disk: creating one, recognising one, surviving a lost .MDX, the
// in-use check, and the one index tag the program keeps (NewIndex, the sort order).
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "dbase/DatabaseError.h"
#include "dbase/Table.h"
#include "store/Dialogs.h"

namespace store {

// The only tag the program ever makes; its key is the sort expression.
inline constexpr std::string_view kSortTagName = "NewIndex";

// The engine's message, for showing to the user.
QString ErrorText(const dbase::DatabaseError& error);

// Whether the open `table` has a tag named `name` (without regard to case).
bool HasTag(const dbase::Table& table, std::string_view name);

// True when another open (another program, another copy, or another table object of ours)
// holds the table at `path`, so that an exclusive open fails. Only engine errors count as
// "in use"; a file that does not exist or is no table therefore counts too.
bool DBaseInUse(const QString& path);

// Creates an empty collection table at `path`, replacing a file of that name (and its .MDX),
// without any index. Refuses, with a message, a file that is in use. True when the file exists
// afterwards. Throws dbase::DatabaseError when the engine cannot write it.
bool MakeNewDB(Dialogs& dialogs, const QString& path);

// True when `path` is a collection table: exactly the twenty fields of the field table, in
// its order, names compared without regard to case (types and widths are not looked at).
// Otherwise the user has been told why. Clears the .DBF's index flag first when its .MDX is
// missing, so a table whose index was lost still opens.
bool CheckDBaseFormat(Dialogs& dialogs, const QString& path);

// Sets the "has a production index" byte of the .DBF header to 0. Does nothing when the file
// cannot be opened or does not start like a dBase table.
void RemoveMDXByte(const QString& path);

// Makes the tag NewIndex of the closed table at `path` match `expression`: deletes the old one
// when there is an index file, adds it anew (creating the .MDX when there is none), and
// returns the index to open the table in: kSortTagName, or empty for natural order when
// `expression` is empty (the file is then left alone). Needs exclusive use; throws
// dbase::DatabaseError.
std::string ApplySortOrder(const QString& path, const std::string& expression);

}  // namespace store
