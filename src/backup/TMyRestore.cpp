/*
 * The restore window: the shared copy window with the four restore kinds and no controls of its
 * own below them. Start hands the chosen kind to a RestoreRun.
 */
#include "backup/TMyRestore.h"

#include "backup/RestoreRun.h"

namespace backup {

using namespace Qt::Literals::StringLiterals;

TMyRestore::TMyRestore(store::Workspace& workspace, store::Dialogs& dialogs,
                       const ui::WindowLook& look, QString& folder, QWidget* parent, CopyIo& io)
    : TCopyWindow(
          workspace, dialogs, look, io,
          {"TMyRestore",
           u"Restore"_s,
           u"What To Restore"_s,
           {"RestoreDBF", "RestoreLST", "RestoreINI", "RestoreURP"},
           {u"&Database File (*.DBF)"_s, u"Data &Lists of a Database (*.0xx)"_s,
            u"Config &File of a Database (*.INI)"_s, u"Global &Report Definitions (*.URP)"_s},
           u"&Start Restore"_s},
          parent),
      folder_(folder) {
  // Nothing sits between the kind panel and the bottom line, so the bottom line starts right below
  // it.
  PlaceBottom(146);
}

void TMyRestore::Start() {
  // The run copies through the window's stager, and its report-replaced callback becomes the
  // ReportsRestored signal. Run also moves folder_ to the chosen file's folder.
  RestoreRun run(workspace_, dialogs_, io_, WindowStager(), [this] { emit ReportsRestored(); });
  Finished(run.Run(ChosenKind(), folder_));
}

}  // namespace backup
