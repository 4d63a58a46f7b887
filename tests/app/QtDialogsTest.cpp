#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QTest>

#include "app/QtDialogs.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;

TEST(QtDialogsTest, FilterPatternsMatchEitherLetterCase) {
  const struct {
    QString filter;
    QString expected;
  } cases[] = {
      {u"Database Files (*.DBF)"_s, u"Database Files (*.[dD][bB][fF])"_s},
      {u"Text (*.txt *.ASC)"_s, u"Text (*.[tT][xX][tT] *.[aA][sS][cC])"_s},
      {u"All Files (*)"_s, u"All Files (*)"_s},
      {u"No patterns"_s, u"No patterns"_s},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaseInsensitiveFilter(c.filter), c.expected) << c.filter.toStdString();
}

TEST(QtDialogsTest, QuestionsTakeNoOnEnterAndYesOnlyWhenClicked) {
  QtDialogs dialogs;
  QString caption;
  OnNextModal([&caption](QWidget* box) {
    caption = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_FALSE(dialogs.Ask(u"Confirm"_s, u"Delete this record?"_s));
  EXPECT_EQ(caption, u"Confirm"_s);

  OnNextModal([](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    if (message == nullptr) {
      ADD_FAILURE() << "not a message box";
      box->close();
      return;
    }
    message->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(dialogs.Ask(u"Confirm"_s, u"Delete this record?"_s));
}

TEST(QtDialogsTest, ThreeWayQuestionsTakeNoOnEnterAndCancelOnEscape) {
  QtDialogs dialogs;
  const QString text = u"Data has changed.  Update this record before creating new one?"_s;
  OnNextModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
  EXPECT_EQ(dialogs.AskYesNoCancel(u"Warning"_s, text), store::Answer::kNo);
  OnNextModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(dialogs.AskYesNoCancel(u"Warning"_s, text), store::Answer::kCancel);
  OnNextModal([](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
      message->button(QMessageBox::Yes)->click();
    } else {
      ADD_FAILURE() << "not a message box";
      box->close();
    }
  });
  EXPECT_EQ(dialogs.AskYesNoCancel(u"Warning"_s, text), store::Answer::kYes);
}

TEST(QtDialogsTest, MessagesShowTheNormalCursorInsideAWait) {
  QtDialogs dialogs;
  dialogs.BeginWait();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  Qt::CursorShape during = Qt::WaitCursor;
  QString text;
  OnNextModal([&](QWidget* box) {
    during = QApplication::overrideCursor()->shape();
    text = qobject_cast<QMessageBox*>(box)->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  dialogs.ShowMessage(u"Error"_s, u"Invalid file type selected."_s, store::MessageIcon::kError);
  EXPECT_EQ(during, Qt::ArrowCursor);
  EXPECT_EQ(text, u"Invalid file type selected."_s);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  dialogs.EndWait();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace app
