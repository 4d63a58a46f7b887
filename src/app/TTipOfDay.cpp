/*
 * Builds the tip window: a bold heading and the tip text on a card, with the check box and two
 * buttons below. The constructor shows `first_tip`, and Next Tip steps through the tips with
 * NextTip, remembering the number in `tip_`. Close accepts the dialog, after which the caller
 * reads the check box through show_tips() as the new setting.
 */
#include "app/TTipOfDay.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Tips.h"

namespace app {

using namespace Qt::Literals::StringLiterals;

TTipOfDay::TTipOfDay(bool show_tips, int first_tip, QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Tip of the Day"_s);
  setObjectName(u"TTipOfDay"_s);

  auto* heading = new QLabel(u"Did you know?"_s, this);
  heading->setObjectName(u"TipHeading"_s);
  QFont heading_font = heading->font();
  heading_font.setBold(true);
  // The heading is 1.4 times the label's usual point size; for example, 9 pt becomes 12.6 pt.
  heading_font.setPointSizeF(heading_font.pointSizeF() * 1.4);
  heading->setFont(heading_font);

  // The tip sits on a white card, as a note beside the window's usual grey.
  auto* card = new QFrame(this);
  card->setFrameShape(QFrame::StyledPanel);
  card->setFrameShadow(QFrame::Sunken);
  card->setAutoFillBackground(true);
  QPalette card_palette = card->palette();
  // The card fills with the Base colour, the one edit fields use. setAutoFillBackground above is
  // what makes the frame paint it at all.
  card_palette.setColor(QPalette::Window, card_palette.color(QPalette::Base));
  card->setPalette(card_palette);

  TipComment = new QLabel(card);
  TipComment->setObjectName(u"TipComment"_s);
  // Plain text, so quotes, equals signs or angle brackets in a tip show as written and are never
  // read as markup.
  TipComment->setTextFormat(Qt::PlainText);
  TipComment->setWordWrap(true);
  TipComment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TipComment->setTextInteractionFlags(Qt::TextSelectableByMouse);
  TipComment->setMinimumSize(320, 90);
  auto* card_layout = new QVBoxLayout(card);
  card_layout->addWidget(heading);
  card_layout->addWidget(TipComment, 1);

  ShowTipsCheck = new QCheckBox(u"&Show Tips at Startup"_s, this);
  ShowTipsCheck->setObjectName(u"ShowTipsCheck"_s);
  ShowTipsCheck->setChecked(show_tips);
  NextTipButton = new QPushButton(u"&Next Tip"_s, this);
  NextTipButton->setObjectName(u"NextTipButton"_s);
  // Without auto-default, Next Tip does not become the default button when it has focus, so Enter
  // always goes to Close.
  NextTipButton->setAutoDefault(false);
  CloseButton = new QPushButton(u"&Close"_s, this);
  CloseButton->setObjectName(u"CloseButton"_s);
  CloseButton->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ShowTipsCheck);
  buttons->addStretch(1);
  buttons->addWidget(NextTipButton);
  buttons->addWidget(CloseButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(card, 1);
  layout->addLayout(buttons);

  connect(NextTipButton, &QPushButton::clicked, this, &TTipOfDay::NextTipButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  // ShowTip stores the number before fetching its text. A number outside 1..kTipCount makes
  // TipText throw std::out_of_range.
  ShowTip(first_tip);
}

bool TTipOfDay::show_tips() const { return ShowTipsCheck->isChecked(); }

// This wraps around: from tip 24, NextTip gives 1.
void TTipOfDay::NextTipButtonClick() { ShowTip(NextTip(tip_)); }

void TTipOfDay::ShowTip(int number) {
  tip_ = number;
  TipComment->setText(TipText(number));
}

}  // namespace app
