// The "Color Configuration" window: edits a working copy of one window scheme's thirteen
// colours (or of the Main scheme, for all windows), one colour at a time through the colour
// dialog or all at once from a predefined combination, previews them on sample controls of
// its own, and on Ok writes them back to the chosen scheme or to all five.
#pragma once

#include <QDialog>
#include <array>

#include "edit/ColorSchemes.h"
#include "store/Dialogs.h"
#include "ui/WindowLook.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace edit {

class TColorConfig : public QDialog {
  Q_OBJECT

 public:
  // `schemes` is written only by Ok and must outlive the window. The window shows in the
  // fonts, scale and raise of `look`; its colours are always the working colours, so a colour
  // scheme in `look` is ignored.
  TColorConfig(ColorTarget target, WindowColors& schemes, store::Dialogs& dialogs,
               const ui::WindowLook& look, QWidget* parent = nullptr);

  // Shows the window modally in its look (ui::ShowWindow) and returns when it closes:
  // QDialog::Accepted after Ok.
  int Execute();

  // The working copy as it stands.
  const store::ColorSet& colors() const { return colors_; }
  // True once Ok has written the Main scheme; the main window then repaints at once.
  bool main_changed() const { return main_changed_; }

  // Colour buttons, by group.
  QPushButton* MainBack;
  QPushButton* MajorTitles;
  QPushButton* MinorTitles;
  QPushButton* EditBoxText;
  QPushButton* EditBoxBack;
  QPushButton* ComboText;
  QPushButton* ComboBack;
  QPushButton* RadioText;
  QPushButton* RadioBack;
  QPushButton* CheckText;
  QPushButton* CheckBack;
  QPushButton* ListText;
  QPushButton* ListBack;

  // The previews. The window itself shows the background; the group headings show the
  // major title colour and PresetsHeading the minor title colour.
  std::array<QLabel*, 6> GroupHeadings{};
  QLabel* PresetsHeading;
  QLineEdit* SampleEdit;
  QComboBox* SampleCombo;
  QRadioButton* SampleRadio;
  QCheckBox* SampleCheck;
  QListWidget* SampleList;

  // Selection only: an empty entry, then kColorPresets in order.
  QComboBox* ColorSets;
  QPushButton* Ok;
  QPushButton* Cancel;

 private:
  // A framed group at `geometry` with its heading; the heading goes into GroupHeadings[slot].
  QFrame* MakeGroup(int slot, const QString& name, const QString& heading, const QRect& geometry);
  QPushButton* MakeColorButton(QWidget* group, const QString& name, const QString& caption,
                               ColorIndex index, const QRect& geometry);

  void ColorButtonClick(ColorIndex index);
  void ColorSetsClick(int entry);
  void OkClick();
  // Gives every preview the working colours.
  void PaintSamples();

  // Fixed for the window's life.
  const ColorTarget target_;
  WindowColors& schemes_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;  // without colours

  // What the user has chosen so far; reaches the schemes only through Ok.
  store::ColorSet colors_;
  bool main_changed_ = false;
};

}  // namespace edit
