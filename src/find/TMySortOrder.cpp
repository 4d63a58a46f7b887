/*
 * Lets the user pick up to four sort levels, each a record field or <NONE>, in four drop-down
 * lists built with the window. showEvent loads the lists from the workspace's current levels on
 * each showing. OK passes ChosenLevels to ChangeSortOrder and closes only when that call succeeds.
 */
#include "find/TMySortOrder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "find/SortOrder.h"
#include "ui/WindowLook.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

TMySortOrder::TMySortOrder(store::Workspace& workspace, store::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs) {
  setObjectName(u"TMySortOrder"_s);
  setWindowTitle(u"Sort Order"_s);
  setModal(true);
  // Design size; showing scales it and then holds it fixed.
  resize(300, 252);

  const std::array<QString, 4> captions{u"&Primary Sort"_s, u"&Secondary Sort"_s,
                                        u"&Third Level Sort"_s, u"&Fourth Level Sort"_s};
  // Index 0 is <NONE> and index n is field n, so a list's current index is the level's field
  // number.
  QStringList items{u"<NONE>"_s};
  for (int field = 1; field <= store::kFieldCount; ++field) {
    items << workspace_.settings().database.FieldTitle(field);
  }
  for (size_t i = 0; i < combos_.size(); ++i) {
    // Each label-and-list pair takes 48 pixels, starting 12 pixels from the top.
    const int top = 12 + static_cast<int>(i) * 48;
    auto* label = new QLabel(captions[i], this);
    label->setObjectName(u"Label"_s + QString::number(i + 1));
    label->setGeometry(16, top, 268, 18);
    QComboBox*& combo = combos_[i];
    combo = new QComboBox(this);
    combo->setObjectName(u"ComboBox"_s + QString::number(i + 1));
    combo->setGeometry(16, top + 18, 268, 24);
    combo->addItems(items);
    // All entries show without scrolling.
    combo->setMaxVisibleItems(items.size());
    label->setBuddy(combo);
  }

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(60, 212, 84, 28);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(156, 212, 84, 28);
  CancelButton->setAutoDefault(false);
  connect(OkButton, &QPushButton::clicked, this, &TMySortOrder::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

store::SortLevels TMySortOrder::ChosenLevels() const {
  store::SortLevels levels{};
  for (size_t i = 0; i < combos_.size(); ++i) levels[i] = combos_[i]->currentIndex();
  return levels;
}

void TMySortOrder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as one the window system sends, keeps the user's current choices;
  // only shows made by the program reload them.
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, ui::LookOf(workspace_, ui::kConfigureColors, false), dialogs_);
  const store::SortLevels& levels = workspace_.sort_levels();
  for (size_t i = 0; i < combos_.size(); ++i) {
    const int field = levels[i];
    // A stored level outside 0..kFieldCount shows as <NONE>; for example, -1 becomes index 0.
    combos_[i]->setCurrentIndex(field >= 0 && field <= store::kFieldCount ? field : 0);
  }
  combos_[0]->setFocus();
}

void TMySortOrder::OkButtonClick() {
  // On failure the user was told why and the window stays for another try or Cancel.
  if (ChangeSortOrder(workspace_, dialogs_, ChosenLevels())) accept();
}

}  // namespace find
