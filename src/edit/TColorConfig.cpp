/*
 * Edits one set of colours in a modal dialog and previews it live. The constructor builds six
 * framed groups, each with colour buttons and, apart from the Window group, a sample control of
 * its kind, then a preset combo and Ok and Cancel. colors_ is a working copy taken from the
 * schemes for the target. Each colour button or preset changes colors_ and repaints every sample
 * through their own palettes. Ok stores the copy back into the schemes and records whether the
 * main scheme was written; Cancel leaves the schemes untouched.
 */
#include "edit/TColorConfig.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <initializer_list>
#include <utility>

#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Design geometry, in pixels at the smallest screen size; showing the window scales it.
constexpr int kGroupWidth = 222;
// Rows start 116 apart, so the 108-pixel groups leave 8 pixels between them.
constexpr int kGroupHeight = 108;
constexpr int kLeftColumn = 10;
// 242 is the left column plus one group width plus a 10-pixel gap (10 + 222 + 10).
constexpr int kRightColumn = 242;
constexpr std::array<int, 3> kGroupRows = {10, 126, 242};
// Inside a group of two buttons: the buttons on the left, the sample beside them.
const QRect kTextButton(8, 32, 90, 26);
// The two buttons sit 34 pixels apart, and the sample is centred between them.
const QRect kBackButton(8, 66, 90, 26);
const QRect kSample(108, 50, 104, 24);

// The look with its colour scheme dropped: the previews paint the window themselves.
ui::WindowLook WithoutColors(ui::WindowLook look) {
  // Without this, ShowWindow would lay the scheme's colours over the previews that PaintSamples
  // sets.
  look.colors.reset();
  return look;
}

// Sets `roles` of the widget's own palette to stored colours; other roles still follow the
// parent, so the window's background reaches every control that has none of its own.
void Paint(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, int>> roles) {
  // Starting from the widget's current palette keeps roles set earlier; only the listed roles
  // change.
  QPalette palette = widget->palette();
  for (const auto& [role, color] : roles) palette.setColor(role, ui::ColorFromSetting(color));
  widget->setPalette(palette);
}

}  // namespace

TColorConfig::TColorConfig(ColorTarget target, WindowColors& schemes, store::Dialogs& dialogs,
                           const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent),
      target_(target),
      schemes_(schemes),
      dialogs_(dialogs),
      look_(WithoutColors(look)),
      colors_(OpenColors(target, schemes)) {
  setObjectName(u"TColorConfig"_s);
  setWindowTitle(u"Color Configuration"_s);
  setModal(true);
  // Needed so the Window role painted onto the dialog actually fills its background.
  setAutoFillBackground(true);
  // 474 is the right column plus a group width plus 10 (242 + 222 + 10); 414 is the bottom of the
  // preset combo plus 10 (378 + 26 + 10).
  resize(474, 414);

  // The slot is the index in GroupHeadings; the six groups fill slots 0 to 5, which PaintSamples
  // walks in full.
  QFrame* window = MakeGroup(0, u"WindowGroup"_s, u"Window"_s,
                             QRect(kLeftColumn, kGroupRows[0], kGroupWidth, kGroupHeight));
  // The Window group has three buttons at 27-pixel steps and no sample, since the dialog itself
  // shows those colours.
  MainBack = MakeColorButton(window, u"MainBack"_s, u"Background"_s, kMainBackground,
                             QRect(8, 26, 100, 24));
  MajorTitles = MakeColorButton(window, u"MajorTitles"_s, u"Major Titles"_s, kMajorTitle,
                                QRect(8, 53, 100, 24));
  MinorTitles = MakeColorButton(window, u"MinorTitles"_s, u"Minor Titles"_s, kMinorTitle,
                                QRect(8, 80, 100, 24));

  QFrame* edit_box = MakeGroup(1, u"EditBoxGroup"_s, u"Edit Box"_s,
                               QRect(kLeftColumn, kGroupRows[1], kGroupWidth, kGroupHeight));
  EditBoxText = MakeColorButton(edit_box, u"EditBoxText"_s, u"Text"_s, kEditText, kTextButton);
  EditBoxBack =
      MakeColorButton(edit_box, u"EditBoxBack"_s, u"Background"_s, kEditBackground, kBackButton);
  SampleEdit = new QLineEdit(u"Sample Text"_s, edit_box);
  SampleEdit->setObjectName(u"SampleEdit"_s);
  SampleEdit->setGeometry(kSample);

  QFrame* combo_box = MakeGroup(2, u"ComboBoxGroup"_s, u"Combo Box"_s,
                                QRect(kLeftColumn, kGroupRows[2], kGroupWidth, kGroupHeight));
  ComboText = MakeColorButton(combo_box, u"ComboText"_s, u"Text"_s, kComboText, kTextButton);
  ComboBack =
      MakeColorButton(combo_box, u"ComboBack"_s, u"Background"_s, kComboBackground, kBackButton);
  SampleCombo = new QComboBox(combo_box);
  SampleCombo->setObjectName(u"SampleCombo"_s);
  SampleCombo->addItem(u"ComboBox"_s);
  SampleCombo->setGeometry(kSample);

  QFrame* radio_button = MakeGroup(3, u"RadioButtonGroup"_s, u"Radio Button"_s,
                                   QRect(kRightColumn, kGroupRows[0], kGroupWidth, kGroupHeight));
  RadioText = MakeColorButton(radio_button, u"RadioText"_s, u"Text"_s, kRadioText, kTextButton);
  RadioBack =
      MakeColorButton(radio_button, u"RadioBack"_s, u"Background"_s, kRadioBackground, kBackButton);
  SampleRadio = new QRadioButton(u"Radio Button"_s, radio_button);
  SampleRadio->setObjectName(u"SampleRadio"_s);
  // Checked, so the sample shows its indicator as well as its text.
  SampleRadio->setChecked(true);
  // Without auto-fill the sample's background role would not be drawn, and the group's background
  // would show through.
  SampleRadio->setAutoFillBackground(true);
  SampleRadio->setGeometry(kSample);

  QFrame* check_box = MakeGroup(4, u"CheckBoxGroup"_s, u"Check Box"_s,
                                QRect(kRightColumn, kGroupRows[1], kGroupWidth, kGroupHeight));
  CheckText = MakeColorButton(check_box, u"CheckText"_s, u"Text"_s, kCheckText, kTextButton);
  CheckBack =
      MakeColorButton(check_box, u"CheckBack"_s, u"Background"_s, kCheckBackground, kBackButton);
  SampleCheck = new QCheckBox(u"Check Box"_s, check_box);
  SampleCheck->setObjectName(u"SampleCheck"_s);
  SampleCheck->setChecked(true);
  SampleCheck->setAutoFillBackground(true);
  SampleCheck->setGeometry(kSample);

  QFrame* list_box = MakeGroup(5, u"ListBoxGroup"_s, u"List Box"_s,
                               QRect(kRightColumn, kGroupRows[2], kGroupWidth, kGroupHeight));
  ListText = MakeColorButton(list_box, u"ListText"_s, u"Text"_s, kListBoxText, kTextButton);
  ListBack =
      MakeColorButton(list_box, u"ListBack"_s, u"Background"_s, kListBoxBackground, kBackButton);
  SampleList = new QListWidget(list_box);
  SampleList->setObjectName(u"SampleList"_s);
  // Two rows give the list sample some height to show its background against.
  SampleList->addItems({u"Sample Text"_s, u"Sample Text"_s});
  SampleList->setGeometry(108, 34, 104, 66);

  PresetsHeading = new QLabel(u"Predefined Color Combinations"_s, this);
  PresetsHeading->setObjectName(u"PresetsHeading"_s);
  // 358 puts the heading 8 pixels below the last group row (242 + 108 + 8).
  PresetsHeading->setGeometry(kLeftColumn, 358, kGroupWidth, 18);
  ColorSets = new QComboBox(this);
  ColorSets->setObjectName(u"ColorSets"_s);
  // The blank first entry offsets every preset by one, which ColorSetsClick undoes.
  ColorSets->addItem(QString());
  for (const ColorPreset& preset : kColorPresets) {
    ColorSets->addItem(QString::fromUtf16(preset.name));
  }
  ColorSets->setGeometry(kLeftColumn, 378, kGroupWidth, 26);

  Ok = new QPushButton(u"&Ok"_s, this);
  Ok->setObjectName(u"Ok"_s);
  Ok->setGeometry(262, 376, 96, 28);
  Cancel = new QPushButton(u"&Cancel"_s, this);
  Cancel->setObjectName(u"Cancel"_s);
  Cancel->setGeometry(368, 376, 96, 28);

  // activated fires on every user choice, even of the entry already shown, so a preset can be
  // applied again after further edits.
  connect(ColorSets, &QComboBox::activated, this, &TColorConfig::ColorSetsClick);
  connect(Ok, &QPushButton::clicked, this, &TColorConfig::OkClick);
  // Rejecting skips OkClick, so the edited colours are discarded.
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The samples are painted once here, before any click, with the colours taken from the schemes.
  PaintSamples();
}

int TColorConfig::Execute() {
  // Uses the look without its colours, so the scaling and font apply but the previews keep their
  // own colours.
  ui::ShowWindow(*this, look_, dialogs_);
  return exec();
}

QFrame* TColorConfig::MakeGroup(int slot, const QString& name, const QString& heading,
                                const QRect& geometry) {
  auto* group = new QFrame(this);
  group->setObjectName(name);
  // A sunken frame draws in the palette's shades, so it shows on any background.
  group->setFrameShape(QFrame::Box);
  group->setFrameShadow(QFrame::Sunken);
  group->setGeometry(geometry);
  auto* label = new QLabel(heading, group);
  // "WindowGroup" gives the heading the name "WindowHeading".
  label->setObjectName(QString(name).replace(u"Group"_s, u"Heading"_s));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setGeometry(8, 4, geometry.width() - 16, 18);
  GroupHeadings[static_cast<size_t>(slot)] = label;
  return group;
}

QPushButton* TColorConfig::MakeColorButton(QWidget* group, const QString& name,
                                           const QString& caption, ColorIndex index,
                                           const QRect& geometry) {
  auto* button = new QPushButton(caption, group);
  button->setObjectName(name);
  button->setGeometry(geometry);
  // The index is captured per button, so each button edits only its own entry in colors_.
  connect(button, &QPushButton::clicked, this, [this, index] { ColorButtonClick(index); });
  return button;
}

void TColorConfig::ColorButtonClick(ColorIndex index) {
  // The dialog opens on the current colour; a cancelled dialog leaves colors_ and the samples as
  // they were.
  const std::optional<int> chosen = dialogs_.ChooseColor(colors_[index]);
  if (!chosen) return;
  colors_[index] = *chosen;
  PaintSamples();
}

void TColorConfig::ColorSetsClick(int entry) {
  if (entry <= 0) return;  // the empty entry chooses nothing
  // Every entry after the blank one is a preset, so entry 1 is the first preset.
  ApplyPreset(colors_, entry - 1);
  PaintSamples();
}

void TColorConfig::OkClick() {
  // Stores the working copy only now; until Ok, the schemes hold the old colours.
  StoreColors(target_, colors_, schemes_);
  // Set after storing, so a caller can read after exec whether the main scheme was written.
  main_changed_ = WritesMainScheme(target_);
  accept();
}

void TColorConfig::PaintSamples() {
  const store::ColorSet& c = colors_;
  Paint(this, {{QPalette::Window, c[kMainBackground]}});
  // All six group headings take the major title colour.
  for (QLabel* heading : GroupHeadings) Paint(heading, {{QPalette::WindowText, c[kMajorTitle]}});
  // The presets heading stands for the minor titles.
  Paint(PresetsHeading, {{QPalette::WindowText, c[kMinorTitle]}});
  Paint(SampleEdit, {{QPalette::Base, c[kEditBackground]}, {QPalette::Text, c[kEditText]}});
  // A drop-down list draws its closed box as a button and its open list as a view.
  for (QComboBox* combo : {SampleCombo, ColorSets}) {
    // The preset combo gets the combo colours as well, so it previews them too.
    const std::initializer_list<std::pair<QPalette::ColorRole, int>> roles = {
        {QPalette::Button, c[kComboBackground]},
        {QPalette::ButtonText, c[kComboText]},
        {QPalette::Base, c[kComboBackground]},
        {QPalette::Text, c[kComboText]}};
    Paint(combo, roles);
    // The open list is painted through its own view, so it matches the closed box.
    Paint(combo->view(), roles);
  }
  // Buttons fill their background from the Button role and write their text in WindowText;
  // Window is set as well for styles that fill from it.
  Paint(SampleRadio, {{QPalette::Window, c[kRadioBackground]},
                      {QPalette::Button, c[kRadioBackground]},
                      {QPalette::WindowText, c[kRadioText]}});
  // Painted with the same three roles as the radio sample, for the same reason.
  Paint(SampleCheck, {{QPalette::Window, c[kCheckBackground]},
                      {QPalette::Button, c[kCheckBackground]},
                      {QPalette::WindowText, c[kCheckText]}});
  // Base fills the rows' background, and Text colours the items.
  Paint(SampleList, {{QPalette::Base, c[kListBoxBackground]}, {QPalette::Text, c[kListBoxText]}});
}

}  // namespace edit
