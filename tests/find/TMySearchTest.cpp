/*
 * Drives the TMySearch window through its grid of fields and search criteria. The tests check how
 * typed criteria, operators chosen in the Search Options dialog, and extra levels narrow the
 * workspace's table. The fixture makes a four-record database of Canada and Peru coins, opens it
 * in a RecordingWorkspace, and builds the window with a provider that offers choices for the
 * country row only. Show() prepares and activates the window before each interaction. Type and
 * Editor work through the line edit the grid opens on the criteria column, and InView lists
 * Country/Topic for the records the table still shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "find/TMySearch.h"
#include "find/TSearchOptions.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace find {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::OnNextModal;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// Field numbers start at 1; the grid row of a field is that number minus one.
constexpr int kCountry = 1;
constexpr int kTopic = 9;
constexpr int kDate = 11;
constexpr int kQuantity = 13;
constexpr int kWanted = 16;

class TMySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString home = QString::fromStdString(dir_.path());
    const QString master = home + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    {
      const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
      const std::pair<const char*, const char*> coins[] = {
          {"Canada", "Birds"}, {"Canada", "Ships"}, {"Peru", "Ships"}, {"Peru", "Condor"}};
      for (const auto& [country, topic] : coins) {
        table->Insert();
        table->SetText("Country", country);
        table->SetText("Topic", topic);
        // Quantity follows the country's first letter: 3 for both Canada coins, 7 for both Peru
        // coins.
        table->SetText("Quantity", country[0] == 'C' ? "3" : "7");
        table->Post();
      }
    }
    workspace_ = std::make_unique<store::RecordingWorkspace>(home, false);
    workspace_->set_current_database_path(master);
    store::CurrentDateDisplay().Set(1, true);
    workspace_->OpenTable();
    // Only kCountry gets choices, in this order, so ChooseOption(1) on the country row picks
    // "Peru".
    window_ = std::make_unique<TMySearch>(*workspace_, dialogs_, [](int field) {
      return field == kCountry ? QStringList{u"Canada"_s, u"Peru"_s} : QStringList();
    });
  }
  void TearDown() override {
    // The window is hidden and destroyed before the dialogs are checked.
    if (window_) window_->hide();
    window_.reset();
    dialogs_.ExpectAllUsed();
  }

  TMySearch& Show() {
    window_->Prepare();
    // Waits until the window is active so the simulated key presses that follow reach it.
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }
  QTableWidget* Grid() const { return window_->findChild<QTableWidget*>(u"SearchGrid"_s); }
  QPushButton* Button(const char* name) const {
    return window_->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // The open editor of the grid's current cell.
  QLineEdit* Editor() const {
    // Pending events are processed first so an editor opened by a just-changed current cell exists
    // before it is looked up.
    QApplication::processEvents();
    return qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
  }
  // Types `text` into the criteria cell of `row`, as a user would.
  void Type(int row, const QString& text) {
    // Making the criteria cell current opens its editor; if none opens, the assertion reports the
    // row.
    Grid()->setCurrentCell(row - 1, TMySearch::kCriteriaColumn);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr) << row;
    QTest::keyClicks(editor, text);
  }
  QString Cell(int row) const { return Grid()->item(row - 1, TMySearch::kCriteriaColumn)->text(); }
  std::vector<std::string> InView() const {
    std::vector<std::string> countries;
    dbase::Table& table = *workspace_->MyTable();
    for (table.First(); !table.IsEmpty() && !table.eof(); table.Next()) {
      countries.push_back(table.GetText("Country") + "/" + table.GetText("Topic"));
    }
    return countries;
  }
  // Chooses the item at `row` of the next "Search Options" and presses OK (-1: none chosen).
  static void ChooseOption(int row) {
    // The callback is registered for the next modal dialog, so this must be called before the
    // action that opens Search Options.
    OnNextModal([row](QWidget* modal) {
      auto* options = qobject_cast<TSearchOptions*>(modal);
      ASSERT_NE(options, nullptr);
      if (row < 0) {
        options->ListBox1->clearSelection();
      } else {
        options->ListBox1->setCurrentRow(row);
      }
      options->OkButton->click();
    });
  }

  testing_support::TempDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  std::unique_ptr<TMySearch> window_;
};

// Row 2's title is changed in settings before Show, so its " Value" label shows that titles come
// from the settings. Column 1 shows "..." only on rows for which HasOptions holds, and it is grey
// on the date row.
TEST_F(TMySearchTest, ShowsEveryFieldWithItsChoicesAndLevelOne) {
  workspace_->settings().database.fields[1].title = u"Value"_s;
  Show();
  QTableWidget* grid = Grid();
  EXPECT_EQ(window_->windowTitle(), u"Search"_s);
  EXPECT_EQ(grid->rowCount(), 20);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), u" FIELD"_s);
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), u" SEARCH CRITERIA    (Level 1)"_s);
  EXPECT_EQ(grid->item(0, 0)->text(), u" Country"_s);
  EXPECT_EQ(grid->item(1, 0)->text(), u" Value"_s);
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(grid->item(row - 1, 1)->text(), HasOptions(row) ? u"..."_s : QString()) << row;
  }
  EXPECT_EQ(grid->item(kDate - 1, 1)->background().color(), QColor(128, 128, 128));
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), TMySearch::kCriteriaColumn);
}

// OK filters the table to 2 of 4 records. Exit on the reopened window keeps that filter. The
// second OK logs SetViewerOptions and shows Peru/Ships, which the first filter had hidden, so the
// new search replaces the old one rather than narrowing it. DoEndSearch brings back all four
// records.
TEST_F(TMySearchTest, OkNarrowsTheViewerUntilEndSearchAndTheWindowCanBeReopened) {
  Show();
  Type(kCountry, u"can"_s);
  Button("OkButton")->click();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(workspace_->search_on());
  EXPECT_EQ(InView(), (std::vector<std::string>{"Canada/Birds", "Canada/Ships"}));
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 2u);

  // Shown again and left with Exit: the grid was cleared, the search in view is not.
  Show();
  EXPECT_EQ(Cell(kCountry), QString());
  Button("ExitButton")->click();
  EXPECT_TRUE(workspace_->search_on());
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 2u);

  // A new search replaces it, the table opened anew first.
  Show();
  workspace_->log.clear();
  Type(kTopic, u"ship"_s);
  Button("OkButton")->click();
  EXPECT_TRUE(workspace_->log.contains(u"SetViewerOptions"_s));
  EXPECT_EQ(InView(), (std::vector<std::string>{"Canada/Ships", "Peru/Ships"}));

  workspace_->DoEndSearch();
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 4u);
}

// Criteria match without regard to case. Level 1 ("CAN") gives Canada/Birds and Canada/Ships;
// level 2 ("SHIP") gives Canada/Ships and Peru/Ships. Their union of three records is shown.
TEST_F(TMySearchTest, LevelsAreAlternativesAndEachNeedsACriterion) {
  Show();
  Type(kCountry, u"CAN"_s);
  Button("MoreButton")->click();
  EXPECT_EQ(Grid()->horizontalHeaderItem(2)->text(), u" SEARCH CRITERIA    (Level 2)"_s);
  EXPECT_EQ(Cell(kCountry), QString());
  // OK on the empty second level starts nothing.
  Button("OkButton")->click();
  EXPECT_EQ(dialogs_.Texts(), (Texts{{u"Error"_s, u"No search criteria entered."_s}}));
  EXPECT_FALSE(workspace_->search_on());
  EXPECT_TRUE(window_->isVisible());

  Type(kTopic, u"SHIP"_s);
  Button("OkButton")->click();
  EXPECT_EQ(InView(), (std::vector<std::string>{"Canada/Birds", "Canada/Ships", "Peru/Ships"}));
}

// A search that matches nothing ends the running search. The window stays open with its grid
// cleared, and all 4 records are shown again.
TEST_F(TMySearchTest, NoMatchEndsTheSearchAndClearsTheWindow) {
  Show();
  Type(kCountry, u"can"_s);
  Button("OkButton")->click();
  ASSERT_TRUE(workspace_->search_on());
  Show();
  Type(kCountry, u"chile"_s);
  Button("OkButton")->click();
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Notice"_s, u"No valid matches found.  Search criteria will be cleared."_s}}));
  EXPECT_FALSE(workspace_->search_on());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(Cell(kCountry), QString());
  EXPECT_EQ(workspace_->MyTable()->RecordCount(), 4u);
}

// The valid country criterion does not save the search: a non-numeric quantity refuses it as a
// whole, moves the cursor to the quantity row, and leaves entered() empty.
TEST_F(TMySearchTest, ABadNumberIsRefusedOnItsRow) {
  Show();
  Type(kCountry, u"can"_s);
  Type(kQuantity, u"abc"_s);
  Button("OkButton")->click();
  EXPECT_EQ(dialogs_.Texts(),
            (Texts{{u"Error"_s, u"Invalid search criteria entered.  Please correct."_s}}));
  EXPECT_EQ(Grid()->currentRow(), kQuantity - 1);
  EXPECT_FALSE(workspace_->search_on());
  EXPECT_TRUE(window_->entered().empty());
}

// Tab and Return each move down one row while staying in the criteria column.
TEST_F(TMySearchTest, TheKeyboardMovesFromRowToRowAndTypesIntoTheMasks) {
  Show();
  QLineEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(Grid()->currentRow(), 1);
  EXPECT_EQ(Grid()->currentColumn(), TMySearch::kCriteriaColumn);
  QTest::keyClick(Editor(), Qt::Key_Return);
  EXPECT_EQ(Grid()->currentRow(), 2);
  // Quantity takes what follows its operator.
  Type(kQuantity, u"7"_s);
  // '=' and the space are fixed and the x places are free, so typing 7 leaves the cell as "= 7";
  // quantity 7 then matches only the two Peru coins.
  EXPECT_EQ(Editor()->inputMask(), u"= xxxxxxxxx"_s);
  QTest::keyClick(Editor(), Qt::Key_Return);
  EXPECT_EQ(Cell(kQuantity), u"= 7"_s);
  Button("OkButton")->click();
  EXPECT_EQ(InView(), (std::vector<std::string>{"Peru/Ships", "Peru/Condor"}));
}

TEST_F(TMySearchTest, AnOperatorChosenForADateChangesItsMaskAtOnce) {
  Show();
  for (const bool current : {true, false}) {
    SCOPED_TRACE(current ? "on the current row" : "on another row");
    // The choice is made from the date row and from row 1. In both cases the new mask applies at
    // once, and the cursor ends on the date row.
    Grid()->setCurrentCell(current ? kDate - 1 : 0, TMySearch::kCriteriaColumn);
    ChooseOption(3);  // " > X < "
    window_->OpenOptions(kDate);
    EXPECT_EQ(window_->row_operator(kDate), Operator::kBetween);
    EXPECT_EQ(Grid()->currentRow(), kDate - 1);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->inputMask(), u"\\> 00/00/9900 \\A\\N\\D \\< 00/00/9900"_s);
    ChooseOption(0);  // " = "
    window_->OpenOptions(kDate);
    EXPECT_EQ(Editor()->inputMask(), u"= 00/00/9900"_s);
  }
  // The choice is kept for the rest of the run.
  ChooseOption(1);
  window_->OpenOptions(kQuantity);
  // Show clears the criteria text but not the operators: Quantity keeps kGreater.
  Show();
  EXPECT_EQ(window_->row_operator(kQuantity), Operator::kGreater);
}

// F4 on the country row opens its choices, and picking item 1 writes "Peru" into the cell. Picking
// nothing for kWanted leaves its cell empty and only moves the cursor, so OK searches on Peru
// alone.
TEST_F(TMySearchTest, APickedValueIsACriterionAndNoPickMovesTheCursorOnly) {
  Show();
  // F4 opens the choices of the current row.
  ChooseOption(1);
  QTest::keyClick(Editor(), Qt::Key_F4);
  EXPECT_EQ(Cell(kCountry), u"Peru"_s);
  ChooseOption(-1);
  window_->OpenOptions(kWanted);
  EXPECT_EQ(Cell(kWanted), QString());
  EXPECT_EQ(Grid()->currentRow(), kWanted - 1);
  Button("OkButton")->click();
  EXPECT_EQ(InView(), (std::vector<std::string>{"Peru/Ships", "Peru/Condor"}));
}

}  // namespace
}  // namespace find
