/*
 * Holds the report designer's rules apart from its windows. RebalanceLine fits a line's item
 * widths to the report width; SwitchLineWidth, ApplyPart and the layout geometry all rely on it.
 * ReportDesigner checks a typed DefinitionForm and, only when every check passes, copies it into
 * the working definition held by ReportFile and writes that definition. The designer must be built
 * after the working definition is loaded, because it keeps the name it opened with.
 */
#include "reports/ReportDesigner.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "store/FieldTable.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The three line widths the designer offers, in characters.
constexpr int kLineWidths[] = {90, 120, 150};

// The names the totals line's items carry, by row of the field list.
const char16_t* const kTotalsNames[] = {u"Market Value", u"Purchase Price", u"Premium Value",
                                        u"Quantity"};

// Beeps before the warning so a refused entry is heard as well as shown.
void Tell(store::Dialogs& dialogs, const QString& caption, const QString& text) {
  dialogs.Beep();
  dialogs.ShowMessage(caption, text, store::MessageIcon::kWarning);
}

}  // namespace

// A 0-width item met before the running sum reaches `width` grows to the whole width, so the walk
// then stops at it. Example at width 90 with widths 30, 30, 0: the third becomes 90, the sum is
// 150, the walk stops at index 2, and that item becomes 90 - 60 = 30.
void RebalanceLine(ReportLine& line, int width) {
  int sum = 0;
  // Stays at the last index when the sum never reaches `width`.
  int stop = kItemsPerLine - 1;
  for (int i = 0; i < kItemsPerLine; ++i) {
    if (line[i].Width == 0) line[i].Width = static_cast<int16_t>(width);
    sum += line[i].Width;
    if (sum >= width) {
      stop = i;
      break;
    }
  }
  // Past the end: the sum fell short at item 20, which takes up the rest; otherwise the
  // stopping item gives back what overshoots.
  line[stop].Width = static_cast<int16_t>(line[stop].Width - (sum - width));
  // Clears everything after the stopping item, so later code can treat the first 0 width as the
  // end of the line.
  for (int i = stop + 1; i < kItemsPerLine; ++i) line[i].Width = 0;
}

// 150 wins when both flags are set; neither flag means 90.
int LineWidthOf(bool chars120, bool chars150) { return chars150 ? 150 : chars120 ? 120 : 90; }

// Only a narrowing switch asks (150 to 120, or 120/150 to 90); moving to 150 or widening to 120
// never asks. A No returns before anything changes.
bool SwitchLineWidth(ReportDefinition& definition, int to, store::Dialogs& dialogs) {
  const int from = definition.CharsPerLine;
  int body_size = 10;
  if (to == 150) {
    body_size = 6;
  } else if (to == 120) {
    body_size = 8;
    if (from == 150 &&
        !dialogs.Ask(u"Warning"_s,
                     u"Switching to 120 characters from 150 will truncate the current defined "
                     "lines.  In addition, the font size will be reset to a 8 point as a "
                     "default.  Are you sure you wish to do this?"_s)) {
      return false;
    }
  } else if (from == 120 || from == 150) {
    if (!dialogs.Ask(u"Warning"_s,
                     u"Switching to 90 characters from 120 or 150 will truncate the current "
                     "defined lines.  In addition, the font size will be reset to a 10 point "
                     "as a default.  Are you sure you wish to do this?"_s)) {
      return false;
    }
  }
  definition.CharsPerLine = static_cast<int16_t>(to);
  // NumLines is clamped into 0..kRecordLineCount, so a bad stored count cannot index past Lines.
  // Only the first `lines` entries are rebalanced.
  const int lines = std::clamp<int>(definition.NumLines, 0, kRecordLineCount);
  for (int n = 0; n < lines; ++n) RebalanceLine(definition.Lines[n], to);
  // The body font is reset on every switch, including to 90, which shows no notice.
  definition.BodyFont.Size = static_cast<int16_t>(body_size);
  if (to == 150) {
    dialogs.ShowMessage(u"Notice"_s,
                        u"The Report Body font size has been set to a 6 Point default size as a "
                        "result of switching to 150 characters per line."_s,
                        store::MessageIcon::kInformation);
  } else if (to == 120) {
    // Said in full, as the 150 message is; the sentence used to stop at "size as.".
    dialogs.ShowMessage(u"Notice"_s,
                        u"The Report Body font size has been set to a 8 Point default size as a "
                        "result of switching to 120 characters per line."_s,
                        store::MessageIcon::kInformation);
  }
  return true;
}

// For example, face "Serif" at size 10 gives "Serif 10pt".
QString FontText(const ReportFontSpec& font) {
  return font.Name + u' ' + QString::number(font.Size) + u"pt"_s;
}

// ---- One cell

QStringList PartFieldList(bool totals_line, const store::DatabaseSettings& settings) {
  // Row r of the totals list is kTotalsNames[r]. Row r of the record list is field r + 1, which is
  // what PartOf and ApplyPart rely on.
  QStringList rows;
  if (totals_line) {
    for (const char16_t* name : kTotalsNames) rows << QString::fromUtf16(name);
  } else {
    for (int field = 1; field <= store::kFieldCount; ++field) rows << settings.FieldTitle(field);
  }
  return rows;
}

QString PartCaption(int line, int item) {
  return line == 0 ? u"Totals Line, Item %1"_s.arg(item)
                   : u"Line %1, Item %2"_s.arg(line).arg(item);
}

// The label test comes before the filler test, so an item is treated as a label whenever IsLabel
// holds.
PartChoice PartOf(const ReportItem& item, bool totals_line) {
  PartChoice choice;
  choice.width = QString::number(item.Width);
  if (item.IsLabel()) {
    choice.kind = PartKind::kLabel;
    choice.label = item.Label;
  } else if (item.IsFiller()) {
    choice.kind = PartKind::kFiller;
  } else {
    choice.kind = PartKind::kField;
    const int number = totals_line ? TotalsLineFieldNo(item.Name) : RecordLineFieldNo(item.Name);
    // The field number minus one lines up with the rows of PartFieldList.
    choice.field_row = number - 1;
  }
  return choice;
}

// Every check runs before `line` is touched, so a refusal leaves the line as it was.
bool ApplyPart(ReportLine& line, int item, const PartChoice& choice, bool totals_line,
               int line_width, store::Dialogs& dialogs, bool* error_on_width) {
  if (error_on_width != nullptr) *error_on_width = false;
  bool ok = false;
  // Surrounding spaces are ignored; any other non-digit text makes toInt fail.
  const int width = choice.width.trimmed().toInt(&ok);
  // A negative width would end the line at that cell and leave the cells after it out of
  // both the report and the drawing, so it is refused like text.
  if (!ok || width < 0 || width > 999) {
    if (error_on_width != nullptr) *error_on_width = true;
    dialogs.Beep();
    dialogs.ShowMessage(u"Error"_s, u"Invalid width entered.  Please correct."_s,
                        store::MessageIcon::kWarning);
    return false;
  }
  const int rows = totals_line ? 4 : store::kFieldCount;
  if (choice.kind == PartKind::kField && (choice.field_row < 0 || choice.field_row >= rows)) {
    dialogs.Beep();
    dialogs.ShowMessage(u"Error"_s, u"No field has been selected.  Please choose one."_s,
                        store::MessageIcon::kWarning);
    return false;
  }
  ReportItem& cell = line[item];
  // The new width is stored before rebalancing so the line adjusts around it. A width of 0 makes
  // this cell take whatever room is left.
  cell.Width = static_cast<int16_t>(width);
  RebalanceLine(line, line_width);
  // Cleared for every kind, so a cell turned into a filler or field keeps no old label text.
  cell.Label.clear();
  switch (choice.kind) {
    case PartKind::kFiller:
      cell.Name = QString::fromUtf16(kFillerName);
      break;
    case PartKind::kLabel:
      cell.Name = QString::fromUtf16(kLabelName);
      cell.Label = choice.label.trimmed().left(kLabelMax);
      break;
    case PartKind::kField:
      cell.Name = totals_line ? QString::fromUtf16(kTotalsNames[choice.field_row])
                              : store::FieldName(choice.field_row + 1);
      // FieldNo is written only for fields; fillers and labels keep whatever FieldNo they had.
      cell.FieldNo = static_cast<uint8_t>(choice.field_row + 1);
      break;
  }
  return true;
}

// ---- The layout drawing

int LayoutGeometry::left() const { return static_cast<int>(4 * s_); }
// The drawing area spans 625 scaled units starting 4 units in.
int LayoutGeometry::right() const { return static_cast<int>(629 * s_); }

QRect LayoutGeometry::RowRect(int line) const {
  int top = 0;
  int bottom = 0;
  if (line == 0) {
    top = static_cast<int>(355 * s_);
    bottom = static_cast<int>(375 * s_) + 1;
  } else {
    top = static_cast<int>(75 * s_ + (line - 1) * 20 * s_);
    bottom = static_cast<int>(75 * s_ + line * 20 * s_);
  }
  return QRect(QPoint(left(), top), QPoint(right() - 1, bottom - 1));
}

// Each cell's right edge is proportional to the running width sum. At scale 1, width 90 and items
// 45, 45: the first edge is int(4 + 625 / 90 * 45) = 316, and the second is the last used item, so
// it reaches right() = 629.
std::vector<LayoutCell> LayoutGeometry::Cells(int line, const ReportLine& items) const {
  std::vector<LayoutCell> cells;
  const QRect row = RowRect(line);
  const double area = 625 * s_;
  int x = left();
  int sum = 0;
  for (int i = 0; i < kItemsPerLine && items[i].Width > 0; ++i) {
    sum += items[i].Width;
    int edge = static_cast<int>(4 * s_ + area / line_width_ * sum);
    // The last used cell is stretched to the right end so rounding never leaves a gap.
    if (i == kItemsPerLine - 1 || items[i + 1].Width == 0) edge = right();
    cells.push_back({line, i, QRect(QPoint(x, row.top()), QPoint(edge - 1, row.bottom()))});
    x = edge;
  }
  return cells;
}

// Record lines are tested before the totals band; lines past num_lines are never hit.
std::optional<int> LayoutGeometry::RowAt(QPoint point, int num_lines) const {
  for (int line = 1; line <= num_lines; ++line) {
    if (RowRect(line).contains(point)) return line;
  }
  if (RowRect(0).contains(point)) return 0;
  return std::nullopt;
}

// ---- The settings typed in

std::optional<int> ReadNumLines(const QString& text) {
  bool ok = false;
  const int lines = text.trimmed().toInt(&ok);
  // The upper bound is kRecordLineCount, matching the 0 to 12 in the message.
  if (!ok || lines < 0 || lines > kRecordLineCount) return std::nullopt;
  return lines;
}

bool CheckNumLines(const QString& text, store::Dialogs& dialogs) {
  if (ReadNumLines(text)) return true;
  Tell(dialogs, u"Notice"_s, u"Number of lines must be in range of 0 to 12.  Please correct."_s);
  return false;
}

std::optional<double> ReadMargin(const QString& text) {
  bool ok = false;
  // Typed with the point the program shows, or with the system's decimal mark.
  double inches = text.trimmed().toDouble(&ok);
  // The C-locale parse is tried first, so "1.5" always works. "1,5" is accepted only if the system
  // locale uses a comma.
  if (!ok) inches = QLocale::system().toDouble(text.trimmed(), &ok);
  // Infinity, NaN and negative values are refused.
  if (!ok || !std::isfinite(inches) || inches < 0) return std::nullopt;
  return inches;
}

// For example, 0.5 is shown as "0.50".
QString MarginText(double inches) { return QString::number(inches, 'f', 2); }

// ---- The definition being designed

ReportDesigner::ReportDesigner(ReportFile& file, store::Dialogs& dialogs, bool new_edit, int index,
                               double page_width, double page_height)
    : file_(file),
      dialogs_(dialogs),
      opening_name_(file.working().ReportName),
      page_width_(page_width),
      page_height_(page_height),
      new_edit_(new_edit),
      index_(index) {}

// Stored trimmed and cut to kReportNameMax before comparing, so "  Sales " still matches an
// opening name "Sales".
bool ReportDesigner::NameLeft(const QString& text) {
  definition().ReportName = text.trimmed().left(kReportNameMax);
  return definition().ReportName == opening_name_;
}

// All four margins are parsed first, in top, bottom, left, right order; the first bad one gets the
// focus.
bool ReportDesigner::CheckMargins(const DefinitionForm& form, FormField* focus) {
  struct Margin {
    const QString& text;
    const char16_t* name;
    FormField field;
  };
  const Margin margins[] = {{form.top_margin, u"Top", FormField::kTopMargin},
                            {form.bottom_margin, u"Bottom", FormField::kBottomMargin},
                            {form.left_margin, u"Left", FormField::kLeftMargin},
                            {form.right_margin, u"Right", FormField::kRightMargin}};
  for (const Margin& margin : margins) {
    if (!ReadMargin(margin.text)) {
      Tell(dialogs_, u"Notice"_s,
           u"The %1 margin must be a number of inches, 0 or more.  Please correct."_s.arg(
               QString::fromUtf16(margin.name)));
      *focus = margin.field;
      return false;
    }
  }
  // In landscape the page's height runs across. Example: portrait width 8.5 with left 4.25 and
  // right 4.25 gives 8.5 >= 8.5, which is refused.
  const double across = form.land_orient ? page_height_ : page_width_;
  const double down = form.land_orient ? page_width_ : page_height_;
  // Dereferencing is sound here because the loop above proved every margin parses.
  if (*ReadMargin(form.left_margin) + *ReadMargin(form.right_margin) >= across) {
    Tell(dialogs_, u"Notice"_s,
         u"The Left and Right margins leave no room to print on a page %1 inches wide.  "
         "Please correct."_s.arg(across, 0, 'f', 2));
    *focus = FormField::kLeftMargin;
    return false;
  }
  if (*ReadMargin(form.top_margin) + *ReadMargin(form.bottom_margin) >= down) {
    Tell(dialogs_, u"Notice"_s,
         u"The Top and Bottom margins leave no room to print on a page %1 inches high.  "
         "Please correct."_s.arg(down, 0, 'f', 2));
    *focus = FormField::kTopMargin;
    return false;
  }
  return true;
}

// The checks run in a fixed order (lines, name, margins), and all of them run before any copy, so
// a refused Update leaves the working definition unchanged.
ReportDesigner::Outcome ReportDesigner::Update(const DefinitionForm& form, FormField* focus) {
  *focus = FormField::kNone;
  if (!CheckNumLines(form.num_lines, dialogs_)) {
    *focus = FormField::kNumLines;
    return Outcome::kStay;
  }
  // A report without a name would be a blank row of the report list, one Enter away.
  if (form.report_name.trimmed().isEmpty()) {
    Tell(dialogs_, u"Notice"_s, u"Please give the report a name."_s);
    *focus = FormField::kReportName;
    return Outcome::kStay;
  }
  if (!CheckMargins(form, focus)) return Outcome::kStay;

  ReportDefinition& def = definition();
  def.NumLines = static_cast<int16_t>(*ReadNumLines(form.num_lines));
  def.TopMargin = *ReadMargin(form.top_margin);
  def.BottomMargin = *ReadMargin(form.bottom_margin);
  def.LeftMargin = *ReadMargin(form.left_margin);
  def.RightMargin = *ReadMargin(form.right_margin);
  def.ReportName = form.report_name.trimmed().left(kReportNameMax);
  def.Title1 = form.title1.left(kTitleMax);
  def.Title2 = form.title2.left(kTitleMax);
  def.Title3 = form.title3.left(kTitleMax);
  def.CharsPerLine = static_cast<int16_t>(form.chars_per_line);
  def.ColumnHeaders = form.column_headers;
  def.Level1Group = form.level1_group;
  // Level 2 grouping is kept only when level 1 is on.
  def.Level2Group = form.level1_group && form.level2_group;
  def.PageNumbers = form.page_numbers;
  def.LandOrient = form.land_orient;
  def.DateOnPage = form.date_on_page;
  def.HorzLines = form.horz_lines;
  def.VertLines = form.vert_lines;
  def.UseTotals = form.use_totals;

  bool as_new = new_edit_;
  // Only an existing definition whose name changed is asked about; a new one always appends.
  if (!new_edit_ && def.ReportName != opening_name_) {
    switch (dialogs_.AskYesNoCancel(
        u"Warning"_s,
        u"Report Title has changed!  Do you wish to save this as a new report?   (YES "
        "saves as new report.  NO overwrites old report.  CANCEL aborts.)"_s)) {
      case store::Answer::kCancel:
        return Outcome::kStay;
      case store::Answer::kYes:
        as_new = true;
        break;
      case store::Answer::kNo:
        break;
    }
  }
  // kAppend adds a record; otherwise the record opened with is overwritten.
  const std::optional<int> written = file_.SaveReport(as_new ? ReportFile::kAppend : index_);
  // A write that failed was told to the user; the dialog stays, with nothing lost.
  if (!written) return Outcome::kStay;
  // Updated only after a successful write, so a later Update rewrites the record just saved, not
  // the old one.
  new_edit_ = as_new;
  index_ = *written;
  return Outcome::kSaved;
}

ReportDesigner::Outcome ReportDesigner::Delete() {
  if (!dialogs_.Ask(u"Warning"_s, u"Are you sure you want to delete this report?"_s)) {
    return Outcome::kStay;
  }
  // Removes the record at index_. A failure was already reported by ReportFile, so the dialog
  // simply stays.
  return file_.DeleteReport(index_) ? Outcome::kDeleted : Outcome::kStay;
}

}  // namespace reports
