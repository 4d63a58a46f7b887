// Text the windows cannot use, typed where a collector might type it: characters the
// collection's code page (Windows-1252) has no room for, and numbers no window can show.
// Each entry refuses it with a message or keeps its last good value; nothing crashes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <memory>

#include "dbase/Table.h"
#include "edit/TMyEditBox.h"
#include "reports/ReportGenerator.h"
#include "reports/TMyPreview.h"
#include "reports/TPageRecorder.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "ui/WindowLook.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;

// Types `text` into `widget` key by key, as a keyboard with those characters would (QTest's
// own typing knows only Latin-1).
void Type(QWidget* widget, const QString& text) {
  // Walks the text by UTF-16 units, sending a surrogate pair as one key so the widget never gets
  // half a character.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
    const QString key = text.mid(i, n);
    // With the loop's own ++i this steps past the whole key: a pair starting at i = 3 leaves the
    // next key at i = 5.
    i += n - 1;
    // Qt::Key_unknown with the key's text makes the edit insert that text as typed, whatever the
    // keyboard layout.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(widget, &release);
  }
}

// The list's item texts in row order, for comparing the whole list at once.
QStringList Items(const QListWidget& list) {
  QStringList items;
  for (int row = 0; row < list.count(); ++row) items.append(list.item(row)->text());
  return items;
}

TEST(BadInputTest, TheListEditorRefusesValuesTheCollectionCannotHold) {
  struct Typed {
    QString text;
    // The refusal must match the message word for word.
    QString refusal;  // empty when the value is added
  };
  // Entries run in order on one box, so each expected list builds on the ones before. In the
  // second entry the message names "₿", the first character in the text that is refused, not "日".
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
    // Cleared so each entry is checked only against its own messages.
    dialogs.ClearShown();
    box.AddInfo->clear();
    Type(box.AddInfo, t.text);
    // Shows the keys all reached the edit, so a refusal cannot come from lost typing.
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
    // A refused entry leaves the list as it was; an accepted one is appended at its end.
    EXPECT_EQ(Items(*box.TheList), expected);
  }
}

TEST(BadInputTest, ThePreviewTakesOnlyZoomsAndPagesItCanShow) {
  testing_support::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  ScriptedDialogs quiet;
  ASSERT_TRUE(store::MakeNewDB(quiet, folder + u"/MASTER.DBF"_s));
  QByteArray recording;
  int pages = 0;
  {
    const auto table =
        dbase::Table::Open((folder + u"/MASTER.DBF"_s).toStdString(), dbase::OpenAccess::kShared);
    // 120 records give the report more than two pages, as checked below, so page 2 can be asked
    // for.
    for (int i = 0; i < 120; ++i) {
      table->Insert();
      table->SetText("Country", "Chile");
      table->Post();
    }
    QBuffer buffer(&recording);
    buffer.open(QIODevice::ReadWrite);
    reports::TPageRecorder recorder(quiet);
    recorder.Stream = &buffer;
    reports::ReportRunSetup setup;
    setup.mode = reports::OutputMode::kPreview;
    const reports::ReportDefinition definition = reports::BuiltInReportDefinitions()[3];
    reports::ReportGenerator generator(definition, *table, setup);
    generator.Attach(recorder);
    ASSERT_TRUE(recorder.Run());
    pages = recorder.PageNumber();
  }
  ASSERT_GT(pages, 2);
  store::RecordingWorkspace workspace(folder, false);
  ScriptedDialogs dialogs;
  QBuffer stream(&recording);
  stream.open(QIODevice::ReadOnly);
  reports::TMyPreview preview(workspace, dialogs, stream, u"Complete"_s, -1);
  preview.Prepare();
  preview.show();
  // Waits up to five seconds for the preview to show its first page before anything is typed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.preview().CurrentPage() == 1; }, 5000));

  struct Zoom {
    QString typed;
    double zoom;  // what the preview shows afterwards
  };
  const double most = reports::TStreamPreview::kMaxZoom;
  // Entries run in order on one preview, and the edit is rewritten to one decimal each time: "150"
  // shows as "150.0". Values past kMaxZoom, including inf and nan, show as kMaxZoom.
  const Zoom zooms[] = {
      {u"150"_s, 150},  {u"1e300"_s, most}, {u"nan"_s, most},           {u"-5"_s, 1},
      {u"inf"_s, most}, {u"0"_s, 1},        {u"€ 5 ₿ 日本"_s, 1}, {u"75"_s, 75},
  };
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.typed.toStdString());
    preview.ZoomEdit->clear();
    Type(preview.ZoomEdit, z.typed);
    // Emitted directly, so the preview reacts without focus changes or an Enter key.
    emit preview.ZoomEdit->editingFinished();
    // Lets the event loop draw the page before the zoom is read.
    QTest::qWait(10);  // the page is drawn at that zoom
    EXPECT_DOUBLE_EQ(preview.preview().ZoomFactor(), z.zoom);
    EXPECT_EQ(preview.ZoomEdit->text(), QString::number(z.zoom, 'f', 1));
  }
  // The first entry moves to page 2. Each later entry is negative, zero, too large, not a number
  // or fractional, and leaves page 2 with the edit set back to "2".
  for (const QString& typed : {u"2"_s, u"-1"_s, u"0"_s, u"99999999999"_s, u"₿"_s, u"2.5"_s}) {
    SCOPED_TRACE(typed.toStdString());
    preview.PageEdit->clear();
    Type(preview.PageEdit, typed);
    emit preview.PageEdit->editingFinished();
    EXPECT_EQ(preview.preview().CurrentPage(), 2);
    EXPECT_EQ(preview.PageEdit->text(), u"2"_s);
  }
  // Unlike the list editor, the preview shows no message for any of these entries.
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace
