/*
 * Drives the record-editing window TMyEdit through its widgets, against a fresh database that
 * SetUp creates in a temporary directory. Open builds the window once per test and only resets its
 * mode and prepares it on later calls, so a test that hides and reopens it keeps the same window
 * and its state. Widgets are looked up by object name. ScriptedDialogs records every message box
 * the window shows and answers from a queue, so an answer must be queued before the action that
 * asks. TearDown then checks that every queued answer was used. Stored values are read back
 * through the workspace's open table.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <memory>

#include "edit/TMyEdit.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/PdfText.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "ui/WindowLook.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

class TMyEditTest : public ::testing::Test {
 protected:
  // home_ is built from dir_.path(), which works because members are initialised in declaration
  // order and dir_ is declared before home_.
  TMyEditTest() : home_(QString::fromStdString(dir_.path())) {}

  // The steps run in order: the database file must exist before the workspace is pointed at it,
  // and OpenTable comes last so that it opens the paths and date format set above.
  void SetUp() override {
    // A local dialogs object, so anything MakeNewDB shows is neither recorded in dialogs_ nor
    // checked by ExpectAllUsed in TearDown.
    ScriptedDialogs quiet;
    const QString master = home_ + u"/MASTER.DBF"_s;
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    workspace_ = std::make_unique<store::RecordingWorkspace>(home_, browse_);
    workspace_->set_current_database_path(master);
    workspace_->set_database_base_path(home_ + u"/MASTER"_s);
    // The same format number is given to the workspace settings and to the shared date display, so
    // that both read dates the same way.
    workspace_->settings().misc.date_format = 7;
    store::CurrentDateDisplay().Set(7, true);
    workspace_->OpenTable();
  }
  // ExpectAllUsed runs after the window is gone, so an answer queued for a question that never
  // came fails the test.
  void TearDown() override {
    if (window_) window_->hide();
    window_.reset();
    dialogs_.ExpectAllUsed();
  }

  // The window is created on the first call only, so a repeated Open re-prepares the same window
  // in the given mode. Making it the active window lets the focus and key tests reach its widgets.
  TMyEdit& Open(int mode) {
    if (!window_) window_ = std::make_unique<TMyEdit>(*workspace_, dialogs_, lists_);
    window_->set_edit_mode(mode);
    window_->Prepare();
    QApplication::setActiveWindow(window_.get());
    return *window_;
  }
  // Uses a non-fatal check, so a missing name is reported by name and the test goes on with a null
  // pointer.
  template <typename T>
  T* Find(const char* name) const {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
  // Sets the text directly, with no key events, so masks and focus handlers do not see any typing.
  void Type(const char* name, const QString& text) const { Edit(name)->setText(text); }
  dbase::Table& table() const { return *workspace_->MyTable(); }
  uint32_t Count() const { return table().RecordCount(); }
  // Reads the field from whichever record the table currently stands on.
  std::string Stored(const char* field) const { return table().GetText(field); }

  testing_support::TempDir dir_;
  QString home_;
  // Read by SetUp when the workspace is built. BrowseEditTest sets it in its constructor, which
  // runs before SetUp.
  bool browse_ = false;
  ScriptedDialogs dialogs_;
  PickLists lists_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  std::unique_ptr<TMyEdit> window_;
};

// Quantity starts at 1 and prices at 0. The total labels carry a trailing space, so "0.00 " is
// matched exactly. Cancelling an unchanged record asks nothing and writes nothing.
TEST_F(TMyEditTest, AFreshRecordShowsTheClearedValuesAndExitingAsksNothing) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  EXPECT_EQ(Edit("Quantity")->text(), u"1"_s);
  EXPECT_EQ(Edit("PurchasePrice")->text(), u"0"_s);
  EXPECT_EQ(Find<QLabel>("TotalPPriceLabel")->text(), u"0.00 "_s);
  EXPECT_EQ(Find<QComboBox>("Country")->currentText(), QString());
  EXPECT_FALSE(window.ValuesChanged());
  Find<QPushButton>("CancelButton")->click();
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Count(), 0u);
}

// fields[1] is the FaceValue field. Its title is changed while the window is hidden, and the next
// Open must show the new title.
TEST_F(TMyEditTest, LabelsTakeTheFieldTitlesEachTimeTheWindowShows) {
  Open(TMyEdit::kAdd);
  EXPECT_EQ(Find<QLabel>("FaceValueLabel")->text(), u"Face Value"_s);
  EXPECT_EQ(Find<QCheckBox>("Approx")->text(), u"Approx Year"_s);
  window_->hide();
  workspace_->settings().database.fields[1].title = u"Value"_s;
  Open(TMyEdit::kAdd);
  EXPECT_EQ(Find<QLabel>("FaceValueLabel")->text(), u"Value"_s);
}

// The first Update inserts a record and switches the window to kEdit. From then on Update rewrites
// that same record, so the count stays at 1. The country is stored trimmed: "  Canada " becomes
// "Canada".
TEST_F(TMyEditTest, UpdatingInAddModeInsertsOnceThenEditsThatRecord) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  Find<QComboBox>("Country")->setEditText(u"  Canada "_s);
  Type("Year", u"1997"_s);
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(window.edit_mode(), TMyEdit::kEdit);
  EXPECT_EQ(Stored("Country"), "Canada");
  // The date's mask was left empty.
  EXPECT_EQ(Edit("PurchDate")->text(), u"//"_s);
  // An empty date mask is stored as date 0.
  EXPECT_EQ(table().GetDate(table().FieldIndex("PurchDate")), 0);
  EXPECT_EQ(lists_.items(PickList::kCountry), QStringList{u"Canada"_s});
  EXPECT_FALSE(window.ValuesChanged());

  Type("Year", u"1998"_s);
  Find<QComboBox>("Country")->setEditText(u"canada"_s);
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Stored("Year"), "1998");
  // Another letter case is another entry.
  EXPECT_EQ(lists_.items(PickList::kCountry), (QStringList{u"Canada"_s, u"canada"_s}));
  EXPECT_TRUE(dialogs_.shown().empty());
}

// Update & Exit leaves the table on the new record, and copy mode opens with its values. Only the
// first Update of the copy inserts; the second finds the window in kEdit and rewrites it, so the
// count is 2 and not 3.
TEST_F(TMyEditTest, CopyModeInsertsANewRecordFromTheCurrentOne) {
  Open(TMyEdit::kAdd);
  Type("FaceValue", u"1 Cent"_s);
  Find<QPushButton>("UpdateExitButton")->click();
  EXPECT_FALSE(window_->isVisible());

  TMyEdit& window = Open(TMyEdit::kCopy);
  EXPECT_EQ(Edit("FaceValue")->text(), u"1 Cent"_s);
  Type("Year", u"1999"_s);
  Find<QPushButton>("UpdateButton")->click();
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(window.edit_mode(), TMyEdit::kEdit);
}

// A month of 13 and a day of 45 fail the date check. The error is shown, focus goes back to the
// date, and the mode stays kAdd because nothing was inserted.
TEST_F(TMyEditTest, AFailedCheckWritesNothingAndFocusesTheField) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  // The mask puts the separators in as the digits are typed, from the first digit wherever
  // the click into the empty date landed.
  QTest::mouseClick(Edit("PurchDate"), Qt::LeftButton, {}, QPoint(40, 8));
  // Eight digits fill the mask as 13/45/1997.
  QTest::keyClicks(Edit("PurchDate"), u"13451997"_s);
  EXPECT_EQ(Edit("PurchDate")->text(), u"13/45/1997"_s);
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s, u"Invalid acquired date specified.  Please correct."_s}}));
  EXPECT_EQ(QApplication::focusWidget(), Edit("PurchDate"));
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(window.edit_mode(), TMyEdit::kAdd);
  EXPECT_TRUE(window.isVisible());
}

// Checking Wanted shows 0 in the disabled Quantity but keeps the 3 typed before. Unchecking brings
// it back, and the total becomes 3 × 2 = "6.00 ". Checked once more, the record stores Quantity 0
// and Wanted "Yes".
TEST_F(TMyEditTest, WantedKeepsTheQuantityToBringBackAndStoresNought) {
  Open(TMyEdit::kAdd);
  Type("Quantity", u"3"_s);
  Type("MarketValue", u"2"_s);
  auto* wanted = Find<QCheckBox>("Wanted");
  wanted->click();
  EXPECT_EQ(Edit("Quantity")->text(), u"0"_s);
  EXPECT_FALSE(Edit("Quantity")->isEnabled());
  EXPECT_EQ(Find<QLabel>("TotalMValueLabel")->text(), u"0.00 "_s);
  wanted->click();
  EXPECT_EQ(Edit("Quantity")->text(), u"3"_s);
  EXPECT_TRUE(Edit("Quantity")->isEnabled());
  EXPECT_EQ(Find<QLabel>("TotalMValueLabel")->text(), u"6.00 "_s);
  wanted->click();
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(table().GetInteger(table().FieldIndex("Quantity")), 0);
  EXPECT_EQ(Stored("Wanted"), "Yes");
}

// The reformat happens when focus leaves the field. The total is Quantity 1 × 1,234.50, so it
// shows the same amount.
TEST_F(TMyEditTest, LeavingANumberFieldShowsItInTheCurrencyFormat) {
  Open(TMyEdit::kAdd);
  QLineEdit* price = Edit("PurchasePrice");
  price->setFocus();
  price->setText(u"1234.5"_s);
  Edit("MarketValue")->setFocus();
  EXPECT_EQ(price->text(), u"1,234.50"_s);
  EXPECT_EQ(Find<QLabel>("TotalPPriceLabel")->text(), u"1,234.50 "_s);
}

// From Country, one Return reaches FaceValue and two more reach Approx. Return on PremiumValue
// wraps the cycle back to Country. The record count of 0 shows that Return never triggered Update.
TEST_F(TMyEditTest, EnterMovesThroughTheFieldsInItsOwnCycle) {
  Open(TMyEdit::kAdd);
  Find<QComboBox>("Country")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Edit("FaceValue"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Find<QCheckBox>("Approx"));
  Edit("PremiumValue")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(Find<QComboBox>("Country")->hasFocus());
  EXPECT_EQ(Count(), 0u);  // Enter never presses a button
}

// With Wanted checked, Quantity is disabled, and Return on UserDef4 lands on PurchasePrice.
TEST_F(TMyEditTest, EnterPassesOverTheQuantityOfAWantedCoin) {
  Open(TMyEdit::kAdd);
  Find<QCheckBox>("Wanted")->click();
  Edit("UserDef4")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Edit("PurchasePrice"));
}

// Each widget must be directly followed by the next in the focus chain. A mismatch reports the
// index of the later widget.
TEST_F(TMyEditTest, TabFollowsTheFieldsInTheRecordsOrder) {
  Open(TMyEdit::kAdd);
  const std::vector<QWidget*> expected{Edit("Description"),       Edit("Comments"),
                                       Edit("PurchDate"),         Find<QPushButton>("BlankDate"),
                                       Find<QCheckBox>("Wanted"), Edit("Misc")};
  // The loop starts at 1 so that every adjacent pair, expected[i-1] and expected[i], is checked
  // once.
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i - 1]->nextInFocusChain(), expected[i]) << i;
  }
}

// Year was changed, so Escape raises the exit warning. The queued "no" keeps the window open.
TEST_F(TMyEditTest, EscapeIsExitAndAsksAboutChangedData) {
  Open(TMyEdit::kAdd);
  Type("Year", u"1997"_s);
  dialogs_.QueueAnswer(false);
  QTest::keyClick(Edit("Year"), Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Warning"_s, u"Data has changed.  Do you want to exit without updating?"_s}}));
}

// Every key of the window's menus, pressed with the focus in each kind of control, runs its
// command and leaves the control's text alone; on X11 the entry fields would take Ctrl+U,
// Ctrl+E, Ctrl+A, Ctrl+Y, Ctrl+C ... for their own editing.
TEST_F(TMyEditTest, EveryMenuKeyRunsItsCommandWhateverControlHasTheFocus) {
  // Waiting for activation matters because shortcuts only reach an active window.
  TMyEdit& window = Open(TMyEdit::kEdit);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Find<QComboBox>("Country")->setEditText(u"Peru"_s);
  Type("Description", u"Condor"_s);
  Type("PurchDate", u"07/04/1997"_s);
  Type("MarketValue", u"1,500.00"_s);
  // Each shortcut action is tallied in runs instead of running its command.
  std::map<QAction*, int> runs;
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->shortcut().isEmpty()) continue;
    // Counted instead of run: the commands themselves are tested on their own.
    QObject::disconnect(action, &QAction::triggered, &window, nullptr);
    QObject::connect(action, &QAction::triggered, &window, [&runs, action] { ++runs[action]; });
    runs[action] = 0;
  }
  // Requires at least 17 actions with shortcuts, so that losing shortcuts cannot pass the test
  // unnoticed.
  ASSERT_GE(runs.size(), 17u);
  const std::pair<const char*, QWidget*> controls[] = {
      {"an entry field", Edit("Description")},    {"a combo box", Find<QComboBox>("Country")},
      {"the date mask", Edit("PurchDate")},       {"a number field", Edit("MarketValue")},
      {"a check box", Find<QCheckBox>("Wanted")},
  };
  for (const auto& [kind, control] : controls) {
    control->setFocus();
    QApplication::processEvents();
    // The focus widget is read back after processEvents, because setFocus may hand focus on to an
    // inner widget, such as a combo box's line edit.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << kind;
    // A snapshot of every control's text before the keys are pressed. Each shortcut must fire
    // exactly once and leave all texts as they were.
    const EditValues before = window.Values();
    for (auto& [action, count] : runs) {
      // Only the first key sequence of each action is pressed.
      const QKeyCombination keys = action->shortcut()[0];
      count = 0;
      QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
      EXPECT_EQ(count, 1) << action->objectName().toStdString() << " in " << kind;
      EXPECT_EQ(window.Values().texts, before.texts)
          << action->objectName().toStdString() << " in " << kind;
    }
  }
  // Keys no command uses still edit the field.
  Edit("Description")->setFocus();
  // Home then Delete takes the first character, so "Condor" becomes "ondor".
  QTest::keyClick(Edit("Description"), Qt::Key_Home);
  QTest::keyClick(Edit("Description"), Qt::Key_Delete);
  EXPECT_EQ(Edit("Description")->text(), u"ondor"_s);
}

TEST_F(TMyEditTest, EscapeAndEnterInAnOpenMenuOrListBelongToIt) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Type("Year", u"1997"_s);
  Edit("Year")->setFocus();
  // Escape closes the open drop-down list, not the window, and asks nothing.
  auto* country = Find<QComboBox>("Country");
  country->addItem(u"Peru"_s);
  country->setFocus();
  country->showPopup();
  // qWaitFor keeps processing events until the popup is up, because showPopup may not open it at
  // once.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  QWidget* popup = QApplication::activePopupWidget();
  QTest::keyClick(popup, Qt::Key_Escape);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(window.isVisible());

  // Enter on a menu's highlighted item runs it; Escape closes the menu only.
  bool cleared = false;
  QAction* clear = Find<QAction>("EditMenuClearRecord");
  // Clear's own handler is swapped for a flag, so running it changes no data and asks nothing.
  QObject::disconnect(clear, &QAction::triggered, &window, nullptr);
  QObject::connect(clear, &QAction::triggered, &window, [&cleared] { cleared = true; });
  // The first menu of the menu bar is the one opened, and Clear is expected to be in it.
  auto* file = Find<QMenuBar>("EditMenuBar")->actions().front()->menu();
  file->popup(window.mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  QTest::keyClick(file, Qt::Key_Escape);
  EXPECT_FALSE(file->isVisible());
  EXPECT_TRUE(window.isVisible());
  file->popup(window.mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  // Highlights Clear so that Return runs that item.
  file->setActiveAction(clear);
  QTest::keyClick(file, Qt::Key_Return);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(window.isVisible());
  // No dialog was shown, even though Year had been changed, because Escape closed only the popup
  // and the menu.
  EXPECT_TRUE(dialogs_.shown().empty());
}

// With the cursor at 0 and no selection, Delete leaves "abc" whole. After selectAll, it removes
// everything.
TEST_F(TMyEditTest, DeleteTakesAwayTheSelectionOnly) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  window.activateWindow();
  Edit("FaceValue")->setFocus();
  Type("FaceValue", u"abc"_s);
  Edit("FaceValue")->setCursorPosition(0);
  Find<QAction>("EditMenuDelete")->trigger();
  EXPECT_EQ(Edit("FaceValue")->text(), u"abc"_s);
  Edit("FaceValue")->selectAll();
  Find<QAction>("EditMenuDelete")->trigger();
  EXPECT_EQ(Edit("FaceValue")->text(), QString());
}

TEST_F(TMyEditTest, LargeNumbersShowWholeAndAreStoredUnchanged) {
  // The record is written straight to the table. The column is named "PurchasePr", while the
  // control is named PurchasePrice.
  table().Insert();
  table().SetInteger(table().FieldIndex("Quantity"), 12345);
  table().SetNumber(table().FieldIndex("PurchasePr"), 12345678.91);
  table().Post();
  Open(TMyEdit::kEdit);
  // Grouping separators are shown: 12345 becomes "12,345". After Update, the stored numbers must
  // match exactly, so the separators are taken out again when the value is read back.
  EXPECT_EQ(Edit("Quantity")->text(), u"12,345"_s);
  EXPECT_EQ(Edit("PurchasePrice")->text(), u"12,345,678.91"_s);
  Type("Year", u"1997"_s);
  Find<QPushButton>("UpdateButton")->click();
  EXPECT_EQ(table().GetInteger(table().FieldIndex("Quantity")), 12345);
  EXPECT_DOUBLE_EQ(table().GetNumber(table().FieldIndex("PurchasePr")), 12345678.91);
}

// At scale 1.25, each named control's rectangle, mapped into window coordinates, must lie within
// the window's rect.
TEST_F(TMyEditTest, AtALargerScreenSizeEveryControlStaysInsideTheWindow) {
  workspace_->set_scale_factor(1.25);
  TMyEdit& window = Open(TMyEdit::kAdd);
  for (const char* name : {"NextButton", "MiscSelect", "TotalPValueLabel", "UserDef1"}) {
    auto* control = Find<QWidget>(name);
    const QRect in_window(control->mapTo(&window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(window.rect().contains(in_window)) << name;
    // A visible region smaller than the control means a parent clips it.
    EXPECT_TRUE(control->visibleRegion().boundingRect().size() == control->size()) << name;
  }
}

// The factors 1.0, 2.0, 1.0 reuse one window. The size at 1.0 is the baseline, 2.0 must double it,
// and the last 1.0 must shrink it back to the baseline. Equal minimum and maximum sizes make the
// window fixed-size.
TEST_F(TMyEditTest, ShowsWithOnlyATitleMenuAndCloseBoxAtTheSizeOfEachScreenSize) {
  QSize first;
  for (const double factor : {1.0, 2.0, 1.0}) {
    SCOPED_TRACE(factor);
    workspace_->set_scale_factor(factor);
    TMyEdit& window = Open(TMyEdit::kAdd);
    EXPECT_EQ(window.windowFlags(), ui::kDialogFrame);
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
    if (first.isEmpty()) first = window.size();
    EXPECT_EQ(window.size(), first * factor);
    window.hide();
  }
}

// Two records are made with Years 1901 and 1902. NewRecord clears the window between the two
// inserts. table().First() puts the table back on 1901 before the window opens in kEdit.
TEST_F(TMyEditTest, SteppingAsksAboutUnwrittenDataAndStaysOnTheEnds) {
  Open(TMyEdit::kAdd);
  Type("Year", u"1901"_s);
  Find<QPushButton>("UpdateButton")->click();
  window_->NewRecord();
  Type("Year", u"1902"_s);
  Find<QPushButton>("UpdateButton")->click();
  ASSERT_EQ(Count(), 2u);
  table().First();

  TMyEdit& window = Open(TMyEdit::kEdit);
  EXPECT_EQ(Edit("Year")->text(), u"1901"_s);
  // Previous on the first record loads it again.
  Find<QPushButton>("PrevButton")->click();
  EXPECT_EQ(Edit("Year")->text(), u"1901"_s);
  EXPECT_EQ(window.edit_mode(), TMyEdit::kEdit);

  Type("Year", u"1900"_s);
  // Cancel on the "update before moving?" question keeps both the edit and the position. The next
  // Yes writes 1900 and moves on to 1902.
  dialogs_.QueueChoice(store::Answer::kCancel);
  Find<QPushButton>("NextButton")->click();
  EXPECT_EQ(Edit("Year")->text(), u"1900"_s);
  dialogs_.QueueChoice(store::Answer::kYes);
  Find<QPushButton>("NextButton")->click();
  EXPECT_EQ(Edit("Year")->text(), u"1902"_s);
  EXPECT_EQ(
      dialogs_.Texts(),
      (Texts{{u"Warning"_s,
              u"Data has changed.  Update this record before moving to the next record?"_s},
             {u"Warning"_s,
              u"Data has changed.  Update this record before moving to the next record?"_s}}));
  table().First();
  // The first record now holds the 1900 written by the Yes answer.
  EXPECT_EQ(Stored("Year"), "1900");

  dialogs_.ClearShown();
  window.NewRecord();
  EXPECT_EQ(window.windowTitle(), u"Edit (New Record)"_s);
  // A new record that is never inserted raises its own question. Answering No moves without
  // inserting, so the count stays at 2.
  dialogs_.QueueChoice(store::Answer::kNo);
  Find<QPushButton>("PrevButton")->click();
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Warning"_s,
                                      u"This record has not been updated yet.  Update this record "
                                      u"before moving to the previous record?"_s}}));
  EXPECT_EQ(Count(), 2u);
}

// SaveAsDefaults copies the values into the global settings and writes them, as the logged
// WriteGlobalSettings shows.
TEST_F(TMyEditTest, SavedDefaultsGoToTheGlobalSettingsAndComeBackWithAdd) {
  TMyEdit& window = Open(TMyEdit::kAdd);
  Type("Year", u"1997"_s);
  window.SaveAsDefaults();
  EXPECT_EQ(workspace_->settings().record_defaults.year, u"1997"_s);
  EXPECT_TRUE(workspace_->log.contains(u"WriteGlobalSettings"_s));

  Find<QAction>("EditMenuDefaultsWithAdd")->trigger();
  EXPECT_TRUE(workspace_->settings().record_defaults.load_with_add);
  // Year was changed, so Cancel asks whether to exit without updating. The queued yes lets it
  // close.
  dialogs_.QueueAnswer(true);
  Find<QPushButton>("CancelButton")->click();
  window_->hide();
  Open(TMyEdit::kAdd);
  // With load_with_add on, a fresh Add loads the saved Year, and Quantity keeps its 1.
  EXPECT_EQ(Edit("Year")->text(), u"1997"_s);
  EXPECT_EQ(Edit("Quantity")->text(), u"1"_s);
}

// The printer choice sends output to a PDF file, which is read back as text lines per page. The
// page has 20 lines. Each line is the field's current title (here "Value"), a colon, then the
// control's text. Empty fields print only the title, and check boxes print Yes or No.
TEST_F(TMyEditTest, PrintRecordPrintsTheControlsUnderTheFieldTitles) {
  workspace_->settings().database.fields[1].title = u"Value"_s;
  Open(TMyEdit::kAdd);
  Type("FaceValue", u"1 Cent"_s);
  Find<QCheckBox>("Approx")->click();
  const QString pdf = home_ + u"/record.pdf"_s;
  dialogs_.QueuePrinter(store::PrintChoice{QString(), pdf, 1});
  Find<QAction>("EditMenuPrintRecord")->trigger();
  const std::vector<QStringList> pages = testing_support::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 20);
  EXPECT_EQ(pages[0][0], u"Country:"_s);
  EXPECT_EQ(pages[0][1], u"Value: 1 Cent"_s);
  EXPECT_EQ(pages[0][12], u"Quantity: 1"_s);
  EXPECT_EQ(pages[0][14], u"User Defined 1:"_s);
  EXPECT_EQ(pages[0][18], u"Approx Year: Yes"_s);
  EXPECT_EQ(pages[0][19], u"Wanted: No"_s);
}

TEST_F(TMyEditTest, SelectOffersTheMiscellaneousListAndPutsTheChoiceBack) {
  // Entries in the list file are separated by CRLF.
  testing_support::WriteBytes(home_ + u"/MISC.LST"_s, "Gold\r\nSilver\r\n");
  Open(TMyEdit::kAdd);
  Type("Misc", u"Proof, Gold"_s);
  QStringList offered;
  // The callback runs on the next modal dialog, which is the chooser, while its event loop is
  // running.
  testing_support::OnNextModal([&offered](QWidget* chooser) {
    auto* list = chooser->findChild<QListWidget*>(u"MiscList"_s);
    for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
    chooser->findChild<QPushButton*>(u"OkButton"_s)->click();
  });
  Find<QPushButton>("MiscSelect")->click();
  // The offer is the file's entries plus the "Proof" already in the field, in sorted order. OK
  // writes them back in that order, as "Gold, Proof".
  EXPECT_EQ(offered, (QStringList{u"Gold"_s, u"Proof"_s, u"Silver"_s}));
  EXPECT_EQ(Edit("Misc")->text(), u"Gold, Proof"_s);

  // Cancel on the chooser leaves the field as it was.
  testing_support::OnNextModal(
      [](QWidget* chooser) { chooser->findChild<QPushButton*>(u"CancelButton"_s)->click(); });
  Type("Misc", u"Silver"_s);
  Find<QPushButton>("MiscSelect")->click();
  EXPECT_EQ(Edit("Misc")->text(), u"Silver"_s);
}

// The derived constructor runs before SetUp, so the workspace is built with browse set.
class BrowseEditTest : public TMyEditTest {
 protected:
  BrowseEditTest() { browse_ = true; }
};

// In browse mode, the commands that write or change the record are disabled, while looking,
// printing, moving and help stay enabled.
TEST_F(BrowseEditTest, BrowseModeLeavesOnlyLookingAndPrinting) {
  Open(TMyEdit::kAdd);
  for (const char* name : {"UpdateExitButton", "UpdateButton", "ClearButton"}) {
    EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
  }
  for (const char* name :
       {"EditMenuNewRecord", "EditMenuClearRecord", "EditMenuUpdateRecord", "EditMenuUpdateExit",
        "EditMenuCut", "EditMenuPaste", "EditMenuLoadDefaults"}) {
    EXPECT_FALSE(Find<QAction>(name)->isEnabled()) << name;
  }
  for (const char* name : {"EditMenuCopyRecord", "EditMenuPrintRecord", "EditMenuPreviousRecord",
                           "EditMenuNextRecord", "EditMenuExit", "EditMenuHelp"}) {
    EXPECT_TRUE(Find<QAction>(name)->isEnabled()) << name;
  }
  // Nothing is ever written: copying asks nothing and stores nothing.
  Type("Year", u"1997"_s);
  Find<QAction>("EditMenuCopyRecord")->trigger();
  EXPECT_EQ(window_->windowTitle(), u"Edit (New Copied Record)"_s);
  // DoUpdate returns false and inserts nothing, even in copy mode.
  EXPECT_FALSE(window_->DoUpdate());
  EXPECT_EQ(Count(), 0u);
  // Changes cannot be written, so leaving asks nothing.
  Type("Year", u"1997"_s);
  Find<QPushButton>("CancelButton")->click();
  // Cancelling after a change still shows no dialog in browse mode.
  EXPECT_TRUE(dialogs_.shown().empty());
}

}  // namespace
}  // namespace edit
