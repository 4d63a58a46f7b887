/*
 * Edits one cell of a private copy of a report line. The constructor lays out three kind buttons,
 * the width and label entries and a field list filled by PartFieldList for a record line or the
 * totals line. Prepare reads the item through PartOf into a PartChoice and sets the controls from
 * it. OkButtonClick packs the controls back into a PartChoice and hands it to ApplyPart, which
 * changes line_ or refuses, keeping the dialog open. The caller should read line() only after the
 * dialog was accepted.
 */
#include "reports/TReportPart.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "reports/ReportDesigner.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

TReportPart::TReportPart(store::Dialogs& dialogs, const store::DatabaseSettings& settings,
                         const ReportLine& line, int line_number, int item, int line_width,
                         QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      totals_line_(line_number == 0),
      item_(item),
      line_width_(line_width),
      line_(line) {
  setObjectName(u"TReportPart"_s);
  setWindowTitle(u"Select Report Part"_s);
  setModal(true);
  resize(470, 330);

  auto* part_heading = new QLabel(u"Selected Part"_s, this);
  part_heading->setObjectName(u"PartHeading"_s);
  part_heading->setGeometry(10, 8, 220, 20);
  ui::MarkHeading(*part_heading);
  // The item is 0-based here while the caption is built from item + 1, so item 0 shows as part 1.
  SelPartLabel = new QLabel(PartCaption(line_number, item + 1), this);
  SelPartLabel->setObjectName(u"SelPartLabel"_s);
  SelPartLabel->setGeometry(10, 30, 220, 22);

  RadioFiller = new QRadioButton(u"&Filler (empty space)"_s, this);
  RadioFiller->setObjectName(u"RadioFiller"_s);
  RadioFiller->setGeometry(10, 64, 220, 24);
  RadioLabel = new QRadioButton(u"&Label (constant value)"_s, this);
  RadioLabel->setObjectName(u"RadioLabel"_s);
  RadioLabel->setGeometry(10, 92, 220, 24);
  RadioField = new QRadioButton(u"F&ield (database value)"_s, this);
  RadioField->setObjectName(u"RadioField"_s);
  RadioField->setGeometry(10, 120, 220, 24);
  // The group keeps exactly one kind checked once any is.
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(RadioFiller);
  kinds->addButton(RadioLabel);
  kinds->addButton(RadioField);

  // An entry field under its label, which takes the user to it.
  const auto labelled_edit = [this](const char* label_name, const QString& caption,
                                    const char* name, int y, int width, int max_length) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(label_name));
    label->setGeometry(10, y, 200, 20);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(10, y + 22, width, 24);
    edit->setMaxLength(max_length);
    label->setBuddy(edit);
    return edit;
  };
  // The width takes at most three characters, the label name at most kLabelMax.
  FieldWidth = labelled_edit("WidthLabel", u"&Width"_s, "FieldWidth", 158, 60, 3);
  LabelName = labelled_edit("LabelNameLabel", u"Label &Name"_s, "LabelName", 214, 220, kLabelMax);

  auto* fields_label = new QLabel(u"Fiel&ds"_s, this);
  fields_label->setObjectName(u"FieldsLabel"_s);
  fields_label->setGeometry(250, 8, 210, 20);
  FieldList = new QListWidget(this);
  FieldList->setObjectName(u"FieldList"_s);
  FieldList->setGeometry(250, 30, 210, 230);
  // The list depends on the line kind; its rows are what PartChoice::field_row counts.
  FieldList->addItems(PartFieldList(totals_line_, settings));
  fields_label->setBuddy(FieldList);

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(120, 286, 100, 30);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(250, 286, 100, 30);

  // A change of kind toggles two buttons, so KindChanged runs twice; it reads only the current
  // state, so the repeat is harmless.
  for (QRadioButton* kind : {RadioFiller, RadioLabel, RadioField}) {
    connect(kind, &QRadioButton::toggled, this, &TReportPart::KindChanged);
  }
  connect(OkButton, &QPushButton::clicked, this, &TReportPart::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::RecordDesign(*this, dialogs_);
}

void TReportPart::Prepare() {
  // item_ must index an existing item of line_.
  const PartChoice choice = PartOf(line_[item_], totals_line_);
  QRadioButton* kind = choice.kind == PartKind::kLabel   ? RadioLabel
                       : choice.kind == PartKind::kField ? RadioField
                                                         : RadioFiller;
  kind->setChecked(true);
  LabelName->setText(choice.label);
  FieldList->setCurrentRow(choice.field_row);
  // A field_row of -1 means no field; clearing the selection makes OkButtonClick read -1 back even
  // if a row is current.
  if (choice.field_row < 0) FieldList->clearSelection();
  FieldWidth->setText(choice.width);
  // Called directly so the enabled state is right even when setChecked changes nothing, as when
  // Prepare runs again with the same kind.
  KindChanged();
  kind->setFocus();
}

void TReportPart::KindChanged() {
  LabelName->setEnabled(RadioLabel->isChecked());
  FieldList->setEnabled(RadioField->isChecked());
}

void TReportPart::OkButtonClick() {
  PartChoice choice;
  choice.kind = RadioLabel->isChecked()   ? PartKind::kLabel
                : RadioField->isChecked() ? PartKind::kField
                                          : PartKind::kFiller;
  choice.width = FieldWidth->text();
  choice.label = LabelName->text();
  // The selection decides, not the current row: a current row with nothing selected counts as no
  // field.
  choice.field_row = FieldList->selectedItems().isEmpty() ? -1 : FieldList->currentRow();
  bool on_width = false;
  // ApplyPart works on line_ in place; on refusal it sets on_width to say whether the width or the
  // field choice failed.
  if (!ApplyPart(line_, item_, choice, totals_line_, line_width_, dialogs_, &on_width)) {
    (on_width ? static_cast<QWidget*>(FieldWidth) : FieldList)->setFocus();
    return;
  }
  accept();
}

}  // namespace reports
