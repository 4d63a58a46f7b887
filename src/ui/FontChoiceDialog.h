// The font dialog for fonts that carry a colour and may only take some sizes (the report
// fonts): typeface, a size from a range, bold, italic, underline, strike-out and the colour,
// with a sample. Qt's own font dialog offers every size and no colour.
#pragma once

#include <QDialog>

#include "store/Settings.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;

namespace ui {

class FontChoiceDialog : public QDialog {
  Q_OBJECT

 public:
  // Preset to `font`; a size outside min_size..max_size shows as the nearest one allowed.
  FontChoiceDialog(const store::GridFont& font, int min_size, int max_size,
                   QWidget* parent = nullptr);

  // The font as chosen: the preset's typeface name is kept when the user left the face alone.
  store::GridFont chosen() const;

  QFontComboBox* FaceBox;
  QComboBox* SizeBox;
  QCheckBox* BoldCheck;
  QCheckBox* ItalicCheck;
  QCheckBox* UnderlineCheck;
  QCheckBox* StrikeOutCheck;
  QPushButton* ColorButton;
  QLabel* Sample;

 private:
  void ShowSample();
  void ChooseColor();

  const store::GridFont preset_;
  int color_;
};

}  // namespace ui
