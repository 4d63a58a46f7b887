// Text the windows cannot use, typed where a collector might type it: characters the
// collection's code page (Windows-1252) has no room for, and numbers no window can show.
// Each entry refuses it with a message or keeps its last good value; nothing crashes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "edit/TMyEditBox.h"
#include "support/ScriptedDialogs.h"
#include "ui/WindowLook.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// Types `text` into `widget` key by key, as a keyboard with those characters would (QTest's
// own typing knows only Latin-1).
void Type(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
    const QString key = text.mid(i, n);
    i += n - 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(widget, &release);
  }
}

QStringList Items(const QListWidget& list) {
  QStringList items;
  for (int row = 0; row < list.count(); ++row) items.append(list.item(row)->text());
  return items;
}

TEST(BadInputTest, TheListEditorRefusesValuesTheCollectionCannotHold) {
  struct Typed {
    QString text;
    QString refusal;  // empty when the value is added
  };
  const Typed typed[] = {
      {u"€ 5"_s, {}},
      {u"€ 5 ₿ 日本"_s, u"The character \"₿\" cannot be stored in the field Country."_s},
      {u"日本"_s, u"The character \"日\" cannot be stored in the field Country."_s},
      {u"Curaçao"_s, {}},
  };
  ScriptedDialogs dialogs;
  edit::TMyEditBox box(edit::ListKind::kCountry, u"Country"_s, 20, {u"Peru"_s}, dialogs,
                       ui::WindowLook());
  box.show();
  QStringList expected{u"Peru"_s};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text.toStdString());
    dialogs.ClearShown();
    box.AddInfo->clear();
    Type(box.AddInfo, t.text);
    ASSERT_EQ(box.AddInfo->text(), t.text);
    box.AddButton->click();
    if (t.refusal.isEmpty()) {
      expected.append(t.text);
      EXPECT_TRUE(dialogs.Texts().empty());
    } else {
      EXPECT_EQ(dialogs.Texts(),
                (std::vector<std::pair<QString, QString>>{{u"Error"_s, t.refusal}}));
      // Left as typed, to be put right.
      EXPECT_EQ(box.AddInfo->text(), t.text);
    }
    EXPECT_EQ(Items(*box.TheList), expected);
  }
}

}  // namespace
