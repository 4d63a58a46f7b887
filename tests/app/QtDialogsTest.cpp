/*
 * Exercises the Qt-backed dialog layer. It checks file filters rewritten so their patterns match
 * either letter case, the font dialog's preset, and the typeface name kept after a choice. It also
 * checks the keys that answer yes/no and yes/no/cancel boxes, the boxes' fixed frame and size, and
 * the cursor shown during a wait. Modal windows are driven through OnNextModal, which hands the
 * next modal widget to a callback while the call that opened it is still blocked. Each callback
 * must accept or close its window, or that call never returns.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QTest>
#include <functional>

#include "app/QtDialogs.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"
#include "ui/WindowLook.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;

// Only the extension after "*." gets one bracket pair per letter, so "*.DBF" becomes
// "*.[dD][bB][fF]". A bare "*", and text with no pattern at all, pass through unchanged.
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

// The stored typefaces are served by the metric-compatible Liberation families.
TEST(FontDialogTest, StartsOnTheFamilyDrawnWithTheStoredStylesAndSize) {
  // Each stored typeface must come back as a family the font database really has, with bold,
  // italic and the point size of 14 carried over. A name that is already installed, such as
  // Liberation Sans, maps to itself.
  const struct {
    QString stored;
    QString served;
    bool bold, italic;
  } cases[] = {
      {u"Arial"_s, u"Liberation Sans"_s, true, true},
      {u"Times New Roman"_s, u"Liberation Serif"_s, false, true},
      {u"Courier New"_s, u"Liberation Mono"_s, true, false},
      {u"Liberation Sans"_s, u"Liberation Sans"_s, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    store::GridFont font;
    font.name = c.stored;
    font.size = 14;
    font.bold = c.bold;
    font.italic = c.italic;
    const QFont preset = FontDialogPreset(font);
    EXPECT_EQ(preset.family(), c.served);
    EXPECT_TRUE(QFontDatabase::families().contains(preset.family()));
    EXPECT_EQ(preset.bold(), c.bold);
    EXPECT_EQ(preset.italic(), c.italic);
    EXPECT_EQ(preset.pointSize(), 14);
  }
}

// The stored name survives only when the family chosen is the one that name is drawn with: Arial
// picked as Liberation Sans stays Arial. Arial picked as Liberation Serif or DejaVu Sans is stored
// as the family picked.
TEST(FontDialogTest, TheFamilyAStoredNameIsDrawnWithKeepsThatName) {
  const struct {
    QString stored, chosen, kept;
  } cases[] = {
      {u"Arial"_s, u"Liberation Sans"_s, u"Arial"_s},
      {u"Times New Roman"_s, u"Liberation Serif"_s, u"Times New Roman"_s},
      {u"Arial"_s, u"Liberation Serif"_s, u"Liberation Serif"_s},
      {u"Arial"_s, u"DejaVu Sans"_s, u"DejaVu Sans"_s},
      {u"Liberation Sans"_s, u"Liberation Sans"_s, u"Liberation Sans"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredTypeface(c.stored, c.chosen), c.kept)
        << c.stored.toStdString() << " -> " << c.chosen.toStdString();
  }
}

// The font's name is left at GridFont's default, which the first case expects back as Arial.
// `shown` records what the dialog opened with, so both cases also check the preset: Liberation
// Sans, bold and italic.
TEST(FontDialogTest, OkOnTheUnchangedDialogGivesBackTheStoredFont) {
  QtDialogs dialogs;
  store::GridFont arial;
  arial.size = 12;
  arial.bold = true;
  arial.italic = true;
  const struct {
    const char* sentence;
    QString pick;  // the family picked in the dialog; empty: none
    QString stored;
  } cases[] = {
      {"OK at once keeps Arial", QString(), u"Arial"_s},
      {"another family is stored as picked", u"Liberation Serif"_s, u"Liberation Serif"_s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    QFont shown;
    OnNextModal([&](QWidget* window) {
      auto* dialog = qobject_cast<QFontDialog*>(window);
      // A window other than a font dialog is closed, so ChooseFont returns and the test fails
      // rather than hangs.
      if (dialog == nullptr) {
        ADD_FAILURE() << "not a font dialog";
        window->close();
        return;
      }
      shown = dialog->currentFont();
      // The new family keeps size 12, so the second case changes the family alone.
      if (!c.pick.isEmpty()) dialog->setCurrentFont(QFont(c.pick, 12));
      dialog->accept();
    });
    // ChooseFont blocks in the dialog's own event loop, and the callback queued above runs inside
    // it.
    const std::optional<store::GridFont> chosen = dialogs.ChooseFont(arial);
    EXPECT_EQ(shown.family(), u"Liberation Sans"_s);
    EXPECT_TRUE(shown.bold());
    EXPECT_TRUE(shown.italic());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, c.stored);
    if (c.pick.isEmpty()) {
      // Only when nothing was picked must the whole font, size and styles included, equal the one
      // passed in.
      EXPECT_EQ(*chosen, arial);
    }
  }
}

TEST(QtDialogsTest, QuestionsTakeNoOnEnterAndYesOnlyWhenClicked) {
  QtDialogs dialogs;
  QString caption;
  OnNextModal([&caption](QWidget* box) {
    caption = box->windowTitle();
    // Return goes to the box's default button, which must be No; this test expects a plain Enter
    // to refuse the deletion.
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
    // A true answer comes only from clicking Yes itself.
    message->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(dialogs.Ask(u"Confirm"_s, u"Delete this record?"_s));
}

TEST(QtDialogsTest, ThreeWayQuestionsTakeNoOnEnterAndCancelOnEscape) {
  QtDialogs dialogs;
  const QString text = u"Data has changed.  Update this record before creating new one?"_s;
  // Return answers No and Escape answers Cancel; Yes again needs a click on its own button.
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

TEST(QtDialogsTest, BoxesHaveOnlyATitleMenuAndCloseBoxAndOneSize) {
  QtDialogs dialogs;
  const struct {
    const char* kind;
    std::function<void()> show;
  } boxes[] = {
      {"message",
       [&] { dialogs.ShowMessage(u"Error"_s, u"Invalid date."_s, store::MessageIcon::kError); }},
      {"question", [&] { dialogs.Ask(u"Confirm"_s, u"Continue?"_s); }},
      {"three-way question", [&] { dialogs.AskYesNoCancel(u"Warning"_s, u"Update?"_s); }},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.kind);
    // The callback copies the window's flags and sizes before Escape closes it, because the window
    // is gone once show() returns.
    Qt::WindowFlags flags;
    QSize size, minimum, maximum;
    OnNextModal([&](QWidget* window) {
      flags = window->windowFlags();
      size = window->size();
      minimum = window->minimumSize();
      maximum = window->maximumSize();
      QTest::keyClick(window, Qt::Key_Escape);
    });
    box.show();
    EXPECT_EQ(flags, ui::kDialogFrame);
    // A minimum and a maximum both equal to the current size leave the box one size only.
    EXPECT_EQ(minimum, size);
    EXPECT_EQ(maximum, size);
  }
}

TEST(QtDialogsTest, MessagesShowTheNormalCursorInsideAWait) {
  QtDialogs dialogs;
  // BeginWait sets the wait cursor as the application's override cursor.
  dialogs.BeginWait();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  Qt::CursorShape during = Qt::WaitCursor;
  QString text;
  // Inside the message the override cursor must be the arrow, and afterwards the wait cursor
  // again, so ShowMessage puts back the cursor it replaced.
  OnNextModal([&](QWidget* box) {
    during = QApplication::overrideCursor()->shape();
    text = qobject_cast<QMessageBox*>(box)->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  dialogs.ShowMessage(u"Error"_s, u"Invalid file type selected."_s, store::MessageIcon::kError);
  EXPECT_EQ(during, Qt::ArrowCursor);
  EXPECT_EQ(text, u"Invalid file type selected."_s);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // EndWait leaves no override cursor behind.
  dialogs.EndWait();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace app
