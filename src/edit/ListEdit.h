// The lists the list editor edits ("List Maintenance" menu): what each one opens with, and
// what the editor's OK does with the edited items.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "edit/PickLists.h"

namespace edit {

// Numbered as the menu lists them.
enum class ListKind { kCountry = 1, kTopic = 2, kCondition = 3, kMiscellaneous = 4 };

// The per-database list a kind edits; nothing for Miscellaneous.
std::optional<PickList> PickListOf(ListKind kind);

// "Country", "Topic", "Condition", "Miscellaneous".
QString ListTitle(ListKind kind);
// The longest value the editor takes: the width of the record field the list feeds.
int ListMaxLength(ListKind kind);

// The items the editor starts with: the open database's list, or MISC.LST as read.
QStringList ListEditItems(ListKind kind, const PickLists& lists, const QString& data_folder);

// The editor's OK: a database list is replaced by `items`, the Miscellaneous list written to
// MISC.LST; then, whichever list it was, the open database's three list files are written.
// The message for the first file that could not be saved, or nothing.
std::optional<QString> ApplyListEdit(ListKind kind, const QStringList& items, PickLists& lists,
                                     const QString& data_folder, const QString& database_base_path);

}  // namespace edit
