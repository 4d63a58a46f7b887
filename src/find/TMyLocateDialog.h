// Locate and Locate Next of the main window: keeps the field, the value, the kind of match
// and the case setting for the whole run, so the dialog opens with the last choices and
// Locate Next goes on from the last locate.
#pragma once

#include <QString>
#include <QWidget>

#include "find/Locate.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

namespace find {

class TMyLocateDialog {
 public:
  enum class SortFields { kByFieldNo, kByFieldName };
  enum class DefaultButton { kFindFirst, kFindNext };

  TMyLocateDialog(store::Workspace& workspace, store::Dialogs& dialogs, QWidget* parent);

  // The dialog: true when it closed on a record found.
  bool Execute();
  // The last locate again, from the record after the current one; the dialog when nothing was
  // looked for yet. True when a record was found.
  bool FindNext();

  // ---- Kept between uses.
  QString caption = QStringLiteral("Locate Field Value");
  LocateRequest last;  // field (dBase name), value, match, case
  SortFields sort_fields = SortFields::kByFieldName;
  DefaultButton default_button = DefaultButton::kFindNext;
  bool show_messages = true;

 private:
  // Runs the locate on the open table, telling the user of a field that is not there.
  bool Locate(const LocateRequest& request, bool from_first);

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  QWidget* parent_;
};

}  // namespace find
