/*
 * Lets the user pick a report font: typeface, a size limited to a range, four style effects and a
 * colour, with a live sample. The dialog starts from a store::GridFont and chosen() builds a new
 * one from the controls on top of that preset, so members it has no control for come through
 * unchanged. ShowSample calls chosen() after every change and draws the result; ChooseColor is the
 * only place the colour changes, kept in color_ in its stored form.
 */
#include "ui/FontChoiceDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace ui {

using namespace Qt::Literals::StringLiterals;

FontChoiceDialog::FontChoiceDialog(const store::GridFont& font, int min_size, int max_size,
                                   QWidget* parent)
    : QDialog(parent), preset_(font), color_(font.color) {
  setObjectName(u"FontChoiceDialog"_s);
  setWindowTitle(u"Font"_s);
  setModal(true);
  SetDialogFrame(*this);

  FaceBox = new QFontComboBox(this);
  FaceBox->setObjectName(u"FaceBox"_s);
  // QFontInfo gives the family the setting actually resolves to, so the face box shows an
  // installed face even when the stored name is an alias.
  FaceBox->setCurrentFont(QFont(QFontInfo(FontFromSetting(font)).family()));
  SizeBox = new QComboBox(this);
  SizeBox->setObjectName(u"SizeBox"_s);
  for (int size = min_size; size <= max_size; ++size) SizeBox->addItem(QString::number(size));
  // Each size from min_size to max_size is one item, so the index is the clamped size minus
  // min_size: with 6..24 a stored size of 30 clamps to 24 and selects index 18.
  SizeBox->setCurrentIndex(std::clamp(font.size, min_size, max_size) - min_size);
  auto* face_label = new QLabel(u"&Font:"_s, this);
  face_label->setBuddy(FaceBox);
  auto* size_label = new QLabel(u"&Size:"_s, this);
  size_label->setBuddy(SizeBox);

  auto* effects = new QGroupBox(u"Effects"_s, this);
  // Builds one effect check box inside the group, named and preset.
  const auto style = [effects](const char* name, const QString& caption, bool on) {
    auto* box = new QCheckBox(caption, effects);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
  };
  BoldCheck = style("BoldCheck", u"&Bold"_s, font.bold);
  ItalicCheck = style("ItalicCheck", u"&Italic"_s, font.italic);
  UnderlineCheck = style("UnderlineCheck", u"&Underline"_s, font.underline);
  StrikeOutCheck = style("StrikeOutCheck", u"Stri&keout"_s, font.strikeout);
  ColorButton = new QPushButton(u"C&olor..."_s, effects);
  ColorButton->setObjectName(u"ColorButton"_s);
  auto* effects_layout = new QGridLayout(effects);
  effects_layout->addWidget(BoldCheck, 0, 0);
  effects_layout->addWidget(ItalicCheck, 0, 1);
  effects_layout->addWidget(UnderlineCheck, 1, 0);
  effects_layout->addWidget(StrikeOutCheck, 1, 1);
  effects_layout->addWidget(ColorButton, 2, 0, 1, 2);

  Sample = new QLabel(u"AaBbYyZz"_s, this);
  Sample->setObjectName(u"Sample"_s);
  Sample->setAlignment(Qt::AlignCenter);
  Sample->setMinimumHeight(48);
  Sample->setFrameShape(QFrame::StyledPanel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(face_label, 0, 0);
  layout->addWidget(FaceBox, 0, 1);
  layout->addWidget(size_label, 1, 0);
  layout->addWidget(SizeBox, 1, 1);
  layout->addWidget(effects, 2, 0, 1, 2);
  layout->addWidget(Sample, 3, 0, 1, 2);
  layout->addWidget(buttons, 4, 0, 1, 2);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ColorButton, &QPushButton::clicked, this, &FontChoiceDialog::ChooseColor);
  connect(FaceBox, &QFontComboBox::currentFontChanged, this, &FontChoiceDialog::ShowSample);
  connect(SizeBox, &QComboBox::currentIndexChanged, this, &FontChoiceDialog::ShowSample);
  for (QCheckBox* box : {BoldCheck, ItalicCheck, UnderlineCheck, StrikeOutCheck}) {
    connect(box, &QCheckBox::toggled, this, &FontChoiceDialog::ShowSample);
  }
  ShowSample();
}

store::GridFont FontChoiceDialog::chosen() const {
  // Starting from the preset carries over any font members the dialog has no control for.
  store::GridFont font = preset_;
  const QString family = FaceBox->currentFont().family();
  // The stored name stays when it stands for the face shown ("Arial" for Liberation Sans).
  font.name = family == QFontInfo(QFont(preset_.name)).family() ? preset_.name : family;
  // The item text is the size itself, always within min_size..max_size.
  font.size = SizeBox->currentText().toInt();
  font.bold = BoldCheck->isChecked();
  font.italic = ItalicCheck->isChecked();
  font.underline = UnderlineCheck->isChecked();
  font.strikeout = StrikeOutCheck->isChecked();
  font.color = color_;
  return font;
}

void FontChoiceDialog::ShowSample() {
  const store::GridFont font = chosen();
  QFont shown = FontFromSetting(font);
  // chosen() may hold the stored alias, so the sample uses the face the box shows.
  shown.setFamily(FaceBox->currentFont().family());
  Sample->setFont(shown);
  QPalette palette = Sample->palette();
  palette.setColor(QPalette::WindowText, ColorFromSetting(color_));
  Sample->setPalette(palette);
}

void FontChoiceDialog::ChooseColor() {
  const QColor picked = QColorDialog::getColor(ColorFromSetting(color_), this);
  // A cancelled colour dialog returns an invalid colour, which leaves the colour as it was.
  if (!picked.isValid()) return;
  color_ = SettingFromColor(picked);
  ShowSample();
}

}  // namespace ui
