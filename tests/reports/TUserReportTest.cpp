/*
 * Tests the report designer opened from the report window, together with its layout, cell editor
 * and fonts dialogs: what the controls accept and refuse, where focus and Tab go, and what
 * definition is saved and printed. Each SetUp builds a three-coin database, readies the
 * definitions file and calls Open; Close tears the window and workspace down, so a test can reopen
 * them like a restart. Design, Layout and AnswerNextPart each register a handler before the click
 * or key that opens their modal, and the handler runs inside that modal's loop; Layout's handler
 * thus runs while Design's callback is still inside the designer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "reports/ReportFile.h"
#include "reports/ReportTesting.h"
#include "reports/TMyReport.h"
#include "reports/TRepLayout.h"
#include "reports/TReportFonts.h"
#include "reports/TReportPart.h"
#include "reports/TUserReport.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/Modal.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::OnNextModal;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

// The centre of the cell of item `item` (0-based) of `line` (0 the totals line) as drawn.
QPoint CellCentre(const TRepLayout& layout, int line, int item) {
  // Finds the cell by its item number among those CellsOf gives for the line. If there is none,
  // the failure is recorded and a default QPoint, the origin, is returned, where the click then
  // lands.
  for (const LayoutCell& cell : layout.CellsOf(line)) {
    if (cell.item == item) return cell.rect.center();
  }
  ADD_FAILURE() << "no cell " << item << " on line " << line;
  return {};
}

// One answer for the cell editor. The width is text, so tests can type 0 or bad text; a row of -1
// leaves the field list untouched, and the label defaults to empty.
struct Part {
  PartKind kind;
  const char16_t* width;
  int row = -1;  // field list row
  const char16_t* label = u"";
};

// Fills the cell editor that comes up next with `part` and presses Ok; `caption` is what its
// Selected Part label must read.
void AnswerNextPart(const QString& caption, Part part) {
  // caption and part are captured by value because the handler runs later, inside the editor's
  // loop, after AnswerNextPart has returned and the caller has clicked or pressed a key.
  OnNextModal([caption, part](QWidget* modal) {
    auto* editor = qobject_cast<TReportPart*>(modal);
    ASSERT_NE(editor, nullptr);
    Activate(editor);
    EXPECT_EQ(editor->SelPartLabel->text(), caption);
    (part.kind == PartKind::kLabel   ? editor->RadioLabel
     : part.kind == PartKind::kField ? editor->RadioField
                                     : editor->RadioFiller)
        ->setChecked(true);
    // Width and label are set for every kind, the label empty unless given.
    editor->FieldWidth->setText(QString::fromUtf16(part.width));
    editor->LabelName->setText(QString::fromUtf16(part.label));
    if (part.row >= 0) editor->FieldList->setCurrentRow(part.row);
    editor->OkButton->click();
    // Ok closes the editor only when its input is taken, so a refused answer fails here.
    EXPECT_FALSE(editor->isVisible());
  });
}

class TUserReportTest : public ::testing::Test {
 protected:
  // Three coins with known quantities: Canada 1967 × 3, Peru 1935 × 2, Chile 1990 × 1; the
  // designed report and its golden file print these rows.
  void SetUp() override {
    home_ = QString::fromStdString(dir_.path());
    const QString master = home_ + u"/MASTER.DBF"_s;
    ScriptedDialogs quiet;
    ASSERT_TRUE(store::MakeNewDB(quiet, master));
    {
      const auto table = dbase::Table::Open(master.toStdString(), dbase::OpenAccess::kShared);
      const struct {
        const char* country;
        const char* year;
        const char* quantity;
      } coins[] = {{"Canada", "1967", "3"}, {"Peru", "1935", "2"}, {"Chile", "1990", "1"}};
      for (const auto& coin : coins) {
        table->Insert();
        table->SetText("Country", coin.country);
        table->SetText("Year", coin.year);
        table->SetText("Quantity", coin.quantity);
        table->Post();
      }
    }
    ReportFile(home_, quiet).MakeReady();
    Open();
  }
  void TearDown() override {
    Close();
    dialogs_.ExpectAllUsed();
  }

  // The program's side of the report window, as a start makes it.
  void Open() {
    // Each call builds a new workspace and window from what is on disk in home_, so a report that
    // survives Close and Open was saved to the files.
    workspace_ = std::make_unique<store::RecordingWorkspace>(home_, false);
    workspace_->set_current_database_path(home_ + u"/MASTER.DBF"_s);
    workspace_->OpenTable();
    window_ = std::make_unique<TMyReport>(*workspace_, dialogs_);
    window_->Prepare();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  // Hidden before it is destroyed; the window, built on *workspace_, goes before the workspace,
  // and the table is closed before the workspace goes.
  void Close() {
    if (window_) window_->hide();
    window_.reset();
    if (workspace_) workspace_->CloseTable();
    workspace_.reset();
  }

  // Opens the designer from `button` and hands it to `act`, which must close it.
  void Design(QPushButton* button, std::function<void(TUserReport&)> act) {
    // If act leaves the designer open, the failure is recorded and the designer rejected, so
    // button->click() can return instead of the test waiting in the designer's loop. shown proves
    // that the button opened a TUserReport.
    bool shown = false;
    OnNextModal([&](QWidget* modal) {
      auto* designer = qobject_cast<TUserReport*>(modal);
      ASSERT_NE(designer, nullptr);
      shown = true;
      Activate(designer);
      act(*designer);
      if (designer->isVisible()) {
        ADD_FAILURE() << "the designer stayed open";
        designer->reject();
      }
    });
    button->click();
    EXPECT_TRUE(shown);
  }
  // Opens the layout from `designer` and hands it to `act`; Ok keeps what it did.
  static void Layout(TUserReport& designer, std::function<void(TRepLayout&)> act) {
    // Static, as it uses only the designer given. If act left the layout open, Ok closes it and
    // keeps its edits, while an act that clicks Cancel discards them.
    bool shown = false;
    OnNextModal([&](QWidget* modal) {
      auto* layout = qobject_cast<TRepLayout*>(modal);
      ASSERT_NE(layout, nullptr);
      shown = true;
      Activate(layout);
      act(*layout);
      if (layout->isVisible()) layout->OkButton->click();
    });
    designer.SpecifyButton->click();
    EXPECT_TRUE(shown);
  }
  // Runs the selected report to a text file and returns the text.
  QString RunToText(const char* name) {
    // The file name is queued for the File command's dialog and the status dialog is answered
    // before the click, which returns only after both.
    const QString file = InTemp(dir_, name);
    dialogs_.QueueFileName(file);
    FinishNextRun();
    window_->FileButton->click();
    return QString::fromUtf8(ReadBytes(file));
  }

  TempDir dir_;
  QString home_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
  std::unique_ptr<TMyReport> window_;
};

TEST_F(TUserReportTest, ADesignedReportPrintsItsLayoutAndSurvivesARestart) {
  Design(window_->NewButton, [](TUserReport& designer) {
    EXPECT_TRUE(designer.Chars90->isChecked());
    EXPECT_FALSE(designer.DeleteButton->isEnabled());
    // The padded name is trimmed: the caption and the list show "Coins by Country".
    designer.ReportName->setText(u"  Coins by Country  "_s);
    designer.Title1->setText(u"My Coins"_s);
    designer.DateOnPage->setChecked(false);
    designer.Level1Group->setChecked(false);
    EXPECT_FALSE(designer.Level2Group->isEnabled());
    Layout(designer, [](TRepLayout& layout) {
      EXPECT_EQ(layout.CaptionPanel->text(), u"Report: Coins by Country"_s);
      EXPECT_TRUE(layout.TotalsHeading->isVisible());
      // Line 1 by mouse: Country 20, then Year 8 in the cell that took the rest.
      AnswerNextPart(u"Line 1, Item 1"_s, {PartKind::kField, u"20", 0});
      QTest::mouseClick(layout.LayoutArea, Qt::LeftButton, {}, CellCentre(layout, 1, 0));
      AnswerNextPart(u"Line 1, Item 2"_s, {PartKind::kField, u"8", 2});
      QTest::mouseClick(layout.LayoutArea, Qt::LeftButton, {}, CellCentre(layout, 1, 1));
      // Then by keys: a label, and Quantity filling the rest.
      Activate(&layout);
      EXPECT_EQ(QApplication::focusWidget(), layout.LayoutArea);
      // Right moves to the next item and Return opens its editor; Space opens it as well, as the
      // fourth item shows.
      QTest::keyClick(layout.LayoutArea, Qt::Key_Right);
      AnswerNextPart(u"Line 1, Item 3"_s, {PartKind::kLabel, u"6", -1, u" Qty: "});
      QTest::keyClick(layout.LayoutArea, Qt::Key_Return);
      QTest::keyClick(layout.LayoutArea, Qt::Key_Right);
      AnswerNextPart(u"Line 1, Item 4"_s, {PartKind::kField, u"0", 12});
      QTest::keyClick(layout.LayoutArea, Qt::Key_Space);
      // Down to the totals line.
      QTest::keyClick(layout.LayoutArea, Qt::Key_Down);
      // Down reaches the totals line and Home its first item.
      QTest::keyClick(layout.LayoutArea, Qt::Key_Home);
      AnswerNextPart(u"Totals Line, Item 1"_s, {PartKind::kLabel, u"14", -1, u"Total coins:"});
      QTest::keyClick(layout.LayoutArea, Qt::Key_Return);
      QTest::keyClick(layout.LayoutArea, Qt::Key_Right);
      AnswerNextPart(u"Totals Line, Item 2"_s, {PartKind::kField, u"0", 3});
      QTest::keyClick(layout.LayoutArea, Qt::Key_Return);
      const ReportDefinition& def = layout.definition();
      EXPECT_EQ(def.Lines[0][0], (ReportItem{u"Country"_s, 1, 20, {}}));
      EXPECT_EQ(def.Lines[0][1], (ReportItem{u"Year"_s, 3, 8, {}}));
      EXPECT_EQ(def.Lines[0][2], (ReportItem{u"<LABEL>"_s, 0, 6, u"Qty:"_s}));
      EXPECT_EQ(def.Lines[0][3], (ReportItem{u"Quantity"_s, 13, 56, {}}));
      EXPECT_EQ(def.Lines[0][4].Width, 0);
      EXPECT_EQ(def.TotalsLine[1], (ReportItem{u"Quantity"_s, 4, 76, {}}));
    });
    // Update saves the new definition: the list grows from 5 to 6 rows and selects it.
    designer.UpdateButton->click();
  });
  ASSERT_EQ(window_->ReportBox->count(), 6);
  EXPECT_EQ(window_->ReportBox->currentItem()->text(), u"Coins by Country"_s);
  const QString first = RunToText("FIRST.TXT");
  ExpectGolden(u"designed_coins_by_country"_s, first);

  // Closed and opened again, the program lists and prints the same report.
  Close();
  // After the reopen the new report is listed last, at row 5, and prints the same text as before
  // the restart.
  Open();
  ASSERT_EQ(window_->ReportBox->count(), 6);
  EXPECT_EQ(window_->ReportBox->item(5)->text(), u"Coins by Country"_s);
  window_->ReportBox->setCurrentRow(5);
  EXPECT_EQ(RunToText("AGAIN.TXT"), first);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(TUserReportTest, RenamingDisablesDeleteAndYesAddsACopy) {
  window_->ReportBox->setCurrentRow(0);
  const QByteArray before = ReadBytes(home_ + u"/VOVIVUZ.URP"_s);
  // The yes answer is taken when the renamed built-in is saved: a report named My List is added at
  // row 5, while row 0 keeps its name.
  dialogs_.QueueChoice(store::Answer::kYes);
  Design(window_->ModifyButton, [](TUserReport& designer) {
    EXPECT_TRUE(designer.DeleteButton->isEnabled());
    designer.ReportName->setText(u"My List"_s);
    designer.Title1->setFocus();  // leaving the name
    // Delete goes off as focus leaves the changed name.
    EXPECT_FALSE(designer.DeleteButton->isEnabled());
    // Enter in a field is Update.
    QTest::keyClick(designer.Title1, Qt::Key_Return);
  });
  ASSERT_EQ(window_->ReportBox->count(), 6);
  EXPECT_EQ(window_->ReportBox->currentRow(), 5);
  EXPECT_EQ(window_->ReportBox->item(0)->text(), u"Simple List Report"_s);
  EXPECT_EQ(window_->ReportBox->item(5)->text(), u"My List"_s);
  // The old bytes stay at the start of the file, so the copy was written after them.
  EXPECT_EQ(ReadBytes(home_ + u"/VOVIVUZ.URP"_s).left(before.size()), before);
}

TEST_F(TUserReportTest, From150To120WithNoLeavesEverything) {
  window_->ReportBox->setCurrentRow(1);
  Design(window_->ModifyButton, [this](TUserReport& designer) {
    // The built-in list is 120 wide; make it 150 first.
    designer.Chars150->click();
    // The 150 width shrinks the body font to Arial 6pt.
    EXPECT_TRUE(designer.Chars150->isChecked());
    EXPECT_EQ(designer.RepBodyDataFont->text(), u"Arial 6pt"_s);
    const ReportDefinition widened = designer.designer().definition();
    // The false answer declines the question the 120 click raises: the 150 width, its font and the
    // definition stay exactly as widened.
    dialogs_.QueueAnswer(false);
    designer.Chars120->click();
    EXPECT_TRUE(designer.Chars150->isChecked());
    EXPECT_FALSE(designer.Chars120->isChecked());
    EXPECT_EQ(designer.RepBodyDataFont->text(), u"Arial 6pt"_s);
    EXPECT_EQ(designer.designer().definition(), widened);
    designer.CancelButton->click();
  });
  // Two messages were shown by the end; the second is a Warning.
  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(dialogs_.Texts()[1].first, u"Warning"_s);
}

TEST_F(TUserReportTest, NoLinesShowNoRecordRowsAndBadInputIsRefusedInPlace) {
  window_->ReportBox->setCurrentRow(0);
  Design(window_->ModifyButton, [this](TUserReport& designer) {
    designer.NumLines->setText(u"0"_s);
    designer.Title1->setFocus();
    EXPECT_TRUE(designer.ColumnHeaders->isEnabled());
    designer.UseTotals->setChecked(false);
    Layout(designer, [](TRepLayout& layout) {
      // With 0 lines the layout draws no record rows and, with totals off, hides both headings.
      EXPECT_TRUE(layout.VisibleRows().empty());
      EXPECT_FALSE(layout.BodyHeading->isVisible());
      EXPECT_FALSE(layout.TotalsHeading->isVisible());
      // The hidden totals row still answers a click.
      AnswerNextPart(u"Totals Line, Item 1"_s, {PartKind::kLabel, u"10", -1, u"Quantity:"});
      // The editor's answer is dropped with the cancelled layout, as the final check on TotalsLine
      // shows.
      QTest::mouseClick(layout.LayoutArea, Qt::LeftButton, {}, QPoint(20, 365));
      layout.CancelButton->click();
    });
    Activate(&designer);
    // A margin that is not a number keeps the window open on it.
    designer.LeftMargin->setText(u"wide"_s);
    designer.UpdateButton->click();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), designer.LeftMargin);
    designer.LeftMargin->setText(u"0.75"_s);
    designer.NumLines->setText(u"13"_s);
    // Specify refuses 13, outside 0 to 12, and puts focus on NumLines; with 0 again, Update saves.
    designer.SpecifyButton->click();
    EXPECT_EQ(QApplication::focusWidget(), designer.NumLines);
    designer.NumLines->setText(u"0"_s);
    designer.UpdateButton->click();
  });
  EXPECT_EQ(
      dialogs_.Texts(),
      (std::vector<std::pair<QString, QString>>{
          {u"Notice"_s,
           u"The Left margin must be a number of inches, 0 or more.  Please "
           "correct."_s},
          {u"Notice"_s, u"Number of lines must be in range of 0 to 12.  Please correct."_s}}));
  ReportFile file(home_, dialogs_);
  // Reads the saved definition back from the file: the line count, margin and totals switch come
  // from Update, the totals line from the built-in report.
  ASSERT_EQ(file.LoadReport(0), ReportFile::LoadResult::kLoaded);
  EXPECT_EQ(file.working().NumLines, 0);
  EXPECT_EQ(file.working().LeftMargin, 0.75);
  EXPECT_FALSE(file.working().UseTotals);
  EXPECT_EQ(file.working().TotalsLine, BuiltInReportDefinitions()[0].TotalsLine)
      << "the layout was cancelled";
}

TEST_F(TUserReportTest, AFieldWithoutARowIsRefusedAndTheEditorStaysOpen) {
  Design(window_->NewButton, [this](TUserReport& designer) {
    Layout(designer, [this](TRepLayout& layout) {
      OnNextModal([this](QWidget* modal) {
        auto* editor = qobject_cast<TReportPart*>(modal);
        ASSERT_NE(editor, nullptr);
        Activate(editor);
        // A new cell starts as a filler, with the field list and label off; choosing Field turns
        // the list on.
        EXPECT_TRUE(editor->RadioFiller->isChecked());
        EXPECT_FALSE(editor->FieldList->isEnabled());
        EXPECT_FALSE(editor->LabelName->isEnabled());
        editor->RadioField->setChecked(true);
        EXPECT_TRUE(editor->FieldList->isEnabled());
        editor->FieldWidth->setText(u"10"_s);
        // Ok with a width but no row is refused, and the editor stays open.
        editor->OkButton->click();
        EXPECT_TRUE(editor->isVisible());
        editor->FieldWidth->setText(u"x"_s);
        editor->FieldList->setCurrentRow(0);
        // With a row but width "x", Ok is refused and focus goes to FieldWidth.
        editor->OkButton->click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), editor->FieldWidth);
        editor->CancelButton->click();
      });
      QTest::keyClick(layout.LayoutArea, Qt::Key_Return);
      EXPECT_EQ(layout.definition().Lines[0], InitialLine());
    });
    designer.CancelButton->click();
  });
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::pair<QString, QString>>{
                {u"Error"_s, u"No field has been selected.  Please choose one."_s},
                {u"Error"_s, u"Invalid width entered.  Please correct."_s}}));
}

TEST_F(TUserReportTest, FontsAreChosenFrom6To16PointsAndDeleteRemovesTheReport) {
  window_->ReportBox->setCurrentRow(3);
  // The queued font answers the font dialog that BodyFontButton opens; its size 12 is inside the 6
  // to 16 range the dialog is asked for.
  store::GridFont chosen;
  chosen.name = u"Times New Roman"_s;
  chosen.size = 12;
  chosen.color = 0x0000FF;
  chosen.italic = true;
  dialogs_.QueueFont(chosen);
  // The one yes/no answer queued; the test then expects Delete to remove row 3.
  dialogs_.QueueAnswer(true);
  Design(window_->ModifyButton, [this](TUserReport& designer) {
    bool shown = false;
    OnNextModal([&](QWidget* modal) {
      auto* fonts = qobject_cast<TReportFonts*>(modal);
      ASSERT_NE(fonts, nullptr);
      Activate(fonts);
      shown = true;
      EXPECT_EQ(fonts->BodyFont->text(), u"Arial 8pt"_s);
      // Tab goes from button to button; the fonts' texts are only shown.
      EXPECT_EQ(QApplication::focusWidget(), fonts->TitleFontButton);
      // Five Tabs go round the four font buttons and Ok, back to the title button.
      for (QWidget* next : std::initializer_list<QWidget*>{
               fonts->ColumnFontButton, fonts->BodyFontButton, fonts->FootnoteFontButton,
               fonts->OkButton, fonts->TitleFontButton}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
      }
      fonts->BodyFontButton->click();
      EXPECT_EQ(fonts->BodyFont->text(), u"Times New Roman 12pt"_s);
      fonts->OkButton->click();
    });
    designer.SetFonts->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(designer.RepBodyDataFont->text(), u"Times New Roman 12pt"_s);
    designer.DeleteButton->click();
  });
  ASSERT_EQ(dialogs_.report_font_dialogs().size(), 1u);
  // The font dialog was asked for once, limited to 6 to 16 points and preset to the body font's 8.
  EXPECT_EQ(dialogs_.report_font_dialogs()[0].min_size, 6);
  EXPECT_EQ(dialogs_.report_font_dialogs()[0].max_size, 16);
  EXPECT_EQ(dialogs_.report_font_dialogs()[0].preset.size, 8);
  ASSERT_EQ(window_->ReportBox->count(), 4);
  // With row 3 deleted the list has 4 rows; the next report moves up to row 3, which stays
  // selected.
  EXPECT_EQ(window_->ReportBox->item(3)->text(), u"Statistic/Summary Report"_s);
  EXPECT_EQ(window_->ReportBox->currentRow(), 3);
}

TEST_F(TUserReportTest, EnterInANewDefinitionWithoutANameAsksForOne) {
  Design(window_->NewButton, [](TUserReport& designer) {
    ASSERT_EQ(QApplication::focusWidget(), designer.ReportName);
    // Enter with an empty name shows the notice and keeps focus in the name; after typing Gold,
    // Enter saves and closes.
    QTest::keyClick(designer.ReportName, Qt::Key_Return);
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), designer.ReportName);
    QTest::keyClicks(designer.ReportName, u"Gold"_s);
    QTest::keyClick(designer.ReportName, Qt::Key_Return);
    EXPECT_FALSE(designer.isVisible());
  });
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::pair<QString, QString>>{
                                  {u"Notice"_s, u"Please give the report a name."_s}}));
  EXPECT_EQ(window_->ReportBox->currentItem()->text(), u"Gold"_s);
}

TEST_F(TUserReportTest, TheFieldsTakeNoMoreThanTheDefinitionKeeps) {
  Design(window_->NewButton, [](TUserReport& designer) {
    const struct {
      QLineEdit* edit;
      int most;
    } cases[] = {
        {designer.ReportName, 30},  {designer.Title1, 80},     {designer.Title2, 80},
        {designer.Title3, 80},      {designer.NumLines, 2},    {designer.TopMargin, 5},
        {designer.BottomMargin, 5}, {designer.LeftMargin, 5},  {designer.RightMargin, 5},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.edit->objectName().toStdString());
      c.edit->clear();
      // 100 sevens are typed; each field keeps only as many as its limit, for example 30 in the
      // name.
      QTest::keyClicks(c.edit, QString(100, u'7'));
      EXPECT_EQ(c.edit->text().size(), c.most);
    }
    designer.CancelButton->click();
  });
}

TEST_F(TUserReportTest, EveryControlHasItsKey) {
  Design(window_->NewButton, [this](TUserReport& designer) {
    struct Case {
      Qt::Key key;
      QWidget* focused;
    };
    const Case cases[] = {
        {Qt::Key_T, designer.Title1},      {Qt::Key_I, designer.NumLines},
        {Qt::Key_O, designer.TopMargin},   {Qt::Key_B, designer.BottomMargin},
        {Qt::Key_F, designer.LeftMargin},  {Qt::Key_R, designer.RightMargin},
        {Qt::Key_N, designer.ReportName},  {Qt::Key_M, designer.ColumnHeaders},
        {Qt::Key_Z, designer.HorzLines},   {Qt::Key_V, designer.VertLines},
        {Qt::Key_G, designer.DateOnPage},  {Qt::Key_E, designer.PageNumbers},
        {Qt::Key_L, designer.LandOrient},  {Qt::Key_A, designer.UseTotals},
        {Qt::Key_2, designer.Level2Group}, {Qt::Key_1, designer.Level1Group},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.focused->objectName().toStdString());
      QTest::keyClick(&designer, c.key, Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), c.focused);
    }
    // A button's key clicks it after a short press on screen.
    QTest::keyClick(&designer, Qt::Key_5, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer.Chars150->isChecked(); }));
    dialogs_.QueueAnswer(true);  // 150 to 120 cuts the lines
    QTest::keyClick(&designer, Qt::Key_0, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer.Chars120->isChecked(); }));
    // Tab walks the controls column by column, as they stand, and comes back round; it
    // passes the read-only fonts by, and a new definition's Delete is off.
    const std::vector<QWidget*> order = {
        designer.ReportName,    designer.Chars120,     designer.Title1,
        designer.Title2,        designer.Title3,       designer.SetFonts,      designer.Level1Group,  designer.Level2Group,
        designer.ColumnHeaders, designer.HorzLines,    designer.VertLines,
        designer.UseTotals,     designer.DateOnPage,   designer.PageNumbers,
        designer.LandOrient,    designer.NumLines,     designer.TopMargin,
        designer.BottomMargin,  designer.LeftMargin,   designer.RightMargin,
        designer.SpecifyButton, designer.UpdateButton, designer.CancelButton,
        designer.HelpButton,    designer.ReportName,
    };
    designer.Level1Group->setChecked(true);  // Alt+1 above cleared it, and Level 2 with it
    designer.ReportName->setFocus();
    // Starting from ReportName, each Tab must reach the next control in order; the last Tab wraps
    // round to ReportName.
    for (size_t i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), order[i])
          << "after " << order[i - 1]->objectName().toStdString() << ", Tab reached "
          << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                          : std::string("nothing"));
    }
    // Alt+C closes the designer; the wait ends Design's callback with the designer hidden, so no
    // failure is added.
    QTest::keyClick(&designer, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !designer.isVisible(); }));
  });
}

}  // namespace
}  // namespace reports
