/*
 * Puts a new sort order in force under exclusive use of the table. After the in-use test, the
 * levels, their expression and the rebuilt index name are set on the workspace and the settings
 * are saved. A DatabaseError in any of those steps puts all three earlier values back. The table
 * is reopened shared before either return, and the wait cursor ends before any message.
 */
#include "find/SortOrder.h"

#include "dbase/DatabaseError.h"
#include "store/CollectionTable.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

bool ChangeSortOrder(store::Workspace& workspace, store::Dialogs& dialogs,
                     const store::SortLevels& levels) {
  const QString path = workspace.current_database_path();
  const auto reopen_shared = [&workspace] {
    workspace.CloseTable();
    workspace.OpenTable(dbase::OpenAccess::kShared);
    workspace.SetViewerOptions();
  };

  store::WaitCursor wait(dialogs);
  workspace.CloseTable();
  if (store::DBaseInUse(path)) {
    reopen_shared();
    wait.End();
    dialogs.ShowMessage(u"Error"_s, kSortInUseMessage, store::MessageIcon::kError);
    return false;
  }

  const store::SortLevels old_levels = workspace.sort_levels();
  const std::string old_expression = workspace.sort_expression();
  const std::string old_index = workspace.index_name();
  bool failed = false;
  try {
    workspace.set_sort_levels(levels);
    workspace.set_sort_expression(store::SortExpression(levels));
    // ApplySortOrder works on the file path while the table is closed.
    workspace.set_index_name(store::ApplySortOrder(path, workspace.sort_expression()));
    workspace.SaveDatabaseSettings();
  } catch (const dbase::DatabaseError&) {
    failed = true;
    workspace.set_sort_levels(old_levels);
    workspace.set_sort_expression(old_expression);
    workspace.set_index_name(old_index);
  }
  reopen_shared();
  if (failed) {
    wait.End();
    dialogs.ShowMessage(u"Error"_s, kSortFailedMessage, store::MessageIcon::kError);
  }
  return !failed;
}

}  // namespace find
