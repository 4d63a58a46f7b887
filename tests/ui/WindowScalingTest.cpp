/*
 * Checks that ShowScaled sizes a dialog and its children from a recorded design rather than from
 * their current geometry, so showing twice gives the same result. Also checks that a design record
 * holds at most kMaxDesignControls controls. ScriptedDialogs takes the place of message boxes and
 * keeps what would have been shown, so a test can assert on reported errors.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "support/ScriptedDialogs.h"
#include "ui/WindowScaling.h"

namespace ui {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

TEST(ShowScaledTest, ShowingAgainDoesNotScaleTwice) {
  ScriptedDialogs dialogs;
  QDialog dialog;
  dialog.resize(200, 100);
  auto* button = new QPushButton(u"OK"_s, &dialog);
  button->setObjectName(u"OkButton"_s);
  button->setGeometry(10, 20, 80, 32);
  QFont font = button->font();
  font.setPointSizeF(8);
  button->setFont(font);
  // A list's scroll bars and viewport are Qt's own parts and follow the list.
  auto* list = new QListWidget(&dialog);
  list->setObjectName(u"TheList"_s);
  list->setGeometry(10, 60, 100, 30);
  // Both passes expect the same numbers. At 1.25 the button's 10,20,80,32 becomes 12.5→13, 25,
  // 100, 40, and the list's height of 30 becomes 37.5→38, so the second show scales from the
  // design and not from the first result.
  for (int show = 1; show <= 2; ++show) {
    SCOPED_TRACE(show);
    ShowScaled(dialog, 1.25, dialogs);
    EXPECT_EQ(dialog.size(), QSize(250, 125));
    EXPECT_EQ(button->geometry(), QRect(13, 25, 100, 40));
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 10.0);
    EXPECT_EQ(list->geometry(), QRect(13, 75, 125, 38));
    dialog.hide();
  }
  // Neither show raised a message box.
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST(ShowScaledTest, KeepsTheDesignOfAHundredAndOneControlsAndReportsTheRest) {
  ScriptedDialogs dialogs;
  QDialog dialog;
  dialog.resize(400, 400);
  std::vector<QLabel*> labels;
  for (int i = 0; i < kMaxDesignControls + 2; ++i) {
    auto* label = new QLabel(u"x"_s, &dialog);
    label->setObjectName(u"Label%1"_s.arg(i));
    label->setGeometry(i, 10, 20, 10);
    labels.push_back(label);
  }
  RecordDesign(dialog, dialogs);
  RecordDesign(dialog, dialogs);  // a second call keeps the first record and says nothing
  ASSERT_EQ(dialogs.Texts(), (std::vector<std::pair<QString, QString>>{
                                 {u"Error"_s, u"Too many compenents to save dimensions."_s}}));
  ShowScaled(dialog, 2.0, dialogs);
  // Label i sits at x = i, so doubling the last recorded label gives x 200 only when
  // kMaxDesignControls is 101.
  EXPECT_EQ(labels[kMaxDesignControls - 1]->geometry(), QRect(200, 20, 40, 20));
  // Past the limit a control keeps whatever geometry it has.
  EXPECT_EQ(labels[kMaxDesignControls]->geometry(), QRect(kMaxDesignControls, 10, 20, 10));
  // The single message is the one from RecordDesign; showing adds none.
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

}  // namespace
}  // namespace ui
