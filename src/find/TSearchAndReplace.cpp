/*
 * Collects a field, the value to find and its replacement, checks them with ReadReplaceValues, and
 * then runs SearchAndReplace over the workspace's records while showing the processed, found and
 * changed counters. Choosing a field resets both text boxes to an input mask or length that fits
 * the field's type. StartButtonClick drives the run, and ShowCounts is its progress callback,
 * keeping the latest counts in counts_ and limiting redraws with drawn_. The window closes as
 * accepted only after a run ends with kDone.
 */
#include "find/TSearchAndReplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "store/FieldTable.h"
#include "ui/PlacedControls.h"
#include "ui/WindowLook.h"

namespace find {

using namespace Qt::Literals::StringLiterals;

namespace {

// How often the counters are drawn during a run, at most.
constexpr qint64 kCountIntervalMs = 100;

}  // namespace

TSearchAndReplace::TSearchAndReplace(store::Workspace& workspace, store::Dialogs& dialogs,
                                     QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs) {
  setObjectName(u"TSearchAndReplace"_s);
  setWindowTitle(u"Search and Replace"_s);
  setModal(true);
  // Design size; showing scales it and then holds it fixed.
  resize(420, 290);

  QLabel* field = ui::PlacedLabel(u"&Field "_s, u"FieldLabel"_s, {16, 16, 150, 18}, this);
  FieldBox = new QComboBox(this);
  FieldBox->setObjectName(u"FieldBox"_s);
  FieldBox->setGeometry(16, 34, 250, 24);
  for (int number = 1; number <= store::kFieldCount; ++number) {
    FieldBox->addItem(workspace_.settings().database.FieldTitle(number));
  }
  FieldBox->setMaxVisibleItems(15);
  // No field is chosen at first, and StartButtonClick will not run until one is.
  FieldBox->setCurrentIndex(-1);
  field->setBuddy(FieldBox);

  QLabel* search =
      ui::PlacedLabel(u"&Text To Search For"_s, u"SearchLabel"_s, {16, 66, 388, 18}, this);
  SearchText = new QLineEdit(this);
  SearchText->setObjectName(u"SearchText"_s);
  SearchText->setGeometry(16, 84, 388, 24);
  search->setBuddy(SearchText);
  QLabel* replace =
      ui::PlacedLabel(u"&Replacement Text"_s, u"ReplaceLabel"_s, {16, 116, 388, 18}, this);
  ReplaceText = new QLineEdit(this);
  ReplaceText->setObjectName(u"ReplaceText"_s);
  ReplaceText->setGeometry(16, 134, 388, 24);
  replace->setBuddy(ReplaceText);

  ConfirmBox = new QCheckBox(u"Confirm &Before Replacing"_s, this);
  ConfirmBox->setObjectName(u"ConfirmBox"_s);
  ConfirmBox->setGeometry(16, 168, 250, 20);

  ui::PlacedLabel(u"Processed"_s, u"ProcessedLabel"_s, {40, 200, 100, 18}, this);
  ui::PlacedLabel(u"Found"_s, u"FoundLabel"_s, {160, 200, 100, 18}, this);
  ui::PlacedLabel(u"Changed"_s, u"ChangedLabel"_s, {280, 200, 100, 18}, this);
  ProcessedCount = ui::PlacedLabel(u"0"_s, u"ProcessedCount"_s, {40, 220, 100, 18}, this);
  FoundCount = ui::PlacedLabel(u"0"_s, u"FoundCount"_s, {160, 220, 100, 18}, this);
  ChangedCount = ui::PlacedLabel(u"0"_s, u"ChangedCount"_s, {280, 220, 100, 18}, this);

  StartButton = new QPushButton(u"&Start Search"_s, this);
  StartButton->setObjectName(u"StartButton"_s);
  StartButton->setGeometry(100, 250, 110, 28);
  StartButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(220, 250, 110, 28);
  CancelButton->setAutoDefault(false);

  connect(FieldBox, &QComboBox::currentIndexChanged, this, &TSearchAndReplace::FieldBoxChange);
  connect(StartButton, &QPushButton::clicked, this, &TSearchAndReplace::StartButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSearchAndReplace::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, ui::LookOf(workspace_, ui::kConfigureColors, false), dialogs_);
  FieldBox->setFocus();
}

void TSearchAndReplace::FieldBoxChange() {
  // Index -1 (no field) gives field 0, which leaves both boxes empty and unchanged otherwise.
  const int field = FieldBox->currentIndex() + 1;
  SearchText->clear();
  ReplaceText->clear();
  if (field < 1) return;
  const store::FieldInfo& info = store::FieldByNumber(field);
  QString mask;
  // 'N' fields get nine places for any non-blank character, none of them required. 'D' fields get
  // two digits, the separator, two digits, the separator and four required digits. Other types get
  // no mask.
  if (info.type == 'N') {
    mask = u"xxxxxxxxx"_s;
  } else if (info.type == 'D') {
    const QChar separator = store::CurrentDateDisplay().Separator();
    mask = u"00"_s + separator + u"00"_s + separator + u"9999"_s;
  }
  for (QLineEdit* box : {SearchText, ReplaceText}) {
    box->setInputMask(mask);
    // An empty mask removes any earlier one, and the field's width then limits the text.
    if (mask.isEmpty()) box->setMaxLength(info.width);
    // Cleared again once the mask is in place, so the box starts empty under it.
    box->clear();
  }
}

void TSearchAndReplace::ShowCounts(const ReplaceCounts& counts, bool now) {
  counts_ = counts;
  // The counts are always stored, but drawing is skipped when the last draw was under 100 ms ago,
  // unless `now` is set. For example, calls 30 ms and 60 ms after a draw only store the counts,
  // and a call at 120 ms draws.
  if (!now && drawn_.isValid() && drawn_.elapsed() < kCountIntervalMs) return;
  ProcessedCount->setText(QString::number(counts.processed));
  FoundCount->setText(QString::number(counts.found));
  ChangedCount->setText(QString::number(counts.changed));
  // The window is drawn while the walk runs; what the user types waits until it is over.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // restart also starts the timer on the first draw after invalidate.
  drawn_.restart();
}

void TSearchAndReplace::StartButtonClick() {
  const int field = FieldBox->currentIndex() + 1;
  if (field < 1) {
    dialogs_.ShowMessage(u"Error"_s, u"No field has been selected."_s, store::MessageIcon::kError);
    FieldBox->setFocus();
    return;
  }
  const auto read = ReadReplaceValues(field, SearchText->text(), ReplaceText->text(),
                                      workspace_.settings().database.FieldTitle(field),
                                      store::CurrentDateDisplay());
  if (const auto* error = std::get_if<ValueError>(&read)) {
    dialogs_.ShowMessage(u"Error"_s, error->message, store::MessageIcon::kError);
    (error->in_replacement ? ReplaceText : SearchText)->setFocus();
    return;
  }
  // The counters go back to zero at once; invalidating drawn_ then lets the first progress call
  // draw without waiting.
  ShowCounts({}, true);
  drawn_.invalidate();
  // Left empty unless the confirm box is ticked.
  ConfirmChange confirm;
  if (ConfirmBox->isChecked()) {
    confirm = [this](const QString& country) {
      const bool yes =
          dialogs_.Ask(u"Confirm"_s, u"Item = \""_s + country + u"\".  Change this record?"_s);
      return yes;
    };
  }
  ReplaceCounts counts;
  const ReplaceOutcome outcome = SearchAndReplace(
      workspace_, dialogs_, std::get<ReplaceValues>(read), confirm,
      [this](const ReplaceCounts& now) { ShowCounts(now, false); }, &counts);
  // The final counts are drawn whatever the outcome; any outcome other than kDone leaves the
  // window open with those counts showing.
  ShowCounts(counts, true);
  if (outcome != ReplaceOutcome::kDone) return;
  dialogs_.ShowMessage(u"Finished"_s, u"Global Search and Replace Complete."_s,
                       store::MessageIcon::kInformation);
  accept();
}

}  // namespace find
