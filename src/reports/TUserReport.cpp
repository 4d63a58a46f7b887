/*
 * The "Report Definition" dialog. It is built from fixed geometry, and its edits feed a
 * ReportDesigner that holds the working definition. Prepare fills the controls from that
 * definition. Leaving the name or a numeric field pushes its text into the designer. Update packs
 * every control into a DefinitionForm for the designer to check and save. Specify and Set Fonts
 * open nested windows over the same definition. Which button closed the dialog is kept in outcome_
 * for the caller.
 */
#include "reports/TUserReport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "reports/TPagePrinter.h"
#include "reports/TRepLayout.h"
#include "reports/TReportFonts.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The portrait paper of the printer reports go to, in inches, for the margins check.
QSizeF PaperInches(const store::DatabaseSettings& settings, store::Dialogs& dialogs) {
  // A throwaway printer object, made only to measure the paper.
  TPagePrinter printer(dialogs);
  const int index = settings.printer_index;
  const bool listed = index >= 0 && index < TBaseReport::Printers().size();
  // The stored index is used only when the settings ask for a named printer that Printers() still
  // lists; otherwise -1 is passed.
  printer.SelectPrinter(settings.default_printer || !listed ? -1 : index);
  // Forcing portrait makes PageWidth the short side, so the margins check sees the same shape
  // whatever the printer's own orientation is.
  printer.Orientation = TOrientation::poPortrait;
  return {printer.PageWidth(), printer.PageHeight()};
}

// The designer, told once how much paper there is: finding out asks the printing system.
ReportDesigner MakeDesigner(ReportFile& file, store::Dialogs& dialogs, bool new_edit, int index,
                            const store::DatabaseSettings& settings) {
  const QSizeF paper = PaperInches(settings, dialogs);
  // Runs inside the constructor's initializer list, so designer_ already has the paper size when
  // Prepare first reads the definition.
  return ReportDesigner(file, dialogs, new_edit, index, paper.width(), paper.height());
}

template <typename T>
T* Named(T* widget, const char* name) {
  // Returns the same pointer, so a widget can be made, named and stored in one expression.
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TUserReport::TUserReport(store::Workspace& workspace, store::Dialogs& dialogs, ReportFile& file,
                         bool new_edit, int index, QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      designer_(MakeDesigner(file, dialogs, new_edit, index, workspace.settings().database)) {
  setObjectName(u"TUserReport"_s);
  setWindowTitle(u"Report Definition"_s);
  setModal(true);
  // Every control below is placed at fixed pixel positions inside this size.
  resize(640, 446);

  // Made in the order Tab visits them.
  const auto label = [this](const char* name, const QString& text, QRect where) {
    auto* l = Named(new QLabel(text, this), name);
    l->setGeometry(where);
    return l;
  };
  const auto edit = [this](const char* name, QRect where, int max_length) {
    auto* e = Named(new QLineEdit(this), name);
    e->setGeometry(where);
    // A max_length of 0 leaves the line edit's own limit, which the read-only font fields use.
    if (max_length > 0) e->setMaxLength(max_length);
    return e;
  };
  QLabel* name_label = label("NameLabel", u"Report &Name"_s, {10, 8, 300, 20});
  ui::MarkHeading(*name_label);
  ReportName = edit("ReportName", {10, 30, 330, 24}, kReportNameMax);
  name_label->setBuddy(ReportName);

  Chars90 = Named(new QRadioButton(u"&90 Chars"_s, this), "Chars90");
  Chars90->setGeometry(360, 30, 86, 24);
  Chars120 = Named(new QRadioButton(u"12&0 Chars"_s, this), "Chars120");
  Chars120->setGeometry(450, 30, 90, 24);
  Chars150 = Named(new QRadioButton(u"1&50 Chars"_s, this), "Chars150");
  Chars150->setGeometry(544, 30, 90, 24);
  auto* chars = new QButtonGroup(this);
  // The button ids equal the line widths they stand for; the clicks themselves are routed through
  // CharsClick below.
  chars->addButton(Chars90, 90);
  chars->addButton(Chars120, 120);
  chars->addButton(Chars150, 150);

  QLabel* titles_label = label("TitlesLabel", u"Report &Titles"_s, {10, 62, 300, 20});
  ui::MarkHeading(*titles_label);
  Title1 = edit("Title1", {10, 84, 620, 24}, kTitleMax);
  Title2 = edit("Title2", {10, 112, 620, 24}, kTitleMax);
  Title3 = edit("Title3", {10, 140, 620, 24}, kTitleMax);
  titles_label->setBuddy(Title1);

  label("TitleFontLabel", u"Title Lines"_s, {10, 180, 110, 22});
  TitleLineFont = edit("TitleLineFont", {124, 178, 206, 24}, 0);
  label("ColumnFontLabel", u"Column Headers"_s, {10, 208, 110, 22});
  ColumnHeaderFont = edit("ColumnHeaderFont", {124, 206, 206, 24}, 0);
  label("BodyFontLabel", u"Report Body"_s, {10, 236, 110, 22});
  RepBodyDataFont = edit("RepBodyDataFont", {124, 234, 206, 24}, 0);
  label("FootnoteFontLabel", u"Footnotes"_s, {10, 264, 110, 22});
  FootnoteFont = edit("FootnoteFont", {124, 262, 206, 24}, 0);
  // Only Set Fonts changes them: Tab passes them by.
  for (QLineEdit* shown : {TitleLineFont, ColumnHeaderFont, RepBodyDataFont, FootnoteFont}) {
    // These fields show only the font descriptions ShowFonts writes.
    shown->setReadOnly(true);
    shown->setFocusPolicy(Qt::NoFocus);
  }
  SetFonts = Named(new QPushButton(u"&Set Fonts"_s, this), "SetFonts");
  SetFonts->setGeometry(124, 294, 206, 28);

  const auto check = [this](const char* name, const QString& text, QRect where) {
    auto* c = Named(new QCheckBox(text, this), name);
    c->setGeometry(where);
    return c;
  };
  Level1Group = check("Level1Group", u"Group by Level &1 Sort"_s, {350, 178, 200, 24});
  Level2Group = check("Level2Group", u"Group by Level &2 Sort"_s, {350, 204, 200, 24});
  ColumnHeaders = check("ColumnHeaders", u"Colu&mn Headers"_s, {350, 230, 140, 24});
  HorzLines = check("HorzLines", u"Hori&zontal Lines"_s, {350, 256, 140, 24});
  VertLines = check("VertLines", u"&Vertical Lines"_s, {350, 282, 140, 24});
  UseTotals = check("UseTotals", u"Use Tot&als"_s, {350, 308, 140, 24});
  DateOnPage = check("DateOnPage", u"Date On Pa&ges"_s, {496, 230, 140, 24});
  PageNumbers = check("PageNumbers", u"Pag&e Numbers"_s, {496, 256, 140, 24});
  LandOrient = check("LandOrient", u"Print &Landscape"_s, {496, 282, 140, 24});
  QLabel* lines_label = label("NumLinesLabel", u"Number of L&ines"_s, {496, 310, 104, 22});
  // At most two characters, so a number of lines up to 99 can be typed.
  NumLines = edit("NumLines", {600, 308, 30, 24}, 2);
  lines_label->setBuddy(NumLines);

  QLabel* margins_label = label("MarginsLabel", u"Margins (in inches)"_s, {10, 336, 300, 20});
  ui::MarkHeading(*margins_label);
  // Each margin is a label and a 5-character edit placed 54 pixels to its right, with the label as
  // its Alt-key buddy.
  const auto margin = [&](const char* label_name, const QString& text, const char* name, int x) {
    QLabel* l = label(label_name, text, {x, 360, 52, 22});
    QLineEdit* e = edit(name, {x + 54, 358, 60, 24}, 5);
    l->setBuddy(e);
    return e;
  };
  TopMargin = margin("TopLabel", u"T&op"_s, "TopMargin", 10);
  BottomMargin = margin("BottomLabel", u"&Bottom"_s, "BottomMargin", 140);
  LeftMargin = margin("LeftLabel", u"Le&ft"_s, "LeftMargin", 270);
  RightMargin = margin("RightLabel", u"&Right"_s, "RightMargin", 400);

  const auto button = [this](const char* name, const QString& text, QRect where) {
    auto* b = Named(new QPushButton(text, this), name);
    b->setGeometry(where);
    return b;
  };
  SpecifyButton = button("SpecifyButton", u"S&pecify Report Content"_s, {10, 404, 200, 30});
  UpdateButton = button("UpdateButton", u"&Update"_s, {240, 404, 90, 30});
  CancelButton = button("CancelButton", u"&Cancel"_s, {338, 404, 90, 30});
  DeleteButton = button("DeleteButton", u"&Delete"_s, {436, 404, 90, 30});
  HelpButton = button("HelpButton", u"&Help"_s, {540, 404, 90, 30});
  // Enter in a field saves, as OK would; it never opens another window.
  UpdateButton->setDefault(true);

  connect(Chars90, &QRadioButton::clicked, this, [this] { CharsClick(90); });
  connect(Chars120, &QRadioButton::clicked, this, [this] { CharsClick(120); });
  connect(Chars150, &QRadioButton::clicked, this, [this] { CharsClick(150); });
  // Level 2 grouping is offered only while level 1 grouping is on, as Prepare also sets at the
  // start.
  connect(Level1Group, &QCheckBox::toggled, Level2Group, &QWidget::setEnabled);
  connect(SetFonts, &QPushButton::clicked, this, &TUserReport::SetFontsClick);
  connect(SpecifyButton, &QPushButton::clicked, this, &TUserReport::SpecifyButtonClick);
  connect(UpdateButton, &QPushButton::clicked, this, &TUserReport::UpdateButtonClick);
  // Cancel leaves outcome_ at kStay.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(DeleteButton, &QPushButton::clicked, this, &TUserReport::DeleteButtonClick);
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { workspace_.ShowHelp(u"User Defined Reports"_s); });
  for (QLineEdit* left : {ReportName, NumLines, TopMargin, BottomMargin, LeftMargin, RightMargin}) {
    // The dialog watches focus leaving these six edits; see eventFilter.
    left->installEventFilter(this);
  }
  ui::RecordDesign(*this, dialogs_);
}

TUserReport::~TUserReport() = default;

void TUserReport::Prepare() {
  const ReportDefinition& def = designer_.definition();
  ReportName->setText(def.ReportName);
  ShowChars(def.CharsPerLine);
  Title1->setText(def.Title1);
  Title2->setText(def.Title2);
  Title3->setText(def.Title3);
  ShowFonts();
  Level1Group->setChecked(def.Level1Group);
  Level2Group->setChecked(def.Level2Group);
  // Keeps the same rule the Level1Group toggled connection enforces, since setChecked before this
  // line may not have changed the state and so may not have fired it.
  Level2Group->setEnabled(def.Level1Group);
  ColumnHeaders->setChecked(def.ColumnHeaders);
  HorzLines->setChecked(def.HorzLines);
  VertLines->setChecked(def.VertLines);
  DateOnPage->setChecked(def.DateOnPage);
  PageNumbers->setChecked(def.PageNumbers);
  LandOrient->setChecked(def.LandOrient);
  UseTotals->setChecked(def.UseTotals);
  NumLines->setText(QString::number(def.NumLines));
  // Column headers and horizontal and vertical lines are offered only for single-line reports;
  // e.g. NumLines 2 disables all three. Their checked state stays as stored.
  for (QCheckBox* one_line_only : {ColumnHeaders, HorzLines, VertLines}) {
    one_line_only->setEnabled(def.NumLines < 2);
  }
  TopMargin->setText(MarginText(def.TopMargin));
  BottomMargin->setText(MarginText(def.BottomMargin));
  LeftMargin->setText(MarginText(def.LeftMargin));
  RightMargin->setText(MarginText(def.RightMargin));
  // Delete is offered only for a definition already in the file.
  DeleteButton->setEnabled(!designer_.new_edit());
  ReportName->setFocus();
}

bool TUserReport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == ReportName) {
      ReportNameExit();
    } else {
      // The margins share the number-of-lines handler: leaving any of them settles the lines.
      NumLinesExit();
    }
  }
  // The event is always passed on, so the edit still loses focus normally.
  return QDialog::eventFilter(watched, event);
}

void TUserReport::ReportNameExit() {
  const bool same = designer_.NameLeft(ReportName->text());
  // For a definition already in the file, Delete stays enabled only while NameLeft returns true. A
  // new definition keeps Delete disabled.
  if (!designer_.new_edit()) DeleteButton->setEnabled(same);
}

void TUserReport::NumLinesExit() {
  // Text that is no number of lines is left for the check before Update and Specify.
  const std::optional<int> lines = ReadNumLines(NumLines->text());
  if (!lines) return;
  // The checked value replaces the definition's count, and the field is rewritten in that number's
  // own form.
  designer_.definition().NumLines = static_cast<int16_t>(*lines);
  NumLines->setText(QString::number(*lines));
  for (QCheckBox* one_line_only : {ColumnHeaders, HorzLines, VertLines}) {
    // Same single-line rule as in Prepare, applied again because the count may have changed.
    one_line_only->setEnabled(*lines < 2);
  }
}

int TUserReport::LineWidth() const {
  return LineWidthOf(Chars120->isChecked(), Chars150->isChecked());
}

void TUserReport::ShowChars(int width) {
  (width == 150 ? Chars150 : width == 120 ? Chars120 : Chars90)->setChecked(true);
}

void TUserReport::CharsClick(int to) {
  ReportDefinition& def = designer_.definition();
  // Clicking the width already in use does nothing, so the check in SwitchLineWidth is not
  // repeated.
  if (to == def.CharsPerLine) return;
  if (!SwitchLineWidth(def, to, dialogs_)) {
    // The switch was refused, so the radio buttons return to the width the definition still has.
    ShowChars(def.CharsPerLine);
    return;
  }
  // A successful switch may have changed the fonts, so their descriptions are redrawn.
  ShowFonts();
}

void TUserReport::ShowFonts() {
  const ReportDefinition& def = designer_.definition();
  TitleLineFont->setText(FontText(def.TitleFont));
  ColumnHeaderFont->setText(FontText(def.ColumnFont));
  RepBodyDataFont->setText(FontText(def.BodyFont));
  FootnoteFont->setText(FontText(def.FootnoteFont));
}

DefinitionForm TUserReport::Form() const {
  // Text fields are passed as typed, so ReportDesigner::Update does all checking and converting.
  DefinitionForm form;
  form.report_name = ReportName->text();
  form.title1 = Title1->text();
  form.title2 = Title2->text();
  form.title3 = Title3->text();
  form.chars_per_line = LineWidth();
  form.num_lines = NumLines->text();
  form.top_margin = TopMargin->text();
  form.bottom_margin = BottomMargin->text();
  form.left_margin = LeftMargin->text();
  form.right_margin = RightMargin->text();
  form.column_headers = ColumnHeaders->isChecked();
  form.level1_group = Level1Group->isChecked();
  form.level2_group = Level2Group->isChecked();
  form.page_numbers = PageNumbers->isChecked();
  form.land_orient = LandOrient->isChecked();
  form.date_on_page = DateOnPage->isChecked();
  form.horz_lines = HorzLines->isChecked();
  form.vert_lines = VertLines->isChecked();
  form.use_totals = UseTotals->isChecked();
  return form;
}

void TUserReport::FocusOn(FormField field) {
  // kNone, which Update leaves when it names no field, moves no focus.
  switch (field) {
    case FormField::kReportName:
      ReportName->setFocus();
      break;
    case FormField::kNumLines:
      NumLines->setFocus();
      break;
    case FormField::kTopMargin:
      TopMargin->setFocus();
      break;
    case FormField::kBottomMargin:
      BottomMargin->setFocus();
      break;
    case FormField::kLeftMargin:
      LeftMargin->setFocus();
      break;
    case FormField::kRightMargin:
      RightMargin->setFocus();
      break;
    case FormField::kNone:
      break;
  }
}

void TUserReport::UpdateButtonClick() {
  FormField focus = FormField::kNone;
  const ReportDesigner::Outcome outcome = designer_.Update(Form(), &focus);
  // kStay means Update refused the form and named the field to correct; the dialog stays open.
  if (outcome == ReportDesigner::Outcome::kStay) {
    FocusOn(focus);
    return;
  }
  // Any other outcome, such as kSaved, is kept for the caller before the dialog closes.
  outcome_ = outcome;
  accept();
}

void TUserReport::DeleteButtonClick() {
  // Delete may be declined, for example at a confirmation, and then the dialog stays open.
  if (designer_.Delete() != ReportDesigner::Outcome::kDeleted) return;
  outcome_ = ReportDesigner::Outcome::kDeleted;
  accept();
}

void TUserReport::SpecifyButtonClick() {
  // The layout needs a usable number of lines, so a bad one keeps the focus here and the layout
  // does not open.
  if (!CheckNumLines(NumLines->text(), dialogs_)) {
    NumLines->setFocus();
    return;
  }
  // The layout's caption shows the name as typed, even when the name was not left yet.
  ReportNameExit();
  // Pushes the current line count into the definition before the layout reads it.
  NumLinesExit();
  TRepLayout layout(workspace_, dialogs_, designer_.definition(), LineWidth(),
                    UseTotals->isChecked(), this);
  ui::ShowWindow(layout, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
  layout.Prepare();
  // Only an accepted layout replaces the working definition; Cancel in the layout keeps it as it
  // was.
  if (layout.exec() == QDialog::Accepted) designer_.definition() = layout.definition();
}

void TUserReport::SetFontsClick() {
  TReportFonts fonts(dialogs_, designer_.definition(), this);
  ui::ShowWindow(fonts, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
  fonts.Prepare();
  fonts.exec();
  // The font fields are refreshed however the fonts window was closed.
  ShowFonts();
}

}  // namespace reports
