/*
 * Drives the list editor TMyEditBox and the miscellaneous-values chooser TMyMiscellaneous as live
 * widgets. QTest key and mouse events act on them, and ScriptedDialogs answers and records their
 * message boxes. EditBoxTest shows a non-modal editor to check captions, fixed size, Add, Delete
 * and Sort. EditListTest runs the modal EditList path: OnNextModal must be set before the call so
 * its handler can press buttons inside the dialog, and afterwards the test checks the in-memory
 * PickLists and the list files on disk. MiscellaneousTest writes MISC.LST before each test and
 * checks what the chooser offers, preselects and returns.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "edit/PickLists.h"
#include "edit/TMyEditBox.h"
#include "edit/TMyMiscellaneous.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;
using testing_support::WriteBytes;

// TempDir gives a std::string path, and the Qt file helpers need a QString.
QString Folder(const TempDir& dir) { return QString::fromStdString(dir.path()); }

// The application's fonts and colours at the chosen screen size.
ui::WindowLook ScaledLook(double scale_factor) {
  // Only the scale is set; fonts and colours keep WindowLook's defaults.
  ui::WindowLook look;
  look.scale_factor = scale_factor;
  return look;
}

// Row texts in display order, for comparing a list widget with an expected QStringList.
QStringList Texts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts.append(list.item(row)->text());
  return texts;
}

// Selected rows in ascending order, so several selections compare as one plain list.
QList<int> SelectedRows(const QListWidget& list) {
  QList<int> rows;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->isSelected()) rows.append(row);
  }
  return rows;
}

// A list editor on `items`, shown (not modal) so a test can drive it.
class EditBoxTest : public ::testing::Test {
 protected:
  // Replacing box_ destroys any editor from an earlier call, so each pass of a case loop starts on
  // a new window. 20 is the entry's width limit, which the first test sees cut a typed name.
  void Open(const QStringList& items, double scale_factor = 1.0) {
    box_ = std::make_unique<TMyEditBox>(ListKind::kCountry, u"Country"_s, 20, items, dialogs_,
                                        ScaledLook(scale_factor));
    box_->show();
  }

  // Holds queued answers and records the texts of any confirmation the editor raises.
  ScriptedDialogs dialogs_;
  std::unique_ptr<TMyEditBox> box_;
};

// The buttons are looked up by object name, so the public members and the widget tree must agree.
TEST_F(EditBoxTest, ShowsItsCaptionsAndFocusesTheListOnItsFirstItem) {
  Open({u"Chile"_s, u"Peru"_s});
  EXPECT_EQ(box_->windowTitle(), u"Edit \"Country\" List"_s);
  const std::pair<const char*, QString> buttons[] = {
      {"AddButton", u"&Add"_s}, {"DeleteButton", u"&Delete"_s}, {"SortButton", u"&Sort"_s},
      {"OkButton", u"&Ok"_s},   {"CancelButton", u"&Cancel"_s},
  };
  for (const auto& [name, caption] : buttons) {
    const auto* button = box_->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text(), caption);
  }
  EXPECT_EQ(box_->findChild<QLineEdit*>(u"AddInfo"_s), box_->AddInfo);
  EXPECT_EQ(box_->findChild<QListWidget*>(u"TheList"_s), box_->TheList);
  EXPECT_EQ(box_->focusWidget(), box_->TheList);
  EXPECT_EQ(SelectedRows(*box_->TheList), QList<int>{0});

  // The entry takes no more than the field's width.
  QTest::keyClicks(box_->AddInfo, u"Central African Republic"_s);
  EXPECT_EQ(box_->AddInfo->text(), u"Central African Repu"_s);
}

TEST_F(EditBoxTest, EmptyListHasNothingSelected) {
  Open({});
  EXPECT_EQ(box_->TheList->count(), 0);
  EXPECT_TRUE(box_->TheList->selectedItems().isEmpty());
}

// At scale 1.25 the window is 375 by 413 and held there by equal minimum and maximum sizes. Hiding
// and showing it again must not resize it.
TEST_F(EditBoxTest, ShownAtTheChosenScreenSizeAndHeldThere) {
  Open({}, 1.25);
  EXPECT_EQ(box_->size(), QSize(375, 413));
  EXPECT_EQ(box_->minimumSize(), box_->size());
  EXPECT_EQ(box_->maximumSize(), box_->size());
  EXPECT_EQ(box_->OkButton->geometry(), QRect(150, 365, 100, 35));
  box_->hide();
  box_->show();
  EXPECT_EQ(box_->size(), QSize(375, 413));
}

// Add trims the text, ignores blank entries, appends duplicates, clears the entry and puts focus
// back on it.
TEST_F(EditBoxTest, AddAppendsTheTrimmedTextEvenWhenAlreadyListed) {
  Open({u"Peru"_s, u"Chile"_s});
  QTest::keyClicks(box_->AddInfo, u"  Peru  "_s);
  box_->AddButton->click();
  EXPECT_EQ(box_->AddInfo->text(), u""_s);
  EXPECT_EQ(box_->focusWidget(), box_->AddInfo);
  QTest::keyClicks(box_->AddInfo, u"   "_s);
  box_->AddButton->click();
  EXPECT_EQ(box_->AddInfo->text(), u""_s);
  // Enter in the entry field adds as well, and does not close the window.
  QTest::keyClicks(box_->AddInfo, u"Japan"_s);
  QTest::keyClick(box_->AddInfo, Qt::Key_Return);
  EXPECT_TRUE(box_->isVisible());
  EXPECT_EQ(box_->items(), (QStringList{u"Peru"_s, u"Chile"_s, u"Peru"_s, u"Japan"_s}));
}

// The current row sets the selection. clearSelection comes first so the -1 case really has nothing
// selected.
TEST_F(EditBoxTest, DeleteSelectsTheItemThatTakesThePlaceOfTheRemovedOne) {
  struct Case {
    const char* name;
    QStringList items;
    int selected;  // -1: none
    QStringList left;
    QList<int> selected_after;
  };
  const Case cases[] = {
      {"from the middle, the next moves up", {u"a"_s, u"b"_s, u"c"_s}, 1, {u"a"_s, u"c"_s}, {1}},
      {"the last, the new last", {u"a"_s, u"b"_s, u"c"_s}, 2, {u"a"_s, u"b"_s}, {1}},
      {"the only one, nothing", {u"a"_s}, 0, {}, {}},
      {"nothing selected, nothing deleted", {u"a"_s, u"b"_s}, -1, {u"a"_s, u"b"_s}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.items);
    box_->TheList->clearSelection();
    if (c.selected >= 0) box_->TheList->setCurrentRow(c.selected);
    box_->DeleteButton->click();
    EXPECT_EQ(box_->items(), c.left);
    EXPECT_EQ(SelectedRows(*box_->TheList), c.selected_after);
  }
}

// The first answer declines and the order stays. The second accepts, and the case-insensitive sort
// puts Banana between apple and cherry. The selection follows cherry from row 0 to row 2.
TEST_F(EditBoxTest, SortAsksFirstAndSortsWithoutRegardToCase) {
  Open({u"cherry"_s, u"apple"_s, u"Banana"_s});
  box_->TheList->setCurrentRow(0);
  dialogs_.QueueAnswer(false);
  box_->SortButton->click();
  EXPECT_EQ(box_->items(), (QStringList{u"cherry"_s, u"apple"_s, u"Banana"_s}));

  dialogs_.QueueAnswer(true);
  box_->SortButton->click();
  EXPECT_EQ(box_->items(), (QStringList{u"apple"_s, u"Banana"_s, u"cherry"_s}));
  // The selected value is still the one selected.
  EXPECT_EQ(SelectedRows(*box_->TheList), QList<int>{2});
  const std::pair<QString, QString> question{
      u"Confirm"_s, u"Are you sure you want to sort the data?  Sorting cannot be undone."_s};
  // Both clicks asked the same question, whether it was declined or not.
  EXPECT_EQ(dialogs_.Texts(), (std::vector{question, question}));

  // Later additions go to the end, unsorted.
  QTest::keyClicks(box_->AddInfo, u"Apricot"_s);
  box_->AddButton->click();
  EXPECT_EQ(box_->items().last(), u"Apricot"_s);
  // Fails if a queued answer was never used.
  dialogs_.ExpectAllUsed();
}

// A data folder with default lists and a database that has its own.
class EditListTest : public ::testing::Test {
 protected:
  // The .001 and .003 files back the country and condition lists checked below, one CR LF-ended
  // line per item. LoadAllList reads them into lists_.
  void SetUp() override {
    WriteBytes(base_ + u".001"_s, "Chile\r\nPeru\r\n");
    WriteBytes(base_ + u".002"_s, "Ships\r\n");
    WriteBytes(base_ + u".003"_s, "Fine\r\n");
    lists_.LoadAllList(base_, home_);
  }

  TempDir dir_;
  const QString home_ = Folder(dir_);
  // The base name without an extension; each list file adds its number as the extension.
  const QString base_ = Folder(dir_) + u"/MASTER"_s;
  ScriptedDialogs dialogs_;
  PickLists lists_;
};

// The handler runs once EditList's dialog is open and clicks Add, Delete and Cancel. EditList then
// returns false: the list in memory and its file keep their contents, and the folder still holds
// only its three files.
TEST_F(EditListTest, CancelChangesNeitherListsNorFiles) {
  OnNextModal([](QWidget* modal) {
    auto* box = qobject_cast<TMyEditBox*>(modal);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box->AddInfo, u"Japan"_s);
    box->AddButton->click();
    box->DeleteButton->click();
    box->CancelButton->click();
  });
  EXPECT_FALSE(
      TMyEditBox::EditList(ListKind::kCountry, lists_, home_, base_, dialogs_, ScaledLook(1.0)));
  EXPECT_EQ(lists_.items(PickList::kCountry), (QStringList{u"Chile"_s, u"Peru"_s}));
  EXPECT_EQ(ReadBytes(base_ + u".001"_s), QByteArray("Chile\r\nPeru\r\n"));
  EXPECT_EQ(QDir(home_).entryList(QDir::Files).size(), 3);
}

// The .003 file is changed on disk after loading, so the bytes written must come from the list in
// memory: Fine plus the added entry. The country file keeps its bytes.
TEST_F(EditListTest, OkReplacesTheListAndWritesTheDatabaseFiles) {
  WriteBytes(base_ + u".003"_s, "changed on disk, overwritten by the list in memory\r\n");
  OnNextModal([](QWidget* modal) {
    auto* box = qobject_cast<TMyEditBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Edit \"Condition\" List"_s);
    EXPECT_EQ(box->AddInfo->maxLength(), 30);
    QTest::keyClicks(box->AddInfo, u"Extremely Fine"_s);
    box->AddButton->click();
    box->OkButton->click();
  });
  EXPECT_TRUE(
      TMyEditBox::EditList(ListKind::kCondition, lists_, home_, base_, dialogs_, ScaledLook(1.0)));
  EXPECT_EQ(lists_.items(PickList::kCondition), (QStringList{u"Fine"_s, u"Extremely Fine"_s}));
  EXPECT_EQ(ReadBytes(base_ + u".003"_s), QByteArray("Fine\r\nExtremely Fine\r\n"));
  EXPECT_EQ(ReadBytes(base_ + u".001"_s), QByteArray("Chile\r\nPeru\r\n"));
}

// Miscellaneous has no file next to the database; its list is MISC.LST in the home folder, and Ok
// creates it when it is absent.
TEST_F(EditListTest, MiscellaneousStartsEmptyWithoutItsFileAndOkCreatesIt) {
  OnNextModal([](QWidget* modal) {
    auto* box = qobject_cast<TMyEditBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Edit \"Miscellaneous\" List"_s);
    EXPECT_EQ(box->TheList->count(), 0);
    QTest::keyClicks(box->AddInfo, u"Proof"_s);
    box->AddButton->click();
    box->OkButton->click();
  });
  EXPECT_TRUE(TMyEditBox::EditList(ListKind::kMiscellaneous, lists_, home_, base_, dialogs_,
                                   ScaledLook(1.0)));
  EXPECT_EQ(ReadBytes(home_ + u"/MISC.LST"_s), QByteArray("Proof\r\n"));
  EXPECT_EQ(lists_.items(PickList::kCountry), (QStringList{u"Chile"_s, u"Peru"_s}));
}

// The look passed in decides the dialog's appearance. Slot 3 of the configure scheme, the edit
// background, becomes the entry's Base colour, and the database button font reaches the buttons.
TEST_F(EditListTest, TheEditorShowsInTheConfigureColoursAndTheFonts) {
  store::RecordingWorkspace workspace{home_, false};
  store::DatabaseSettings& database = workspace.settings().database;
  const QColor edit_back(12, 200, 90);
  database.window_colors[ui::kConfigureColors][3] = ui::SettingFromColor(edit_back);
  database.button_font = {u"Courier New"_s, true, false};
  QColor base;
  QFont button_font;
  // Captured by reference, so the values stay readable after the dialog has closed.
  OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<TMyEditBox*>(modal);
    ASSERT_NE(box, nullptr);
    base = box->AddInfo->palette().color(QPalette::Base);
    button_font = box->OkButton->font();
    box->CancelButton->click();
  });
  TMyEditBox::EditList(ListKind::kTopic, lists_, home_, base_, dialogs_,
                       ui::LookOf(workspace, ui::kConfigureColors, false));
  EXPECT_EQ(base, edit_back);
  EXPECT_EQ(button_font.family(), u"Courier New"_s);
  EXPECT_TRUE(button_font.bold());
}

// The chooser over a MISC.LST holding Gold and Silver.
class MiscellaneousTest : public ::testing::Test {
 protected:
  // MISC.LST is written again before each test, because one test removes it.
  void SetUp() override { WriteBytes(misc_path_, misc_bytes_); }

  // Shown non-modally so the test can click it; the caller owns the returned chooser.
  std::unique_ptr<TMyMiscellaneous> Open(const QString& text,
                                         const ui::WindowLook& look = ScaledLook(1.0)) {
    auto chooser = std::make_unique<TMyMiscellaneous>(Folder(dir_), text, dialogs_, look);
    chooser->show();
    return chooser;
  }

  TempDir dir_;
  const QString misc_path_ = Folder(dir_) + u"/MISC.LST"_s;
  const QByteArray misc_bytes_ = "Silver\r\nGold\r\n";
  ScriptedDialogs dialogs_;
};

// The offered values are MISC.LST merged with the comma-separated values of the field's text, in
// sorted order, and those in the field start selected. Ok joins the selected values in list order,
// so "Proof, Gold" comes back as "Gold, Proof".
TEST_F(MiscellaneousTest, OffersTheFieldsValuesSelectedAndGivesThemBackInListOrder) {
  auto chooser = Open(u"Proof, Gold"_s);
  EXPECT_EQ(chooser->windowTitle(), u"Miscellaneous"_s);
  EXPECT_EQ(chooser->OkButton->text(), u"&Ok"_s);
  EXPECT_EQ(chooser->CancelButton->text(), u"&Cancel"_s);
  EXPECT_EQ(Texts(*chooser->MiscList), (QStringList{u"Gold"_s, u"Proof"_s, u"Silver"_s}));
  EXPECT_EQ(SelectedRows(*chooser->MiscList), (QList<int>{0, 1}));
  chooser->OkButton->click();
  EXPECT_EQ(chooser->result(), QDialog::Accepted);
  EXPECT_EQ(chooser->result_text(), u"Gold, Proof"_s);
  // Proof came from the field; the list file does not learn it.
  EXPECT_EQ(ReadBytes(misc_path_), misc_bytes_);
}

TEST_F(MiscellaneousTest, ClicksChooseSeveralValues) {
  auto chooser = Open(u"Proof, Gold"_s);
  QListWidget& list = *chooser->MiscList;
  // A click at an item's centre toggles that item alone and keeps the other selections.
  const auto click = [&list](int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(row)).center());
  };
  click(0);  // Gold off
  click(2);  // Silver on
  chooser->OkButton->click();
  EXPECT_EQ(chooser->result_text(), u"Proof, Silver"_s);

  // Assigning a new chooser destroys the first one.
  chooser = Open(u"Gold"_s);
  chooser->MiscList->clearSelection();
  chooser->OkButton->click();
  EXPECT_EQ(chooser->result_text(), u""_s);
}

TEST_F(MiscellaneousTest, CancelLeavesTheFieldsText) {
  auto chooser = Open(u"Proof, Gold"_s);
  chooser->MiscList->clearSelection();
  chooser->CancelButton->click();
  EXPECT_EQ(chooser->result(), QDialog::Rejected);
  EXPECT_EQ(chooser->result_text(), u"Proof, Gold"_s);
  EXPECT_EQ(ReadBytes(misc_path_), misc_bytes_);
}

// Without the file no dialog is shown and the file is not created.
TEST_F(MiscellaneousTest, WithoutMiscLstOnlyTheFieldsValuesAreOffered) {
  QFile::remove(misc_path_);
  auto chooser = Open(u"Holed"_s);
  EXPECT_EQ(Texts(*chooser->MiscList), QStringList{u"Holed"_s});
  EXPECT_FALSE(QFile::exists(misc_path_));
  EXPECT_TRUE(dialogs_.shown().empty());
}

// The look's label font is applied to the list, and at scale 1.25 the chooser is fixed at 325 by
// 373.
TEST_F(MiscellaneousTest, ShownInTheLookItIsGiven) {
  ui::WindowLook look = ScaledLook(1.25);
  look.label = {u"Times New Roman"_s, true, true};
  auto chooser = Open(u"Gold"_s, look);
  const QFont font = chooser->MiscList->font();
  EXPECT_EQ(font.family(), u"Times New Roman"_s);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_EQ(chooser->size(), QSize(325, 373));
  EXPECT_EQ(chooser->minimumSize(), chooser->size());
}

}  // namespace
}  // namespace edit
