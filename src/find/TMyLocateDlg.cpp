/*
 * Builds the Locate Value dialog at fixed design coordinates and exchanges a LocateRequest with
 * its owner. SetRequest fills the controls, Request reads them back, and the First and Next
 * buttons call the Locator with from_first true or false. A locate that succeeds closes the dialog
 * as accepted; one that fails, or that has no field, leaves the dialog open with a notice.
 * next_default_ remembers whether First or Next is the default button, so the event filter can
 * clear both while the field list has focus and restore the choice when focus leaves.
 */
#include "find/TMyLocateDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace find {

using namespace Qt::Literals::StringLiterals;

TMyLocateDlg::TMyLocateDlg(const QList<std::pair<QString, QString>>& fields, Locator locate,
                           store::Dialogs& dialogs, const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent), locate_(std::move(locate)), dialogs_(dialogs), look_(look) {
  setObjectName(u"TMyLocateDlg"_s);
  setWindowTitle(u"Locate Value"_s);
  setModal(true);
  // Design size; showing scales it and then holds it fixed.
  resize(360, 268);

  auto* field_group = new QGroupBox(u"&Field To Search On"_s, this);
  field_group->setObjectName(u"FieldGroup"_s);
  field_group->setGeometry(8, 8, 344, 56);
  FieldNameComboBox = new QComboBox(field_group);
  FieldNameComboBox->setObjectName(u"FieldNameComboBox"_s);
  FieldNameComboBox->setToolTip(u"Select the field to search on"_s);
  FieldNameComboBox->setGeometry(10, 22, 324, 24);
  // Each item shows the title, and its data holds the dBase name that Request hands back.
  for (const auto& [label, name] : fields) FieldNameComboBox->addItem(label, name);
  // Every field fits in the open list without scrolling.
  FieldNameComboBox->setMaxVisibleItems(fields.size());
  // No field is chosen at the start; Request then gives an empty field, and Find refuses that
  // without calling the locator.
  FieldNameComboBox->setCurrentIndex(-1);

  auto* type_group = new QGroupBox(u"&Search Type"_s, this);
  type_group->setObjectName(u"TypeGroup"_s);
  type_group->setGeometry(8, 70, 344, 104);
  CaseSensitiveCheckBox = new QCheckBox(u"&Case-sensitive"_s, type_group);
  CaseSensitiveCheckBox->setObjectName(u"CaseSensitiveCheckBox"_s);
  CaseSensitiveCheckBox->setToolTip(u"Searching is case-sensitive"_s);
  CaseSensitiveCheckBox->setGeometry(10, 20, 324, 18);
  ExactMatchBtn = new QRadioButton(u"&Exact Match"_s, type_group);
  ExactMatchBtn->setObjectName(u"ExactMatchBtn"_s);
  ExactMatchBtn->setToolTip(u"Match occurs only if there is an exact match"_s);
  ExactMatchBtn->setGeometry(10, 40, 324, 18);
  PartialMatchStartBtn = new QRadioButton(u"&Partial Match at Beginning"_s, type_group);
  PartialMatchStartBtn->setObjectName(u"PartialMatchStartBtn"_s);
  PartialMatchStartBtn->setToolTip(u"Match occurs if the start of the field's value matches"_s);
  PartialMatchStartBtn->setGeometry(10, 60, 324, 18);
  PartialMatchAnyBtn = new QRadioButton(u"Partial Match &Anywhere"_s, type_group);
  PartialMatchAnyBtn->setObjectName(u"PartialMatchAnyBtn"_s);
  PartialMatchAnyBtn->setToolTip(u"Match occurs if any part of the field matches"_s);
  PartialMatchAnyBtn->setGeometry(10, 80, 324, 18);

  auto* value_group = new QGroupBox(u"Search &Value"_s, this);
  value_group->setObjectName(u"ValueGroup"_s);
  value_group->setGeometry(8, 180, 344, 48);
  SearchValue = new QLineEdit(value_group);
  SearchValue->setObjectName(u"SearchValue"_s);
  SearchValue->setToolTip(u"Enter field's search value"_s);
  SearchValue->setMaxLength(255);
  SearchValue->setGeometry(10, 18, 324, 22);
  // Group boxes do not pass their mnemonic on by themselves.
  for (const auto& [group, control] :
       {std::pair<QGroupBox*, QWidget*>{field_group, FieldNameComboBox},
        {type_group, CaseSensitiveCheckBox},
        {value_group, SearchValue}}) {
    group->setFocusProxy(control);
  }

  FirstButton = new QPushButton(u"Fi&rst"_s, this);
  FirstButton->setObjectName(u"FirstButton"_s);
  FirstButton->setToolTip(u"Find first match"_s);
  FirstButton->setGeometry(96, 236, 80, 26);
  NextButton = new QPushButton(u"&Next"_s, this);
  NextButton->setObjectName(u"NextButton"_s);
  NextButton->setToolTip(u"Find next match from current record"_s);
  NextButton->setGeometry(184, 236, 80, 26);
  CancelButton = new QPushButton(u"Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(272, 236, 80, 26);
  // Cancel never becomes the default, so Enter still goes to First or Next.
  CancelButton->setAutoDefault(false);
  connect(FirstButton, &QPushButton::clicked, this, [this] { Find(true); });
  connect(NextButton, &QPushButton::clicked, this, [this] { Find(false); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // A field chosen anew starts with an empty value, ready to be typed.
  connect(FieldNameComboBox, &QComboBox::currentIndexChanged, this, [this] {
    SearchValue->clear();
    // While the popup list is open, the focus stays where it is.
    if (!FieldNameComboBox->view()->isVisible()) SearchValue->setFocus();
  });
  FieldNameComboBox->installEventFilter(this);
  // Next is the default button until SetNextDefault is called again.
  SetNextDefault(true);
}

void TMyLocateDlg::SetNextDefault(bool next) {
  next_default_ = next;
  NextButton->setDefault(next);
  FirstButton->setDefault(!next);
}

LocateRequest TMyLocateDlg::Request() const {
  LocateRequest request;
  request.field = FieldNameComboBox->currentIndex() < 0
                      ? QString()
                      : FieldNameComboBox->currentData().toString();
  request.value = SearchValue->text();
  request.case_sensitive = CaseSensitiveCheckBox->isChecked();
  // Start is the result when neither Exact nor Anywhere is checked, including when no button is
  // checked at all.
  request.match = ExactMatchBtn->isChecked()        ? MatchType::kExact
                  : PartialMatchAnyBtn->isChecked() ? MatchType::kAnywhere
                                                    : MatchType::kStart;
  return request;
}

void TMyLocateDlg::SetRequest(const LocateRequest& request) {
  // findData gives -1 for a name that is not in the list. No field is then chosen and the value is
  // cleared as well, so a value never shows without its field.
  const int at = request.field.isEmpty() ? -1 : FieldNameComboBox->findData(request.field);
  {
    // Blocked so that the currentIndexChanged handler neither clears the value set just after nor
    // moves the focus.
    const QSignalBlocker quiet(FieldNameComboBox);
    FieldNameComboBox->setCurrentIndex(at);
  }
  SearchValue->setText(at < 0 ? QString() : request.value);
  CaseSensitiveCheckBox->setChecked(request.case_sensitive);
  ExactMatchBtn->setChecked(request.match == MatchType::kExact);
  PartialMatchStartBtn->setChecked(request.match == MatchType::kStart);
  PartialMatchAnyBtn->setChecked(request.match == MatchType::kAnywhere);
}

void TMyLocateDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show that comes from the program applies the look and puts the focus on the value; a
  // spontaneous show from the window system skips both.
  if (event->spontaneous()) return;
  ui::ShowWindow(*this, look_, dialogs_);
  SearchValue->setFocus();
}

bool TMyLocateDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FieldNameComboBox) {
    // Enter in the field list does not search: it goes on to the value.
    if (event->type() == QEvent::FocusIn) {
      NextButton->setDefault(false);
      FirstButton->setDefault(false);
    } else if (event->type() == QEvent::FocusOut) {
      // Restores the remembered default button rather than always making Next the default.
      SetNextDefault(next_default_);
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SearchValue->setFocus();
        // Returning true consumes the key, so neither the combo box nor the dialog's default
        // button sees the Enter.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMyLocateDlg::Find(bool from_first) {
  const LocateRequest request = Request();
  // An empty field never reaches the locator and falls through to the notice, which depends on
  // from_first: "No matches found" for First and "No more matches found" for Next.
  if (!request.field.isEmpty() && locate_(request, from_first)) {
    accept();
    return;
  }
  dialogs_.ShowMessage(u"Notice"_s, from_first ? u"No matches found"_s : u"No more matches found"_s,
                       store::MessageIcon::kInformation);
}

}  // namespace find
