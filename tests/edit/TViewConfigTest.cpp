/*
 * Tests the grid-viewer configuration window TViewConfig, which edits a DatabaseSettings across
 * six tabs. Open builds the window over the fixture's settings, with the workspace's look at a
 * chosen scale factor, and shows it. The tests pin down two timings. The Show, Widths, Order and
 * Names grids are copied into the settings only when the window closes, through Exit or the close
 * box, and only after a duplicate-name check passes. The check boxes, title alignment, colours and
 * fonts write to the settings at once. A successful close logs exactly one SetViewerOptions in the
 * workspace.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "edit/TViewConfig.h"
#include "store/RecordingWorkspace.h"
#include "support/ScriptedDialogs.h"
#include "ui/SettingLook.h"
#include "ui/WindowLook.h"

namespace edit {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ScriptedDialogs;
using Texts = std::vector<std::pair<QString, QString>>;

// Also keeps what the colour and font dialogs were preset to.
class PresetDialogs : public ScriptedDialogs {
 public:
  // The value each colour or font dialog was opened with, in call order, including dialogs that
  // were cancelled.
  std::vector<int> color_presets;
  std::vector<store::GridFont> font_presets;

  // Records the preset, then returns whatever answer is queued in the base class.
  std::optional<int> ChooseColor(int bbggrr) override {
    color_presets.push_back(bbggrr);
    return ScriptedDialogs::ChooseColor(bbggrr);
  }
  std::optional<store::GridFont> ChooseFont(const store::GridFont& font) override {
    font_presets.push_back(font);
    return ScriptedDialogs::ChooseFont(font);
  }
};

class TViewConfigTest : public ::testing::Test {
 protected:
  // Shows the window over `settings` as the main window would: in the Configure colours,
  // raised, at `scale_factor`.
  TViewConfig& Open(double scale_factor = 1.0) {
    // The scale is set before the window is built, so its construction uses that factor.
    workspace.set_scale_factor(scale_factor);
    window = std::make_unique<TViewConfig>(settings, workspace, dialogs,
                                           ui::LookOf(workspace, ui::kConfigureColors, true));
    window->show();
    return *window;
  }

  // A real mouse click, so the button's own click path runs.
  void ClickExit() { QTest::mouseClick(window->ExitButton, Qt::LeftButton); }

  // The cell must already exist. Only its text is changed, with no editor opened.
  static void SetText(QTableWidget* grid, int row, int column, const QString& text) {
    grid->item(row, column)->setText(text);
  }
  static QString Text(const QTableWidget* grid, int row, int column) {
    return grid->item(row, column)->text();
  }

  // Makes the button's tab current before clicking, as a user would.
  void ClickOn(QWidget* page_widget, QPushButton* button) {
    window->Notebook->setCurrentWidget(page_widget);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Counts every logged SetViewerOptions, so a repeated call would show up as 2.
  int ViewerOptionsApplied() const {
    return static_cast<int>(workspace.log.count(u"SetViewerOptions"_s));
  }

  // Starts at the DatabaseSettings defaults. Tests change fields before Open to seed the controls.
  store::DatabaseSettings settings;
  store::RecordingWorkspace workspace{u"/nowhere"_s, false};
  PresetDialogs dialogs;
  std::unique_ptr<TViewConfig> window;  // last, so it goes before what it refers to
};

TEST_F(TViewConfigTest, OpensOnFieldNamesWithTheSettingsInItsControls) {
  settings.grid_show_titles = false;
  settings.grid_row_lines = false;
  settings.grid_field_editing = true;
  settings.grid_title_alignment = 3;
  settings.grid_title_font.name = u"Times New Roman"_s;
  settings.fields[1].title = u"Value"_s;
  settings.fields[4].display = false;
  settings.fields[5].width = 8;
  settings.fields[8].order = 1;
  settings.fields[0].order = 9;
  TViewConfig& w = Open();

  EXPECT_EQ(w.windowTitle(), u"Viewer Configuration"_s);
  QStringList tabs;
  for (int i = 0; i < w.Notebook->count(); ++i) tabs << w.Notebook->tabText(i);
  EXPECT_EQ(tabs, (QStringList{u"&Title"_s, u"&Look and Feel"_s, u"Fields to &Show"_s,
                               u"Field &Widths"_s, u"Field &Order"_s, u"Field &Names"_s}));
  // The window opens on the Names tab, not on the first tab.
  EXPECT_EQ(w.Notebook->currentIndex(), TViewConfig::kNamesTab);
  EXPECT_EQ(w.ExitButton->text(), u"E&xit"_s);
  EXPECT_EQ(w.HelpButton->text(), u"&Help"_s);

  EXPECT_FALSE(w.ShowGridTitle->isChecked());
  // ColumnLines and RowIndicator were not set above, so their checks come from the defaults.
  EXPECT_TRUE(w.ColumnLines->isChecked());
  EXPECT_FALSE(w.RowLines->isChecked());
  EXPECT_TRUE(w.RowIndicator->isChecked());
  EXPECT_TRUE(w.FieldEditing->isChecked());
  // An alignment of 3 checks the right-aligned radio button.
  EXPECT_TRUE(w.TitleRight->isChecked());
  EXPECT_FALSE(w.TitleCenter->isChecked());
  EXPECT_EQ(w.TitleFont->text(), u"12pt Times New Roman"_s);
  EXPECT_EQ(w.GridFont->text(), u"10pt Arial"_s);
  EXPECT_TRUE(w.TitleFont->isReadOnly());
  // The default colour settings are turned into colours with ColorFromSetting, the same way the
  // window does.
  EXPECT_EQ(w.TitleColor->palette().color(QPalette::Window), ui::ColorFromSetting(8553090));
  EXPECT_EQ(w.CellColor->palette().color(QPalette::Window), ui::ColorFromSetting(12632256));

  const auto titles = [](const QTableWidget* grid) {
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c) texts << grid->horizontalHeaderItem(c)->text();
    return texts;
  };
  EXPECT_EQ(titles(w.FieldsToDisplay), (QStringList{u"FIELD"_s, u"DISPLAY IT"_s}));
  EXPECT_EQ(titles(w.FieldWidthGrid), (QStringList{u"FIELD"_s, u"WIDTH"_s}));
  EXPECT_EQ(titles(w.FieldNameGrid), (QStringList{u"FIELD"_s, u"NAME TO USE"_s}));
  EXPECT_TRUE(w.FieldOrderGrid->horizontalHeader()->isHidden());
  for (QTableWidget* grid :
       {w.FieldsToDisplay, w.FieldWidthGrid, w.FieldOrderGrid, w.FieldNameGrid}) {
    EXPECT_EQ(grid->rowCount(), 20) << grid->objectName().toStdString();
  }

  EXPECT_EQ(Text(w.FieldsToDisplay, 1, 0), u"Value"_s);
  EXPECT_EQ(Text(w.FieldsToDisplay, 4, 1), u"No"_s);
  EXPECT_EQ(Text(w.FieldsToDisplay, 5, 1), u"Yes"_s);
  EXPECT_EQ(Text(w.FieldWidthGrid, 5, 0), u"Purchase Price"_s);
  EXPECT_EQ(Text(w.FieldWidthGrid, 5, 1), u"8"_s);
  // The Order grid lists titles by order value, row = order − 1. fields[8] has order 1 and shows
  // "Topic" in row 0, and fields[0] has order 9 and shows "Country" in row 8.
  EXPECT_EQ(Text(w.FieldOrderGrid, 0, 0), u"Topic"_s);
  EXPECT_EQ(Text(w.FieldOrderGrid, 8, 0), u"Country"_s);
  // The Names grid shows the field name in column 0 and the editable title in column 1.
  EXPECT_EQ(Text(w.FieldNameGrid, 1, 0), u"FaceValue"_s);
  EXPECT_EQ(Text(w.FieldNameGrid, 1, 1), u"Value"_s);
  EXPECT_EQ(Text(w.FieldNameGrid, 19, 0), u"UserDef4"_s);

  // Only the width and title cells take typing.
  const auto editable = [](const QTableWidget* grid, int column) {
    // A cell counts as editable only if row 0 has the editable flag and the grid has some edit
    // trigger.
    return grid->item(0, column)->flags().testFlag(Qt::ItemIsEditable) &&
           grid->editTriggers() != QAbstractItemView::NoEditTriggers;
  };
  EXPECT_FALSE(editable(w.FieldsToDisplay, 1));
  EXPECT_FALSE(editable(w.FieldWidthGrid, 0));
  EXPECT_TRUE(editable(w.FieldWidthGrid, 1));
  EXPECT_FALSE(editable(w.FieldOrderGrid, 0));
  EXPECT_FALSE(editable(w.FieldNameGrid, 0));
  EXPECT_TRUE(editable(w.FieldNameGrid, 1));
  EXPECT_TRUE(dialogs.shown().empty());
}

// At 1.25 the design sizes scale evenly: 600×404 becomes 750×505, and 200- and 100-pixel columns
// become 250 and 125.
TEST_F(TViewConfigTest, GridsAndWindowFollowTheScaleFactor) {
  TViewConfig& w = Open(1.25);
  EXPECT_EQ(w.size(), QSize(750, 505));
  EXPECT_EQ(w.FieldsToDisplay->columnWidth(0), 250);
  EXPECT_EQ(w.FieldsToDisplay->columnWidth(1), 125);
  EXPECT_EQ(w.FieldWidthGrid->columnWidth(0), 250);
  EXPECT_EQ(w.FieldWidthGrid->columnWidth(1), 125);
  EXPECT_EQ(w.FieldNameGrid->columnWidth(0), 250);
  EXPECT_EQ(w.FieldNameGrid->columnWidth(1), 250);
  EXPECT_EQ(w.FieldOrderGrid->columnWidth(0), 250);
  // Each grid is its columns plus 20, scaled.
  EXPECT_EQ(w.FieldsToDisplay->width(), 400);
  EXPECT_EQ(w.FieldNameGrid->width(), 525);
  EXPECT_EQ(w.FieldOrderGrid->width(), 275);
  EXPECT_EQ(w.FieldNameGrid->rowHeight(0), 28);

  // Centred, then raised by 10.
  const QRect area = w.screen()->availableGeometry();
  // The expected top is the vertical centre within the screen's available area. The window must
  // sit 10 pixels above it.
  const int centred = area.center().y() - w.height() / 2;
  // Guards the check below, so that subtracting 10 cannot run above the top of the screen.
  ASSERT_GT(centred, 10);
  EXPECT_EQ(w.y(), centred - 10);
}

TEST_F(TViewConfigTest, RenamedFieldReachesTheSettingsOnExit) {
  TViewConfig& w = Open();
  SetText(w.FieldNameGrid, 1, 1, u"Value"_s);
  EXPECT_EQ(settings.fields[1].title, u"Face Value"_s);  // grids wait for the close

  ClickExit();
  EXPECT_FALSE(w.isVisible());
  // Exit accepts the dialog and then applies the viewer options once.
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(settings.fields[1].title, u"Value"_s);
  EXPECT_EQ(workspace.log, QStringList{u"SetViewerOptions"_s});
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(TViewConfigTest, TextStillBeingTypedCountsWhenTheCloseBoxIsUsed) {
  TViewConfig& w = Open();
  w.FieldNameGrid->setCurrentCell(1, 1);
  // Opens the cell's line-edit editor, so the typed text is still uncommitted when close() is
  // called.
  w.FieldNameGrid->editItem(w.FieldNameGrid->item(1, 1));
  // The delegate's editor is created inside the viewport, so it is found there.
  auto* editor = w.FieldNameGrid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, u"Value"_s);

  w.close();
  EXPECT_FALSE(w.isVisible());
  // The close path commits the open editor before reading the grid.
  EXPECT_EQ(settings.fields[1].title, u"Value"_s);
  EXPECT_EQ(ViewerOptionsApplied(), 1);
}

// Two titles set to "Grade" block the close. The window switches to the Names tab and focuses its
// grid, even though the Title tab was current.
TEST_F(TViewConfigTest, DuplicateNamesKeepTheWindowOpen) {
  TViewConfig& w = Open();
  SetText(w.FieldNameGrid, 3, 1, u"Grade"_s);
  SetText(w.FieldNameGrid, 12, 1, u"Grade"_s);
  SetText(w.FieldWidthGrid, 0, 1, u"30"_s);
  w.Notebook->setCurrentIndex(TViewConfig::kTitleTab);
  w.ShowGridTitle->setFocus();

  ClickExit();
  const Texts message{
      {u"Error"_s, u"Two field names have the same name \"Grade\".  Please change one."_s}};
  EXPECT_EQ(dialogs.Texts(), message);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Notebook->currentIndex(), TViewConfig::kNamesTab);
  EXPECT_EQ(w.focusWidget(), w.FieldNameGrid);
  // Nothing of the grids is taken, and the viewer is left alone.
  EXPECT_EQ(settings, store::DatabaseSettings());
  EXPECT_EQ(ViewerOptionsApplied(), 0);

  // The close box runs the same check.
  dialogs.ClearShown();
  w.close();
  EXPECT_EQ(dialogs.Texts(), message);
  EXPECT_TRUE(w.isVisible());

  // Names that differ only in letter case are fine.
  dialogs.ClearShown();
  // "GRADE" against "Grade" passes, so the duplicate check compares titles case by case.
  SetText(w.FieldNameGrid, 12, 1, u"GRADE"_s);
  ClickExit();
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(settings.fields[3].title, u"Grade"_s);
  EXPECT_EQ(settings.fields[12].title, u"GRADE"_s);
  EXPECT_EQ(settings.fields[0].width, 30);
  EXPECT_EQ(ViewerOptionsApplied(), 1);
}

// Widths of 0 and 300 and an empty cell are replaced by 10, both in the cell and in the setting. A
// width of 25 is kept.
TEST_F(TViewConfigTest, OutOfRangeWidthsBecomeTenInCellAndSetting) {
  TViewConfig& w = Open();
  SetText(w.FieldWidthGrid, 0, 1, u"0"_s);
  SetText(w.FieldWidthGrid, 1, 1, u"300"_s);
  SetText(w.FieldWidthGrid, 2, 1, u""_s);
  SetText(w.FieldWidthGrid, 3, 1, u"25"_s);
  ClickExit();
  for (int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(w.FieldWidthGrid, row, 1), u"10"_s);
    EXPECT_EQ(settings.fields[static_cast<size_t>(row)].width, 10);
  }
  EXPECT_EQ(Text(w.FieldWidthGrid, 3, 1), u"25"_s);
  EXPECT_EQ(settings.fields[3].width, 25);
}

// A double click toggles Yes and No in the display column. A double click on the field column
// changes nothing. Text that is neither value, such as "maybe", becomes "Yes".
TEST_F(TViewConfigTest, DoubleClickFlipsTheDisplayColumnOnly) {
  TViewConfig& w = Open();
  w.Notebook->setCurrentIndex(TViewConfig::kShowTab);
  QTableWidget* grid = w.FieldsToDisplay;
  const auto double_click = [grid](int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    const QPoint at = grid->visualItemRect(grid->item(row, column)).center();
    // A double click as the system delivers it: press, release, double click, release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
  };
  double_click(4, 1);
  EXPECT_EQ(Text(grid, 4, 1), u"No"_s);
  // Two double clicks on row 15 bring it back to where it started, "Yes".
  double_click(15, 1);
  double_click(15, 1);
  EXPECT_EQ(Text(grid, 15, 1), u"Yes"_s);
  double_click(6, 0);
  EXPECT_EQ(Text(grid, 6, 0), u"Market Value"_s);
  EXPECT_EQ(Text(grid, 6, 1), u"Yes"_s);
  SetText(grid, 7, 1, u"maybe"_s);
  double_click(7, 1);
  EXPECT_EQ(Text(grid, 7, 1), u"Yes"_s);

  // Row 4 now shows "No", but the setting still holds the default until Exit.
  EXPECT_TRUE(settings.fields[4].display);  // not before the close
  ClickExit();
  EXPECT_FALSE(settings.fields[4].display);
  EXPECT_TRUE(settings.fields[15].display);
}

TEST_F(TViewConfigTest, UpAndDownMoveTheSelectedRowAndItsSelection) {
  TViewConfig& w = Open();
  QWidget* page = w.FieldOrderGrid->parentWidget();
  QTableWidget* grid = w.FieldOrderGrid;

  grid->setCurrentCell(8, 0);                            // Topic
  // Topic starts in row 8, so eight Up clicks bring it to row 0. Each click moves the current row
  // with it.
  for (int i = 0; i < 9; ++i) ClickOn(page, w.OrderUp);  // the ninth does nothing
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(Text(grid, 0, 0), u"Topic"_s);
  EXPECT_EQ(Text(grid, 1, 0), u"Country"_s);
  // Each row it passed shifts down by one, so the title that was in row 7 ends in row 8.
  EXPECT_EQ(Text(grid, 8, 0), u"Premium Value"_s);

  grid->setCurrentCell(19, 0);
  // Down on the last row, 19, changes nothing.
  ClickOn(page, w.OrderDown);
  EXPECT_EQ(grid->currentRow(), 19);
  EXPECT_EQ(Text(grid, 19, 0), u"User Defined 4"_s);
  grid->setCurrentCell(17, 0);
  // Down from row 17 swaps it with row 18, and the current row follows to 18.
  ClickOn(page, w.OrderDown);
  EXPECT_EQ(grid->currentRow(), 18);
  EXPECT_EQ(Text(grid, 18, 0), u"User Defined 2"_s);
  EXPECT_EQ(Text(grid, 17, 0), u"User Defined 3"_s);

  ClickExit();
  // On Exit, each field's order is its row + 1: Topic in row 0 gets 1, and Country, pushed to row
  // 1, gets 2.
  EXPECT_EQ(settings.fields[8].order, 1);
  EXPECT_EQ(settings.fields[0].order, 2);
  EXPECT_EQ(settings.fields[17].order, 19);
  EXPECT_EQ(settings.fields[18].order, 18);
}

TEST_F(TViewConfigTest, DefaultsAsksBeforeRestoringTheFieldOrder) {
  settings.fields[8].order = 1;
  settings.fields[0].order = 9;
  TViewConfig& w = Open();
  QWidget* page = w.FieldOrderGrid->parentWidget();
  const Texts question{
      {u"Re-Order"_s, u"This will set the order of fields to the program defaults.  Continue?"_s}};

  // Answering no to the question leaves the custom order: Topic stays first.
  dialogs.QueueAnswer(false);
  ClickOn(page, w.OrderDefaults);
  EXPECT_EQ(dialogs.Texts(), question);
  EXPECT_EQ(Text(w.FieldOrderGrid, 0, 0), u"Topic"_s);

  dialogs.QueueAnswer(true);
  ClickOn(page, w.OrderDefaults);
  for (int row = 0; row < 20; ++row) {
    // After a yes, row r shows DefaultTitle(r + 1).
    EXPECT_EQ(Text(w.FieldOrderGrid, row, 0), store::DefaultTitle(row + 1));
  }
  ClickExit();
  for (size_t f = 0; f < 20; ++f) EXPECT_EQ(settings.fields[f].order, static_cast<int>(f) + 1);
  dialogs.ExpectAllUsed();
}

// Each check box flips its bool setting on click and flips it back on a second click, with no
// close needed.
TEST_F(TViewConfigTest, CheckBoxesAndAlignmentTakeEffectAtOnce) {
  TViewConfig& w = Open();
  struct Case {
    QCheckBox* box;
    bool* setting;
  };
  const Case cases[] = {
      {w.ShowGridTitle, &settings.grid_show_titles},
      {w.ColumnLines, &settings.grid_column_lines},
      {w.RowLines, &settings.grid_row_lines},
      {w.RowIndicator, &settings.grid_row_indicator},
      {w.FieldEditing, &settings.grid_field_editing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    const bool before = *c.setting;
    c.box->click();
    EXPECT_EQ(*c.setting, !before);
    c.box->click();
    EXPECT_EQ(*c.setting, before);
  }
  EXPECT_EQ(w.ShowGridTitle->text(), u"Show Column Titles"_s);
  EXPECT_EQ(w.FieldEditing->text(), u"Allow field editing"_s);

  w.TitleLeft->click();
  // The alignment values are 1 for left, 2 for centre and 3 for right. The radio buttons are
  // exclusive, so TitleRight unchecks TitleLeft.
  EXPECT_EQ(settings.grid_title_alignment, 1);
  w.TitleRight->click();
  EXPECT_EQ(settings.grid_title_alignment, 3);
  EXPECT_FALSE(w.TitleLeft->isChecked());
  w.TitleCenter->click();
  EXPECT_EQ(settings.grid_title_alignment, 2);
  EXPECT_EQ(ViewerOptionsApplied(), 0);  // the viewer follows when the window closes
}

TEST_F(TViewConfigTest, ColoursAndFontsTakeEffectAtOnceAndCancelKeepsThem) {
  TViewConfig& w = Open();
  // Three answers for three clicks. The middle nullopt cancels the second title colour dialog.
  dialogs.QueueColor(0x0000FF);
  dialogs.QueueColor(std::nullopt);
  dialogs.QueueColor(0xFFFFFF);
  w.TitleColorButton->click();
  w.TitleColorButton->click();
  w.CellColorButton->click();
  // The second dialog opened on 0x0000FF, the value the first click stored, so presets follow the
  // current setting. The cancelled dialog kept it.
  EXPECT_EQ(dialogs.color_presets, (std::vector<int>{8553090, 0x0000FF, 12632256}));
  EXPECT_EQ(settings.grid_title_background, 0x0000FF);
  // Settings keep red in the low byte, so 0x0000FF shows as red.
  EXPECT_EQ(w.TitleColor->palette().color(QPalette::Window), QColor(Qt::red));
  EXPECT_EQ(settings.grid_cell_color, 0xFFFFFF);
  EXPECT_EQ(w.CellColor->palette().color(QPalette::Window), QColor(Qt::white));

  store::GridFont times{0, u"Times New Roman"_s, 14, true, false, false, false};
  store::GridFont courier{0x00FF00, u"Courier New"_s, 9, false, true, false, false};
  dialogs.QueueFont(times);
  dialogs.QueueFont(std::nullopt);
  dialogs.QueueFont(courier);
  w.TitleFontButton->click();
  w.GridFontButton->click();
  // The cancelled grid-font dialog leaves the default font and its "10pt Arial" text.
  EXPECT_EQ(settings.grid_font, store::GridFont());
  EXPECT_EQ(w.GridFont->text(), u"10pt Arial"_s);
  w.GridFontButton->click();
  EXPECT_EQ(settings.grid_title_font, times);
  EXPECT_EQ(w.TitleFont->text(), u"14pt Times New Roman"_s);
  EXPECT_EQ(settings.grid_font, courier);
  EXPECT_EQ(w.GridFont->text(), u"9pt Courier New"_s);
  ASSERT_EQ(dialogs.font_presets.size(), 3u);
  // The title font dialog opened at the default title size of 12.
  EXPECT_EQ(dialogs.font_presets[0].size, 12);
  EXPECT_EQ(dialogs.font_presets[1], store::GridFont());
  dialogs.ExpectAllUsed();
}

TEST_F(TViewConfigTest, HelpNamesTheTopicOfTheCurrentTab) {
  TViewConfig& w = Open();
  QStringList asked;
  // Every Help click emits HelpRequested with the topic of the current tab, and the window stays
  // open.
  QObject::connect(&w, &TViewConfig::HelpRequested, [&](const QString& k) { asked << k; });
  for (int tab = 0; tab < TViewConfig::kTabCount; ++tab) {
    w.Notebook->setCurrentIndex(tab);
    QTest::mouseClick(w.HelpButton, Qt::LeftButton);
  }
  EXPECT_EQ(asked, (QStringList{u"Viewer Configuration Title"_s, u"Viewer Configuration Look"_s,
                                u"Viewer Configuration Show"_s, u"Viewer Configuration Widths"_s,
                                u"Viewer Configuration Order"_s, u"Viewer Configuration Names"_s}));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(TViewConfigTest, TheLookReachesTheWindowOnceAndTheSwatchesKeepTheirColours) {
  store::DatabaseSettings& database = workspace.settings().database;
  const QColor edit_back(12, 200, 90);
  // Colour slot 3 of the Configure look is the one checked against the read-only font field's base
  // colour.
  database.window_colors[ui::kConfigureColors][3] = ui::SettingFromColor(edit_back);
  database.button_font = {u"Courier New"_s, false, true};
  // The swatch is given its own colour, so the look must not overwrite it.
  settings.grid_title_background = ui::SettingFromColor(QColor(200, 30, 40));
  workspace.set_scale_factor(2.0);
  window = std::make_unique<TViewConfig>(settings, workspace, dialogs,
                                         ui::LookOf(workspace, ui::kConfigureColors, true));
  // The font size is read before the first show, so that the scaled size can be compared with it.
  const double design_size = window->ExitButton->font().pointSizeF();
  window->show();
  // A second show must not apply the look or the scale again.
  window->hide();
  window->show();

  EXPECT_EQ(window->TitleFont->palette().color(QPalette::Base), edit_back);
  EXPECT_EQ(window->TitleColor->palette().color(QPalette::Window), QColor(200, 30, 40));
  EXPECT_EQ(window->ExitButton->font().family(), u"Courier New"_s);
  EXPECT_TRUE(window->ExitButton->font().italic());
  // Scaled once, whatever the number of shows.
  EXPECT_EQ(window->ExitButton->font().pointSizeF(), 2 * design_size);
  // 600×404 at scale 2.0, the same design size that gives 750×505 at 1.25.
  EXPECT_EQ(window->size(), QSize(1200, 808));
}

}  // namespace
}  // namespace edit
