/*
 * Checks the tip-of-the-day window: Next wraps from the last tip to the first, the captions and
 * show-tips check box are right, and the shown window is framed and fixed in size. It also checks
 * that RandomTip only draws numbers from 1 to kTipCount, and that every one of them turns up.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/TTipOfDay.h"
#include "app/Tips.h"
#include "support/ScriptedDialogs.h"
#include "ui/WindowLook.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TTipOfDayTest, NextTipAfterTheLastIsTheFirst) {
  // Starting at tip kTipCount, the last one, makes the first Next click wrap round to tip 1
  // instead of stepping past the end.
  TTipOfDay tips(true, kTipCount, nullptr);
  auto* comment = tips.findChild<QLabel*>(u"TipComment"_s);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->text(),
            u"A \"Browse Mode\" is available where a user has access to the data, but cannot "
            u"change it."_s);

  QTest::mouseClick(tips.NextTipButton, Qt::LeftButton);
  EXPECT_EQ(tips.tip(), 1);
  EXPECT_EQ(comment->text(), u"You can rename database fields to your liking."_s);

  QTest::mouseClick(tips.NextTipButton, Qt::LeftButton);
  EXPECT_EQ(comment->text(), u"You can edit data directly on the Main Window Viewer."_s);
}

TEST(TTipOfDayTest, ShowsItsCaptionsAndTheShowTipsChoice) {
  // Built with false, the check box starts clear, and a single click turns show_tips() on, so the
  // getter follows the box.
  TTipOfDay tips(false, 5, nullptr);
  EXPECT_EQ(tips.windowTitle(), u"Tip of the Day"_s);
  EXPECT_EQ(tips.findChild<QLabel*>(u"TipHeading"_s)->text(), u"Did you know?"_s);
  EXPECT_EQ(tips.CloseButton->text(), u"&Close"_s);
  EXPECT_EQ(tips.NextTipButton->text(), u"&Next Tip"_s);
  EXPECT_EQ(tips.ShowTipsCheck->text(), u"&Show Tips at Startup"_s);

  EXPECT_FALSE(tips.show_tips());
  tips.ShowTipsCheck->click();
  EXPECT_TRUE(tips.show_tips());
}

TEST(TTipOfDayTest, ShowsWithOnlyATitleMenuAndCloseBoxAtOneSize) {
  testing_support::ScriptedDialogs dialogs;
  TTipOfDay tips(true, 1, nullptr);
  ui::WindowLook look;
  look.scale_factor = 2.0;
  // Even at a 2.0 scale factor the window comes out fixed at one size, with equal minimum and
  // maximum, and showing it raises no dialog.
  ui::ShowWindow(tips, look, dialogs);
  EXPECT_EQ(tips.windowFlags(), ui::kDialogFrame);
  EXPECT_EQ(tips.minimumSize(), tips.size());
  EXPECT_EQ(tips.maximumSize(), tips.size());
  // Held at its size, the window still has room for what it shows.
  EXPECT_TRUE(tips.rect().contains(tips.CloseButton->geometry()));
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(TipsTest, EveryStartingTipIsOneOfTheTwentyFour) {
  // Sized kTipCount + 1 so that a tip number indexes it directly, which leaves seen[0] unused.
  bool seen[kTipCount + 1] = {};
  for (int i = 0; i < 2000; ++i) {
    const int tip = RandomTip();
    ASSERT_GE(tip, 1);
    ASSERT_LE(tip, kTipCount);
    seen[tip] = true;
  }
  for (int tip = 1; tip <= kTipCount; ++tip) EXPECT_TRUE(seen[tip]) << "tip " << tip;
}

}  // namespace
}  // namespace app
