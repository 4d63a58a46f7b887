// The rules of the report designer, apart from its windows: bringing a line to the report
// width, switching the width (with its questions and the body font it resets), editing one
// cell, the checks on the settings typed in, and saving or deleting the definition being
// designed. The windows (TUserReport, TRepLayout, TReportPart, TReportFonts) only move values
// between their controls and these functions.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "reports/ReportDefinition.h"
#include "reports/ReportFile.h"
#include "store/Dialogs.h"
#include "store/Settings.h"

namespace reports {

// The smallest and largest report font sizes the font dialog offers.
inline constexpr int kReportFontMinSize = 6;
inline constexpr int kReportFontMaxSize = 16;

// Brings the used items of `line` to exactly `width` characters: walking from item 1, an item
// of width 0 takes the whole width and the walk stops where the running sum reaches `width`
// (or at item 20); that item gives back the excess, item 20 takes up a shortfall, and every
// item after the stopping one gets width 0.
void RebalanceLine(ReportLine& line, int width);

// The line width in effect for the three width choices.
int LineWidthOf(bool chars120, bool chars150);

// Switches the definition's width to `to` (90, 120 or 150): asks first where the switch
// truncates lines, then brings record lines 1..NumLines to the new width and resets the body
// font size (6, 8 or 10 points). False when the user said No and nothing changed.
bool SwitchLineWidth(ReportDefinition& definition, int to, store::Dialogs& dialogs);

// A font as the designer shows it: face name, a space, the size and "pt".
QString FontText(const ReportFontSpec& font);

// ---- One cell, as the cell editor (TReportPart) edits it.
enum class PartKind { kFiller, kLabel, kField };

struct PartChoice {
  PartKind kind = PartKind::kFiller;
  QString width;       // as typed
  QString label;       // as typed; used for a label
  int field_row = -1;  // row of the field list; -1 none
};

// The choices of the two field lists: the 20 field titles for a record line, the four
// totals for the totals line.
QStringList PartFieldList(bool totals_line, const store::DatabaseSettings& settings);
// The editor's caption under "Selected Part": "Line 2, Item 3" or "Totals Line, Item 3".
// `line` is 1..12 for a record line and 0 for the totals line; `item` is 1..20.
QString PartCaption(int line, int item);
// What the editor shows for `item` when it opens.
PartChoice PartOf(const ReportItem& item, bool totals_line);

// Stores `choice` into item `item` (0-based) of `line` and brings the line to `line_width`.
// Refused, with the message shown and nothing changed, when the width is not a whole number
// of 0 or more, or when a field is chosen without a row; `error_on_width` tells which.
bool ApplyPart(ReportLine& line, int item, const PartChoice& choice, bool totals_line,
               int line_width, store::Dialogs& dialogs, bool* error_on_width = nullptr);

// ---- The layout drawing of TRepLayout, at scale factor s.
struct LayoutCell {
  int line = 0;  // 1..12 for a record line, 0 for the totals line
  int item = 0;  // 0-based
  QRect rect;
  bool operator==(const LayoutCell&) const = default;
};

class LayoutGeometry {
 public:
  LayoutGeometry(double scale, int line_width) : s_(scale), line_width_(line_width) {}

  int left() const;
  int right() const;
  // The band of record line `line` (1..12) or of the totals line (0).
  QRect RowRect(int line) const;
  // The cells of `items` drawn in the row of `line`: from item 1 while the width is above 0;
  // item 20, and the item before one of width 0, reach to the right end.
  std::vector<LayoutCell> Cells(int line, const ReportLine& items) const;
  // The row at `point`: a record line 1..num_lines, the totals line (0), or nothing.
  std::optional<int> RowAt(QPoint point, int num_lines) const;

 private:
  double s_;
  int line_width_;
};

// Cuts `text` from the end until `fits` accepts it (possibly to nothing).
template <typename Fits>
QString CutToFit(QString text, Fits fits) {
  while (!text.isEmpty() && !fits(text)) text.chop(1);
  return text;
}

// ---- The settings of TUserReport, as typed.
struct DefinitionForm {
  QString report_name;
  QString title1, title2, title3;
  int chars_per_line = 90;
  QString num_lines;
  QString top_margin, bottom_margin, left_margin, right_margin;
  bool column_headers = false, level1_group = false, level2_group = false;
  bool page_numbers = false, land_orient = false, date_on_page = false;
  bool horz_lines = false, vert_lines = false, use_totals = false;
};

// The control a refused Update or Specify puts the focus on.
enum class FormField {
  kNone,
  kReportName,
  kNumLines,
  kTopMargin,
  kBottomMargin,
  kLeftMargin,
  kRightMargin
};

// The number of record lines typed: a whole number 0..12, or nothing.
std::optional<int> ReadNumLines(const QString& text);
// The number-of-lines check: false after telling the user.
bool CheckNumLines(const QString& text, store::Dialogs& dialogs);
// A margin typed: a decimal number of inches, 0 or more, or nothing.
std::optional<double> ReadMargin(const QString& text);
// A margin as the designer shows it, with two decimals.
QString MarginText(double inches);

// The definition being designed and its place in the report definitions file.
class ReportDesigner {
 public:
  enum class Outcome { kStay, kSaved, kDeleted };

  // `file` holds the working definition; `page_width` and `page_height` (inches, portrait)
  // tell the margins checks how much paper there is. For a new definition `index` is unused.
  ReportDesigner(ReportFile& file, store::Dialogs& dialogs, bool new_edit, int index,
                 double page_width, double page_height);

  ReportDefinition& definition() { return file_.working(); }
  const ReportDefinition& definition() const { return file_.working(); }
  bool new_edit() const { return new_edit_; }
  // The record written by the last Update (or deleted by Delete).
  int index() const { return index_; }
  const QString& opening_name() const { return opening_name_; }

  // Leaving the name: stores it (trimmed, 30 characters). Answers whether Delete stays
  // available: only while the name is the one the definition opened with.
  bool NameLeft(const QString& text);

  // Update: checks the form (number of lines, margins), copies it into the working definition,
  // asks whether a renamed definition is a new one, and writes it. kStay when refused or
  // cancelled (`focus` names the control in error, if any).
  Outcome Update(const DefinitionForm& form, FormField* focus);
  // Delete, after asking.
  Outcome Delete();

 private:
  bool CheckMargins(const DefinitionForm& form, FormField* focus);

  // Constant for the designer's life.
  ReportFile& file_;
  store::Dialogs& dialogs_;
  const QString opening_name_;
  const double page_width_;
  const double page_height_;

  // A renamed definition saved as new becomes new.
  bool new_edit_;
  int index_;
};

}  // namespace reports
