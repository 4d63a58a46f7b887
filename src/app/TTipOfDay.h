// The "Tip of the Day" window: one tip at a time, the next on request, and the choice of
// seeing it at every start.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace app {

class TTipOfDay : public QDialog {
  Q_OBJECT

 public:
  // Starts at tip `first_tip` (1..kTipCount); `show_tips` ticks the check box.
  TTipOfDay(bool show_tips, int first_tip, QWidget* parent = nullptr);

  int tip() const { return tip_; }
  // What the check box says now: the Show Tips setting once the window has closed.
  bool show_tips() const;

  QLabel* TipComment;
  QPushButton* CloseButton;
  QPushButton* NextTipButton;
  QCheckBox* ShowTipsCheck;

 private:
  void NextTipButtonClick();
  void ShowTip(int number);

  int tip_ = 1;
};

}  // namespace app
