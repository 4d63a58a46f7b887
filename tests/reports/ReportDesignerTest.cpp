/*
 * Tests the report designer. Table-driven cases check the line and form helpers: rebalancing,
 * width switching, editing one item, layout geometry and reading typed values. A fixture then
 * drives ReportDesigner over a definitions file made in a temporary directory. ScriptedDialogs
 * stands in for every message box: it gives queued answers in order and records each shown
 * (caption, text) pair, so tests compare the exact wording. Lines are built with LineOfWidths and
 * read back with WidthsOf, so each expectation lists only the widths up to the last used item.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "reports/ReportDesigner.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::InTemp;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

using Widths = std::vector<int>;

// Starts from InitialLine and overwrites the Width of every one of the kItemsPerLine items, so
// nothing left over from InitialLine's widths survives; values past kItemsPerLine are ignored.
ReportLine LineOfWidths(const Widths& widths) {
  ReportLine line = InitialLine();
  for (int i = 0; i < kItemsPerLine; ++i) {
    // Positions past the given list get 0, so {30} yields 30 followed by zeros, which
    // RebalanceLine treats as the first empty item.
    line[i].Width = i < static_cast<int>(widths.size()) ? static_cast<int16_t>(widths[i]) : 0;
  }
  return line;
}

// The widths up to the last item that is not 0.
Widths WidthsOf(const ReportLine& line) {
  Widths widths;
  // Zeros inside the line are kept and only trailing zeros are trimmed, so {30, 60, 0, 40} reads
  // back unchanged.
  for (const ReportItem& item : line) widths.push_back(item.Width);
  while (!widths.empty() && widths.back() == 0) widths.pop_back();
  return widths;
}

// RebalanceLine edits the line in place so the used widths add up to the line width. For example,
// {40, 40, 40, 10} on 90 runs 40, 80, then 120 passes 90, so the third item is cut to 10 and the
// fourth dropped. {30, 60} widened to 150 sums to 90, so the first empty item takes the remaining
// 60.
TEST(RebalanceLineTest, BringsTheUsedItemsToTheLineWidth) {
  struct Case {
    const char* name;
    Widths before;
    int width;
    Widths after;
  };
  Widths twenty_twos(20, 2);
  // The first nineteen items keep 2 each, 38 in all, so the twentieth must become 90 - 38 = 52 for
  // the sum to reach exactly 90.
  Widths widened(19, 2);
  widened.push_back(90 - 38);
  const Case cases[] = {
      {"a new line given 30 on 90 leaves the rest to item 2", {30}, 90, {30, 60}},
      {"a new line's 150 is cut to 90", {150}, 90, {90}},
      {"widths that overshoot are cut where the sum passes the width",
       {40, 40, 40, 10},
       90,
       {40, 40, 10}},
      {"a line that already fits stays as it is", {20, 70}, 90, {20, 70}},
      {"item 20 is widened when all twenty fall short", twenty_twos, 90, widened},
      {"a 0 width takes the rest and later items are dropped", {20, 0, 30, 10}, 120, {20, 100}},
      {"a 90 line widened to 150 fills with the first empty item", {30, 60}, 150, {30, 60, 60}},
      {"the first item 0 takes the whole line", {0, 30}, 90, {90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportLine line = LineOfWidths(c.before);
    RebalanceLine(line, c.width);
    EXPECT_EQ(WidthsOf(line), c.after);
  }
}

// Widening shows only a Notice naming the new body size: 6 point for 150 and 8 point for 120.
// Narrowing first asks a Warning question. No leaves the width, the font and the lines as they
// were. Yes to 120 resets the font to 8 and shows the Notice. Yes to 90 resets it to 10 with no
// Notice.
TEST(SwitchLineWidthTest, AsksWhereLinesAreCutAndResetsTheBodyFont) {
  const QString to120 =
      u"Switching to 120 characters from 150 will truncate the current defined lines.  In "
      "addition, the font size will be reset to a 8 point as a default.  Are you sure you wish "
      "to do this?"_s;
  const QString to90 =
      u"Switching to 90 characters from 120 or 150 will truncate the current defined lines.  "
      "In addition, the font size will be reset to a 10 point as a default.  Are you sure you "
      "wish to do this?"_s;
  const QString notice150 =
      u"The Report Body font size has been set to a 6 Point default size as a result of "
      "switching to 150 characters per line."_s;
  const QString notice120 =
      u"The Report Body font size has been set to a 8 Point default size as a result of "
      "switching to 120 characters per line."_s;
  struct Case {
    const char* name;
    int from, to;
    std::optional<bool> answer;  // the question's answer; nothing: no question
    bool switched;
    int body_size;
    std::vector<std::pair<QString, QString>> said;
    Widths line1;
  };
  const Case cases[] = {
      {"90 to 150 asks nothing", 90, 150, {}, true, 6, {{u"Notice"_s, notice150}}, {30, 60, 60}},
      {"120 to 150 asks nothing", 120, 150, {}, true, 6, {{u"Notice"_s, notice150}}, {30, 60, 60}},
      {"90 to 120 asks nothing", 90, 120, {}, true, 8, {{u"Notice"_s, notice120}}, {30, 60, 30}},
      {"150 to 120 with Yes cuts the lines",
       150,
       120,
       true,
       true,
       8,
       {{u"Warning"_s, to120}, {u"Notice"_s, notice120}},
       {30, 60, 30}},
      {"150 to 120 with No leaves everything",
       150,
       120,
       false,
       false,
       9,
       {{u"Warning"_s, to120}},
       {30, 60, 0, 40}},
      {"120 to 90 with Yes says nothing more",
       120,
       90,
       true,
       true,
       10,
       {{u"Warning"_s, to90}},
       {30, 60}},
      {"150 to 90 with No leaves everything",
       150,
       90,
       false,
       false,
       9,
       {{u"Warning"_s, to90}},
       {30, 60, 0, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    // An answer is queued only when a question is expected, so ExpectAllUsed at the end of the
    // loop can catch a question that was never asked.
    if (c.answer) dialogs.QueueAnswer(*c.answer);
    ReportDefinition def = NewReportDefinition();
    def.CharsPerLine = static_cast<int16_t>(c.from);
    // Size 9 matches none of the default sizes 6, 8 or 10, so a case that expects 9 shows that the
    // font was left alone.
    def.BodyFont.Size = 9;
    def.NumLines = 2;
    // Line 2 is brought along; line 3 (beyond NumLines) and the totals line are not.
    def.Lines[0] = LineOfWidths({30, 60, 0, 40});
    def.Lines[1] = LineOfWidths({30, 60, 0, 40});
    def.Lines[2] = LineOfWidths({30, 60, 0, 40});
    def.TotalsLine = LineOfWidths({30, 60, 0, 40});
    EXPECT_EQ(SwitchLineWidth(def, c.to, dialogs), c.switched);
    // CharsPerLine changes only when SwitchLineWidth returns true.
    EXPECT_EQ(def.CharsPerLine, c.switched ? c.to : c.from);
    EXPECT_EQ(def.BodyFont.Size, c.body_size);
    EXPECT_EQ(dialogs.Texts(), c.said);
    EXPECT_EQ(WidthsOf(def.Lines[0]), c.line1);
    EXPECT_EQ(WidthsOf(def.Lines[1]), c.line1);
    // Lines beyond NumLines and the totals line keep their 0 and their trailing 40, which shows
    // that only the lines in use are rebalanced.
    EXPECT_EQ(WidthsOf(def.Lines[2]), (Widths{30, 60, 0, 40}));
    EXPECT_EQ(WidthsOf(def.TotalsLine), (Widths{30, 60, 0, 40}));
    dialogs.ExpectAllUsed();
  }
}

// ApplyPart trims the typed width and stores the chosen kind in one item: a filler or label under
// a fixed name, or a field under its table name with its row plus one (row 5 gives 6). It then
// rebalances the line. A bad width or a field with no row is refused with one Error message and
// one beep, and the line is left as it was.
TEST(ApplyPartTest, StoresTheCellAndRebalancesOrRefuses) {
  const QString bad_width = u"Invalid width entered.  Please correct."_s;
  struct Case {
    const char* name;
    bool totals;
    int item;
    PartChoice choice;
    int line_width;
    const char16_t* refused;  // nothing: stored
    ReportItem expected;      // the edited item
    Widths widths;
  };
  // Each line starts from InitialLine, whose used widths read back as {150}, so every refused case
  // still shows {150}. A stored 30 on a 90 line leaves 60 for the next item.
  const Case cases[] = {
      {"a filler 30 wide on a new 90 line",
       false,
       0,
       {PartKind::kFiller, u" 30 "_s, {}, -1},
       90,
       nullptr,
       {u"<FILLER>"_s, 0, 30, {}},
       {30, 60}},
      {"a label keeps 40 characters of its trimmed text",
       false,
       0,
       {PartKind::kLabel, u"12"_s, u"  "_s + QString(45, u'x') + u" "_s, -1},
       120,
       nullptr,
       {u"<LABEL>"_s, 0, 12, QString(40, u'x')},
       {12, 108}},
      {"a field takes its table name and number",
       false,
       0,
       {PartKind::kField, u"20"_s, u"ignored"_s, 5},
       90,
       nullptr,
       {u"PurchasePr"_s, 6, 20, {}},
       {20, 70}},
      {"a totals field takes its totals name",
       true,
       0,
       {PartKind::kField, u"8"_s, {}, 3},
       90,
       nullptr,
       {u"Quantity"_s, 4, 8, {}},
       {8, 82}},
      {"width 0 makes the cell take the rest",
       false,
       0,
       {PartKind::kFiller, u"0"_s, {}, -1},
       90,
       nullptr,
       {u"<FILLER>"_s, 0, 90, {}},
       {90}},
      {"a width that is not a number",
       false,
       0,
       {PartKind::kFiller, u"3x"_s, {}, -1},
       90,
       u"Invalid width entered.  Please correct.",
       {},
       {150}},
      {"an empty width",
       false,
       0,
       {PartKind::kFiller, u" "_s, {}, -1},
       90,
       u"Invalid width entered.  Please correct.",
       {},
       {150}},
      {"a negative width",
       false,
       0,
       {PartKind::kFiller, u"-5"_s, {}, -1},
       90,
       u"Invalid width entered.  Please correct.",
       {},
       {150}},
      {"a field without a row",
       false,
       0,
       {PartKind::kField, u"10"_s, {}, -1},
       90,
       u"No field has been selected.  Please choose one.",
       {},
       {150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    ReportLine line = InitialLine();
    // Kept so a refusal can be checked to leave every item untouched, not just the widths.
    const ReportLine before = line;
    // Expected true only when the refusal is the bad-width message; the no-field refusal leaves it
    // false.
    bool on_width = false;
    const bool stored =
        ApplyPart(line, c.item, c.choice, c.totals, c.line_width, dialogs, &on_width);
    EXPECT_EQ(stored, c.refused == nullptr);
    EXPECT_EQ(WidthsOf(line), c.widths);
    if (c.refused == nullptr) {
      EXPECT_EQ(line[c.item], c.expected);
      EXPECT_TRUE(dialogs.Texts().empty());
    } else {
      EXPECT_EQ(line, before);
      EXPECT_EQ(
          dialogs.Texts(),
          (std::vector<std::pair<QString, QString>>{{u"Error"_s, QString::fromUtf16(c.refused)}}));
      // Ties the flag to the message, so a width error and a field error can be told apart.
      EXPECT_EQ(on_width, QString::fromUtf16(c.refused) == bad_width);
      EXPECT_EQ(dialogs.beeps(), 1);
    }
  }
}

// PartOf turns a stored item back into the form's choice. A label gives its text, a filler gives
// row -1, and a field's row comes from its name: "Nothing" with number 3 still gives -1, so the
// number alone does not decide. The width comes back as text.
TEST(ApplyPartTest, AnEditedItemOpensAsItWasStored) {
  struct Case {
    const char* name;
    bool totals;
    ReportItem item;
    PartKind kind;
    QString label;
    int row;
  };
  const Case cases[] = {
      {"a label shows its text",
       false,
       {u"<LABEL>"_s, 0, 12, u"Year:"_s},
       PartKind::kLabel,
       u"Year:"_s,
       -1},
      {"a filler selects no row", false, {u"<FILLER>"_s, 0, 5, {}}, PartKind::kFiller, {}, -1},
      {"a field selects its row", false, {u"Descriptio"_s, 10, 40, {}}, PartKind::kField, {}, 9},
      {"a totals field selects its totals row",
       true,
       {u"Purchase Price"_s, 2, 12, {}},
       PartKind::kField,
       {},
       1},
      {"an unknown name selects no row", false, {u"Nothing"_s, 3, 4, {}}, PartKind::kField, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartChoice choice = PartOf(c.item, c.totals);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.label, c.label);
    EXPECT_EQ(choice.field_row, c.row);
    EXPECT_EQ(choice.width, QString::number(c.item.Width));
  }
  EXPECT_EQ(PartCaption(3, 7), u"Line 3, Item 7"_s);
  EXPECT_EQ(PartCaption(0, 2), u"Totals Line, Item 2"_s);
  // Retitling record field 9 shows that PartFieldList takes its record names from the settings;
  // the totals list is a fixed four names.
  store::DatabaseSettings settings;
  settings.fields[9].title = u"Notes"_s;
  const QStringList record = PartFieldList(false, settings);
  ASSERT_EQ(record.size(), 20);
  EXPECT_EQ(record[0], u"Country"_s);
  EXPECT_EQ(record[9], u"Notes"_s);
  EXPECT_EQ(PartFieldList(true, settings), (QStringList{u"Market Value"_s, u"Purchase Price"_s,
                                                        u"Premium Value"_s, u"Quantity"_s}));
}

// Cells start at a left offset of 4 pixels at scale 1 and step by 208 for each 30 of 90
// characters, a third of the area. At scale 2 with 150 characters they start at 8 and step by 250,
// a fifth. Tops double from 75 to 150.
TEST(LayoutGeometryTest, CellsFollowTheWidthsAndTheScale) {
  ReportLine line = LineOfWidths({30, 30, 30});
  struct Case {
    const char* name;
    double scale;
    int width;
    Widths lefts;
    int top, bottom;
  };
  const Case cases[] = {
      {"three thirds at scale 1", 1.0, 90, {4, 212, 420}, 75, 94},
      {"three fifths of 150 at scale 2", 2.0, 150, {8, 258, 508}, 150, 189},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutGeometry geometry(c.scale, c.width);
    // Row 1 at scale 1 runs from 75 to 94, so RowAt below maps y 80 to row 1, y 100 to row 2, and
    // y 120 to a third row that is not in use.
    const std::vector<LayoutCell> cells = geometry.Cells(1, line);
    ASSERT_EQ(cells.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cells[i].item, i);
      EXPECT_EQ(cells[i].rect.left(), c.lefts[i]);
      EXPECT_EQ(cells[i].rect.top(), c.top);
      EXPECT_EQ(cells[i].rect.bottom(), c.bottom);
    }
    // The last cell reaches the end of the area however the widths fall.
    EXPECT_EQ(cells[2].rect.right(), geometry.right() - 1);
  }
  const LayoutGeometry geometry(1.0, 90);
  // The totals row sits at 355 to 375, below all numbered rows, spanning the same 4 to 628 as the
  // cells.
  EXPECT_EQ(geometry.RowRect(0), QRect(QPoint(4, 355), QPoint(628, 375)));
  EXPECT_EQ(geometry.RowAt({10, 80}, 2), 1);
  EXPECT_EQ(geometry.RowAt({10, 100}, 2), 2);
  EXPECT_EQ(geometry.RowAt({10, 120}, 2), std::nullopt) << "line 3 is not in use";
  EXPECT_EQ(geometry.RowAt({10, 360}, 0), 0) << "the totals row counts even with no lines";
  // x 2 lies left of the area's start at 4, so no row is hit.
  EXPECT_EQ(geometry.RowAt({2, 80}, 2), std::nullopt);
  // A line that stops early: the item before the first 0 reaches the end.
  const std::vector<LayoutCell> short_line = geometry.Cells(2, LineOfWidths({10}));
  ASSERT_EQ(short_line.size(), 1u);
  EXPECT_EQ(short_line[0].rect.right(), 628);
  // A line with no used items produces no cells.
  EXPECT_TRUE(geometry.Cells(3, LineOfWidths({})).empty());
}

// ReadNumLines accepts only whole numbers from 0 to 12, with surrounding spaces allowed.
// ReadMargin accepts any number of 0 or more, decimals included. Both return nothing for empty,
// negative or non-numeric text.
TEST(ReadValuesTest, NumberOfLinesAndMarginsAsTyped) {
  struct Case {
    const char* text;
    std::optional<int> lines;
    std::optional<double> margin;
  };
  const Case cases[] = {
      {"0", 0, 0.0},
      {" 12 ", 12, 12.0},
      {"13", std::nullopt, 13.0},
      {"-1", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, 1.5},
      {"", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadNumLines(QString::fromLatin1(c.text)), c.lines);
    EXPECT_EQ(ReadMargin(QString::fromLatin1(c.text)), c.margin);
  }
  // Margins are shown with two decimals, and a font as its name and size followed by "pt".
  EXPECT_EQ(MarginText(0.5), u"0.50"_s);
  EXPECT_EQ(FontText({u"Courier New"_s, 10}), u"Courier New 10pt"_s);
}

// The designer over a real report definitions file holding the five built-in reports.
class ReportDesignerTest : public ::testing::Test {
 protected:
  // The initializer uses dir_ and dialogs_, which works because both are declared before file_ and
  // so are built first.
  ReportDesignerTest() : file_(QString::fromStdString(dir_.path()), dialogs_) {
    EXPECT_TRUE(file_.CreateDefaultReports());
  }
  // Every queued answer must have been used by the time each test ends.
  ~ReportDesignerTest() override { dialogs_.ExpectAllUsed(); }

  // A designer on record `index`, as Modify Report opens it.
  ReportDesigner Modify(int index) {
    EXPECT_EQ(file_.LoadReport(index), ReportFile::LoadResult::kLoaded);
    // false opens an existing record. 8.5 and 11 are the page size in inches: the margin errors
    // below name 8.50 as the portrait width and as the landscape height.
    return ReportDesigner(file_, dialogs_, false, index, 8.5, 11);
  }
  DefinitionForm FormOf(const ReportDefinition& def) {
    DefinitionForm form;
    form.report_name = def.ReportName;
    form.chars_per_line = def.CharsPerLine;
    form.num_lines = QString::number(def.NumLines);
    // All four margins start at 0.50, so a case changing one margin is judged against 0.5 on the
    // other side.
    form.top_margin = form.bottom_margin = form.left_margin = form.right_margin = u"0.50"_s;
    form.level1_group = def.Level1Group;
    return form;
  }
  QStringList Names() { return file_.ListReports(); }

  TempDir dir_;
  ScriptedDialogs dialogs_;
  ReportFile file_;
};

// NameLeft compares the trimmed name with the loaded one: false while it differs, true once it
// matches again. A changed name makes Update ask a three-way question. Cancel stays and writes
// nothing. Yes appends the definition as record 5 and leaves the old record intact.
TEST_F(ReportDesignerTest, RenamingOffersANewRecordAndYesLeavesTheOldOne) {
  ReportDesigner designer = Modify(1);
  // A byte snapshot, so "writes nothing" and "old record unchanged" can be checked exactly.
  const QByteArray before = testing_support::ReadBytes(file_.path());
  EXPECT_FALSE(designer.NameLeft(u"  My Values  "_s)) << "Delete goes away";
  EXPECT_EQ(designer.definition().ReportName, u"My Values"_s);
  EXPECT_TRUE(designer.NameLeft(u"Simple List Plus Values Report"_s)) << "and comes back";

  DefinitionForm form = FormOf(designer.definition());
  form.report_name = u" My Values "_s;
  form.title1 = u"Mine"_s;
  FormField focus;
  dialogs_.QueueChoice(store::Answer::kCancel);
  EXPECT_EQ(designer.Update(form, &focus), ReportDesigner::Outcome::kStay);
  EXPECT_EQ(testing_support::ReadBytes(file_.path()), before) << "Cancel writes nothing";

  dialogs_.QueueChoice(store::Answer::kYes);
  EXPECT_EQ(designer.Update(form, &focus), ReportDesigner::Outcome::kSaved);
  EXPECT_TRUE(designer.new_edit());
  EXPECT_EQ(designer.index(), 5);
  EXPECT_EQ(Names(), (QStringList{u"Simple List Report"_s, u"Simple List Plus Values Report"_s,
                                  u"Three Line Report"_s, u"Complete Report"_s,
                                  u"Statistic/Summary Report"_s, u"My Values"_s}));
  // The new record goes at the end, so the file's first bytes must still equal the old file.
  EXPECT_EQ(testing_support::ReadBytes(file_.path()).left(before.size()), before)
      << "the old record is unchanged";
  ASSERT_EQ(file_.LoadReport(5), ReportFile::LoadResult::kLoaded);
  EXPECT_EQ(file_.working().Title1, u"Mine"_s);
  const QString question =
      u"Report Title has changed!  Do you wish to save this as a new report?   (YES saves as "
      "new report.  NO overwrites old report.  CANCEL aborts.)"_s;
  // The question is shown once for each Update call, hence twice.
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::pair<QString, QString>>{{u"Warning"_s, question},
                                                                        {u"Warning"_s, question}}));
}

// No keeps the index and the record count and overwrites record 2 in place with the new name and
// zero lines.
TEST_F(ReportDesignerTest, RenamingWithNoOverwritesTheRecord) {
  ReportDesigner designer = Modify(2);
  DefinitionForm form = FormOf(designer.definition());
  form.report_name = u"Three Lines"_s;
  form.num_lines = u"0"_s;  // accepted
  FormField focus;
  dialogs_.QueueChoice(store::Answer::kNo);
  EXPECT_EQ(designer.Update(form, &focus), ReportDesigner::Outcome::kSaved);
  EXPECT_EQ(designer.index(), 2);
  EXPECT_EQ(Names().size(), 5);
  ASSERT_EQ(file_.LoadReport(2), ReportFile::LoadResult::kLoaded);
  EXPECT_EQ(file_.working().ReportName, u"Three Lines"_s);
  EXPECT_EQ(file_.working().NumLines, 0);
}

// A designer opened on a new definition saves without asking and appends after the five built-in
// records. Level2Group is stored false because Level1Group is off, and margin text is trimmed
// before parsing.
TEST_F(ReportDesignerTest, ANewDefinitionIsAppendedAndLevel2NeedsLevel1) {
  file_.working() = NewReportDefinition();
  ReportDesigner designer(file_, dialogs_, true, 0, 8.5, 11);
  DefinitionForm form = FormOf(designer.definition());
  form.report_name = u"Simple List Report"_s;  // names need not be unique
  form.level1_group = false;
  form.level2_group = true;
  form.top_margin = u" 1.25 "_s;
  form.land_orient = true;
  form.left_margin = u"5"_s;  // fits across a landscape page
  FormField focus;
  EXPECT_EQ(designer.Update(form, &focus), ReportDesigner::Outcome::kSaved);
  EXPECT_EQ(designer.index(), 5);
  ASSERT_EQ(file_.LoadReport(5), ReportFile::LoadResult::kLoaded);
  EXPECT_FALSE(file_.working().Level2Group);
  EXPECT_EQ(file_.working().TopMargin, 1.25);
  EXPECT_EQ(file_.working().LeftMargin, 5.0);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

// Each refusal keeps the designer open, points focus at the offending field and shows one Notice.
// It also leaves the designer's definition equal to the loaded one, so the title change made
// alongside is dropped too. Left and right of 4.25 each add up to exactly 8.5, and top 8 plus
// bottom 0.5 reach the landscape height of 8.5, so margins equal to the page are refused.
TEST_F(ReportDesignerTest, BadSettingsAreRefusedAndNothingIsStored) {
  struct Case {
    const char* name;
    void (*change)(DefinitionForm&);
    FormField focus;
    const char16_t* message;
  };
  const Case cases[] = {
      {"thirteen lines", [](DefinitionForm& f) { f.num_lines = u"13"_s; }, FormField::kNumLines,
       u"Number of lines must be in range of 0 to 12.  Please correct."},
      {"lines not a number", [](DefinitionForm& f) { f.num_lines = u"x"_s; }, FormField::kNumLines,
       u"Number of lines must be in range of 0 to 12.  Please correct."},
      {"no name", [](DefinitionForm& f) { f.report_name.clear(); }, FormField::kReportName,
       u"Please give the report a name."},
      {"a name of spaces", [](DefinitionForm& f) { f.report_name = u"   "_s; },
       FormField::kReportName, u"Please give the report a name."},
      {"a bottom margin that is not a number",
       [](DefinitionForm& f) { f.bottom_margin = u"half"_s; }, FormField::kBottomMargin,
       u"The Bottom margin must be a number of inches, 0 or more.  Please correct."},
      {"a negative right margin", [](DefinitionForm& f) { f.right_margin = u"-1"_s; },
       FormField::kRightMargin,
       u"The Right margin must be a number of inches, 0 or more.  Please correct."},
      {"left and right margins as wide as the page",
       [](DefinitionForm& f) { f.left_margin = f.right_margin = u"4.25"_s; },
       FormField::kLeftMargin,
       u"The Left and Right margins leave no room to print on a page 8.50 inches wide.  "
       "Please correct."},
      {"top and bottom margins as high as a landscape page",
       [](DefinitionForm& f) {
         f.land_orient = true;
         f.top_margin = u"8"_s;
       },
       FormField::kTopMargin,
       u"The Top and Bottom margins leave no room to print on a page 8.50 inches high.  "
       "Please correct."},
  };
  const QByteArray before = testing_support::ReadBytes(file_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded texts so each case sees only its own message.
    dialogs_.ClearShown();
    ReportDesigner designer = Modify(0);
    const ReportDefinition loaded = designer.definition();
    DefinitionForm form = FormOf(loaded);
    form.title1 = u"changed"_s;
    c.change(form);
    FormField focus = FormField::kNone;
    EXPECT_EQ(designer.Update(form, &focus), ReportDesigner::Outcome::kStay);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(
        dialogs_.Texts(),
        (std::vector<std::pair<QString, QString>>{{u"Notice"_s, QString::fromUtf16(c.message)}}));
    EXPECT_EQ(designer.definition(), loaded);
  }
  // After all the refused cases, the file is byte for byte as it started.
  EXPECT_EQ(testing_support::ReadBytes(file_.path()), before);
}

// Delete asks first. No stays and keeps all five records. Yes removes record 3, "Complete Report",
// and the record after it moves up.
TEST_F(ReportDesignerTest, DeleteAsksFirst) {
  ReportDesigner designer = Modify(3);
  dialogs_.QueueAnswer(false);
  EXPECT_EQ(designer.Delete(), ReportDesigner::Outcome::kStay);
  EXPECT_EQ(Names().size(), 5);
  dialogs_.QueueAnswer(true);
  EXPECT_EQ(designer.Delete(), ReportDesigner::Outcome::kDeleted);
  EXPECT_EQ(Names(), (QStringList{u"Simple List Report"_s, u"Simple List Plus Values Report"_s,
                                  u"Three Line Report"_s, u"Statistic/Summary Report"_s}));
  const std::pair<QString, QString> asked{u"Warning"_s,
                                          u"Are you sure you want to delete this report?"_s};
  // The same question is recorded for each of the two Delete calls.
  EXPECT_EQ(dialogs_.Texts(), (std::vector{asked, asked}));
}

}  // namespace
}  // namespace reports
