/*
 * Gives each list kind of the list editor its per-database pick list, title and longest value, and
 * loads and saves the items the editor works on. Country, Topic and Condition go through the open
 * database's PickLists; Miscellaneous has no PickList, so its items are read from and written to
 * MISC.LST in the data folder instead. ApplyListEdit saves all three database lists after every
 * edit, whichever list was edited.
 */
#include "edit/ListEdit.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

std::optional<PickList> PickListOf(ListKind kind) {
  switch (kind) {
    case ListKind::kCountry:
      return PickList::kCountry;
    case ListKind::kTopic:
      return PickList::kTopic;
    case ListKind::kCondition:
      return PickList::kCondition;
    case ListKind::kMiscellaneous:
      break;
  }
  // Miscellaneous breaks out of the switch to here, as would any value outside the enum.
  return std::nullopt;
}

QString ListTitle(ListKind kind) {
  switch (kind) {
    case ListKind::kCountry:
      return u"Country"_s;
    case ListKind::kTopic:
      return u"Topic"_s;
    case ListKind::kCondition:
      return u"Condition"_s;
    case ListKind::kMiscellaneous:
      break;
  }
  return u"Miscellaneous"_s;
}

int ListMaxLength(ListKind kind) {
  switch (kind) {
    case ListKind::kCountry:
    case ListKind::kTopic:
      return 20;
    case ListKind::kCondition:
      return 30;
    case ListKind::kMiscellaneous:
      break;
  }
  return 25;
}

QStringList ListEditItems(ListKind kind, const PickLists& lists, const QString& data_folder) {
  // A kind with a PickList reads from the loaded lists, so it shows unsaved changes too; only
  // Miscellaneous goes to the file.
  if (const std::optional<PickList> list = PickListOf(kind)) return lists.items(*list);
  return ReadPickList(MiscListPath(data_folder));
}

std::optional<QString> ApplyListEdit(ListKind kind, const QStringList& items, PickLists& lists,
                                     const QString& data_folder,
                                     const QString& database_base_path) {
  std::optional<QString> misc_not_saved;
  if (const std::optional<PickList> list = PickListOf(kind)) {
    lists.SetItems(*list, items);
  } else {
    QString message;
    // The message is filled only on failure, so misc_not_saved stays empty when MISC.LST was
    // written.
    if (!WritePickList(MiscListPath(data_folder), items, &message)) misc_not_saved = message;
  }
  // Runs for a Miscellaneous edit as well, so the database's three files are rewritten every time.
  std::optional<QString> not_saved = lists.SaveAllLists(database_base_path);
  // When both saves fail, the MISC.LST message wins and the database message is dropped.
  return misc_not_saved ? misc_not_saved : not_saved;
}

}  // namespace edit
