#include "backup/TMyBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include "backup/BackupRun.h"

namespace backup {

using namespace Qt::Literals::StringLiterals;

TMyBackup::TMyBackup(store::Workspace& workspace, store::Dialogs& dialogs,
                     const ui::WindowLook& look, QString& folder, QWidget* parent, CopyIo& io)
    : TCopyWindow(
          workspace, dialogs, look, io,
          {"TMyBackup",
           u"Backup"_s,
           u"What To Back Up"_s,
           {"BackDBF", "BackLST", "BackINI", "BackURP"},
           {u"Current &Database (*.DBF)"_s, u"Data &Lists of Current Database (*.0xx)"_s,
            u"Config &File of Current Database (*.INI)"_s, u"Global &Report Definitions (*.URP)"_s},
           u"&Start Back Up"_s},
          parent),
      folder_(folder) {
  // The heading's key takes the user into the folder tree, its only control.
  WherePanel = new QGroupBox(u"&Where To Back Up To"_s, this);
  WherePanel->setObjectName(u"WherePanel"_s);
  WherePanel->setGeometry(12, 142, 396, 232);

  // There is no drive list here: one tree holds every mounted file system, removable media
  // under /media and /run/media among them.
  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folders_->setReadOnly(true);
  folders_->setRootPath(u"/"_s);
  DirBox = new QTreeView(WherePanel);
  DirBox->setObjectName(u"DirBox"_s);
  DirBox->setGeometry(10, 22, 376, 176);
  DirBox->setModel(folders_);
  for (int column = 1; column < folders_->columnCount(); ++column) DirBox->hideColumn(column);
  DirBox->setHeaderHidden(true);
  DirBox->setSelectionMode(QAbstractItemView::SingleSelection);
  DirBox->setRootIndex(folders_->index(u"/"_s));

  FolderLabel = new QLabel(WherePanel);
  FolderLabel->setObjectName(u"FolderLabel"_s);
  FolderLabel->setGeometry(10, 204, 376, 20);
  FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(DirBox->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    FolderLabel->setText(ChosenFolder());
    // The user has moved: the tree stops bringing the first choice back into view.
    follow_chosen_ = choosing_;
  });
  // The tree fills in the background; the chosen folder comes into view once its parent has.
  // The folders fill in and sort themselves in the background, moving the chosen one about.
  connect(folders_, &QFileSystemModel::directoryLoaded, this, &TMyBackup::ShowChosenFolder);
  connect(folders_, &QFileSystemModel::layoutChanged, this, &TMyBackup::ShowChosenFolder);
  connect(folders_, &QFileSystemModel::rowsInserted, this, &TMyBackup::ShowChosenFolder);

  PlaceBottom(384);
  setTabOrder(kind_buttons_[3], DirBox);
  setTabOrder(DirBox, StartButton);

  const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
  ChooseFolder(start);
}

void TMyBackup::showEvent(QShowEvent* event) {
  TCopyWindow::showEvent(event);
  ShowChosenFolder();
}

void TMyBackup::ShowChosenFolder() {
  // Once the tree has its size and rows: scrolling before that shows nothing.
  QTimer::singleShot(0, this, [this] {
    if (follow_chosen_ && DirBox->currentIndex().isValid()) {
      DirBox->scrollTo(DirBox->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
  });
}

QString TMyBackup::ChosenFolder() const {
  const QModelIndex current = DirBox->currentIndex();
  return current.isValid() ? folders_->filePath(current) : QString();
}

void TMyBackup::ChooseFolder(const QString& folder) {
  const QModelIndex index = folders_->index(QDir(folder).absolutePath());
  if (!index.isValid()) return;
  choosing_ = true;
  DirBox->setCurrentIndex(index);
  choosing_ = false;
  follow_chosen_ = true;
  DirBox->expand(index);
  DirBox->scrollTo(index);
  FolderLabel->setText(ChosenFolder());
}

void TMyBackup::Start() {
  const QString folder = ChosenFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    dialogs_.ShowMessage(u"Error"_s, u"Please choose a folder to back up to."_s,
                         store::MessageIcon::kError);
    DirBox->setFocus();
    return;
  }
  folder_ = folder;
  BackupRun run(workspace_, dialogs_, io_, WindowStager());
  Finished(run.Run(ChosenKind(), folder));
}

}  // namespace backup
