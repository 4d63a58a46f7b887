/*
 * Turns the working report definition and the table's records into pages through the page-output
 * engine's five events, which Attach wires to this object's handlers. BeforePrint fixes margins,
 * grouping fields and run state and rewinds the table. Each PrintPage call then lays out a column
 * header, group captions, records and subtotals until the body band runs out, and answers whether
 * another page follows. In text-file mode every line also goes to the file and moves the engine's
 * cursor one line, so the file's pages break where the recorded pages do. Breaks and totals that
 * do not fit wait in pending flags for the next page.
 */
#include "reports/ReportGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "store/WholeFile.h"
#include "store/Windows1252.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Band positions in inches from the paper's top: titles sit between 0.5 and 1.25, the body starts
// at 1.25 and ends 0.75 above the bottom margin, and the footer takes the half inch right above
// the bottom margin.
constexpr double kHeaderTop = 0.5;
constexpr double kBodyTop = 1.25;
constexpr double kBodyBottomGap = 0.75;
constexpr double kFooterHeight = 0.5;
constexpr int kInnerMargin = 2;  // hundredths of an inch, each side of a cell
constexpr double kCaptionSlack = 0.2;
// Group values are cut to this many characters before they are compared and shown.
constexpr int kGroupTextMax = 120;

// The totals a totals-line field (1..4) shows.
constexpr int kQuantityTotal = 4;

// The used items of a line: those before the first item narrower than 1.
int UsedItems(const ReportLine& line) {
  // A line whose widths are 12, 8, 0, 10 uses two items: anything after the zero-width item is
  // never printed.
  int n = 0;
  while (n < kItemsPerLine && line[n].Width >= 1) ++n;
  return n;
}

// A negative count, from text wider than the line, gives no indent.
QString Spaces(int n) { return QString(std::max(0, n), u' '); }

}  // namespace

ReportGenerator::ReportGenerator(const ReportDefinition& definition, dbase::Table& table,
                                 ReportRunSetup setup)
    : def_(definition), table_(table), setup_(std::move(setup)) {
  // Columns are looked up once by field name; a negative column is treated as an empty field by
  // FieldValue and AddToTotals.
  for (int n = 1; n <= store::kFieldCount; ++n) {
    columns_[n] = table_.FindField(store::FieldByNumber(n).name);
  }
}

// A run ended by an error never reaches AfterPrint: the table still shows on the screen again.
ReportGenerator::~ReportGenerator() { ReleaseTable(); }

// The lambdas capture this, so the generator must outlive the output's run.
void ReportGenerator::Attach(TBaseReport& output) {
  output.OnBeforePrint = [this](TBaseReport& out) { BeforePrint(out); };
  output.OnPrintHeader = [this](TBaseReport& out) { PrintHeader(out); };
  output.OnPrintPage = [this](TBaseReport& out, int) { return PrintPage(out); };
  output.OnPrintFooter = [this](TBaseReport& out) { PrintFooter(out); };
  output.OnAfterPrint = [this](TBaseReport& out) { AfterPrint(out); };
}

// ---- Run

void ReportGenerator::BeforePrint(TBaseReport& out) {
  out.StatusFormat = u"Printing Page %p\r%0\r%1"_s;
  out.StatusText = QStringList{QString(), QString()};
  out.MarginTop = def_.TopMargin;
  out.MarginBottom = def_.BottomMargin;
  out.MarginLeft = def_.LeftMargin;
  out.MarginRight = def_.RightMargin;
  chars_per_line_ = def_.CharsPerLine;
  printable_width_ = out.PageWidth() - def_.LeftMargin - def_.RightMargin;

  // Grouping takes the first one or two valid sort levels, skipping out-of-range ones: levels {0,
  // 5, 3} group by field 5, then by field 3 when Level2Group is also set.
  group1_field_ = group2_field_ = 0;
  if (def_.Level1Group) {
    std::vector<int> levels;
    for (const int level : setup_.sort_levels) {
      if (level >= 1 && level <= store::kFieldCount) levels.push_back(level);
    }
    if (!levels.empty()) group1_field_ = levels[0];
    if (def_.Level2Group && levels.size() > 1) group2_field_ = levels[1];
  }
  prev_group1_ = prev_group2_ = QStringView(kNoGroupYet).toString();
  header_pending_ = subtotal_pending_ = grand_pending_ = false;
  first_group_ = true;
  group_totals_ = {};
  grand_totals_ = {};
  stopped_without_room_ = false;

  if (TextMode()) {
    text_file_ = store::ReplacingFile(setup_.text_file_name);
    // Unbuffered: a failed write (a full disk) ends the run at the line that failed.
    if (!text_file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      // The message is read before the device is dropped; the throw reaches the engine's Run,
      // which aborts the job.
      const QString why = text_file_->errorString();
      text_file_.reset();
      throw WriteFailed(why);
    }
  }
  // Screen updates stay off for the whole walk; ReleaseTable, from AfterPrint or the destructor,
  // turns them on again exactly once.
  table_.DisableControls();
  controls_disabled_ = true;
  table_.First();
}

void ReportGenerator::AfterPrint(TBaseReport&) {
  // A cancelled run ends here too: the pages printed so far make the file.
  if (text_file_) {
    // The error text is taken before reset, since the device holding it is destroyed next; after a
    // failed commit the destructor still releases the table.
    const bool committed = store::FinishReplacingFile(*text_file_);
    const QString why = text_file_->errorString();
    text_file_.reset();
    if (!committed) throw WriteFailed(why);
  }
  ReleaseTable();
}

ReportWriteError ReportGenerator::WriteFailed(const QString& why) const {
  return ReportWriteError(
      u"The report could not be written to the file %1: %2."_s.arg(setup_.text_file_name, why));
}

void ReportGenerator::ReleaseTable() {
  if (!controls_disabled_) return;
  controls_disabled_ = false;
  table_.EnableControls();
}

void ReportGenerator::WriteBytes(const QByteArray& bytes) {
  // A short write throws, so the run ends at the line that could not be stored.
  if (text_file_->write(bytes) != bytes.size()) throw WriteFailed(text_file_->errorString());
}

void ReportGenerator::WriteTextLine(TBaseReport& out, const QString& line) {
  // Lines are stored as UTF-8 with CR LF; EndLine keeps the page cursor in step, so RemainingLines
  // counts text lines too.
  WriteBytes(line.toUtf8() + "\r\n");
  out.EndLine();
}

void ReportGenerator::SelectFont(TBaseReport& out, const ReportFontSpec& font) {
  out.SelectFont(font.Name, font.Size);
  out.SetBold(font.Bold);
  out.SetItalic(font.Italic);
  out.SetUnderline(font.Underline);
  out.SetStrikeOut(font.StrikeOut);
  out.SetFontColor(font.Color);
}

// ---- Header and footer

void ReportGenerator::PrintHeader(TBaseReport& out) {
  const QString titles[] = {def_.Title1, def_.Title2, def_.Title3};
  if (TextMode()) {
    for (const QString& title : titles) {
      // In text mode titles are written without EndLine, since they sit above the body band; empty
      // titles give no line.
      if (!title.isEmpty()) WriteBytes(title.toUtf8() + "\r\n");
    }
    return;
  }
  out.SetSection(kHeaderTop, kBodyTop);
  out.ResetCursor();
  SelectFont(out, def_.TitleFont);
  for (const QString& title : titles) {
    if (title.isEmpty()) continue;
    // Titles are centred on the middle of the paper, not of the printable area.
    out.WriteCentered(title, out.PageWidth() / 2);
    out.EndLine();
  }
}

void ReportGenerator::PrintFooter(TBaseReport& out) {
  const QString page = u"Page "_s + QString::number(out.PageNumber());
  if (TextMode()) {
    QString line = page + u"     "_s;
    if (def_.DateOnPage) line += u"     "_s + setup_.today;
    // The text footer is a blank line, then "Page 3" followed by ten spaces and the date when
    // asked for, then a form feed that starts the next page in the file.
    WriteBytes("\r\n" + line.toUtf8() + "\f\r\n");
    return;
  }
  // WriteFooter draws on the last line of this band.
  const double bottom = out.PageHeight() - def_.BottomMargin;
  out.SetSection(bottom - kFooterHeight, bottom);
  SelectFont(out, def_.FootnoteFont);
  out.WriteFooter(page, TPrintJustify::pjLeft);
  if (def_.DateOnPage) out.WriteFooter(setup_.today, TPrintJustify::pjRight);
}

// ---- Cells and lines

double ReportGenerator::CellWidth(int width) const {
  // Item widths count characters of a line: width 10 at 90 characters per line over 7.5 printable
  // inches gives 10/90 × 7.5 ≈ 0.83 inch. A characters-per-line of zero or less gives zero-width
  // cells.
  if (chars_per_line_ <= 0) return 0;
  return static_cast<double>(width) / chars_per_line_ * printable_width_;
}

void ReportGenerator::SetTabs(TBaseReport& out, const ReportLine& line, LineKind kind, int rules) {
  const int used = UsedItems(line);
  for (int i = 0; i < used; ++i) {
    const ReportItem& item = line[i];
    // Column headers are centred; on totals lines and multi-line records only labels go right; on
    // single-line records only numeric ('N') fields go right; everything else stays left.
    TPrintJustify justify = TPrintJustify::pjLeft;
    if (kind == LineKind::kColumnHeader) {
      justify = TPrintJustify::pjCenter;
    } else if (kind == LineKind::kTotals || def_.NumLines != 1) {
      if (item.IsLabel()) justify = TPrintJustify::pjRight;
    } else if (item.IsField() && item.FieldNo >= 1 && item.FieldNo <= store::kFieldCount &&
               store::FieldByNumber(item.FieldNo).type == 'N') {
      justify = TPrintJustify::pjRight;
    }
    // Tabs are laid end to end from the left margin, so each cell's position is the sum of the
    // widths before it.
    out.AddTab(justify, rules, kTabAfterPrevious, CellWidth(item.Width), kInnerMargin);
  }
}

void ReportGenerator::SetRecordTabs(TBaseReport& out) {
  out.ResetTabs();
  SetTabs(out, def_.Lines[0], LineKind::kRecord, box_lines_);
}

QString ReportGenerator::Fit(const TBaseReport& out, QString text, double width) {
  while (!text.isEmpty() && out.MeasureText(text) > width) text.chop(1);
  return text;
}

QString ReportGenerator::FieldValue(int field) const {
  // Out-of-range field numbers and fields the table lacks print as empty cells.
  if (field < 1 || field > store::kFieldCount || columns_[field] < 0) return {};
  const store::FieldInfo& info = store::FieldByNumber(field);
  const int column = columns_[field];
  switch (info.type) {
    case 'N':
      // Numeric fields are formatted by the run's NumberDisplay, money fields through Money.
      if (info.kind == store::FieldKind::kMoney) {
        return setup_.numbers.Money(0, table_.GetNumber(column));
      }
      return setup_.numbers.Number(0, 0, table_.GetNumber(column));
    case 'D': {
      const int32_t day = table_.GetDate(column);
      // A zero day is an unset date and prints blank.
      return day == 0 ? QString() : store::CurrentDateDisplay().FormatJulianDay(day);
    }
    default:
      // Text fields are held as Windows-1252 bytes and decoded here.
      return store::FromWindows1252(table_.GetText(column));
  }
}

QString ReportGenerator::GroupValue(int field) const {
  return FieldValue(field).left(kGroupTextMax);
}

QString ReportGenerator::CellText(const ReportItem& item, LineKind kind,
                                  const Totals* totals) const {
  if (item.IsFiller()) return {};
  // Labels print on record and totals lines but leave the column header line blank.
  if (item.IsLabel()) return kind == LineKind::kColumnHeader ? QString() : item.Label;
  switch (kind) {
    case LineKind::kColumnHeader:
      if (item.FieldNo < 1 || item.FieldNo > store::kFieldCount) return {};
      return setup_.field_titles[item.FieldNo];
    case LineKind::kRecord:
      return FieldValue(item.FieldNo);
    case LineKind::kTotals:
      // A totals line shows only fields 1..4, each reading the Totals slot of the same number;
      // slot 4 is a count and prints as a plain number, the others as money.
      if (totals == nullptr || item.FieldNo < 1 || item.FieldNo > kQuantityTotal) return {};
      if (item.FieldNo == kQuantityTotal) {
        return setup_.numbers.Number(0, 0, (*totals)[kQuantityTotal]);
      }
      return setup_.numbers.Money(0, (*totals)[item.FieldNo]);
  }
  return {};
}

void ReportGenerator::PrintLine(TBaseReport& out, const ReportLine& line, LineKind kind,
                                const Totals* totals) {
  const int used = UsedItems(line);
  if (TextMode()) {
    QString text;
    for (int i = 0; i < used; ++i) {
      const ReportItem& item = line[i];
      // Text cells are cut and padded to their width: "Acme Corporation" in a width-8 cell becomes
      // "Acme Cor". Labels outside the column header are right-aligned, so "Qty" in width 6
      // becomes three spaces and "Qty".
      const QString cell = CellText(item, kind, totals).left(item.Width);
      if (item.IsLabel() && kind != LineKind::kColumnHeader) {
        text += cell.rightJustified(item.Width, u' ');
      } else {
        text += cell.leftJustified(item.Width, u' ');
      }
    }
    WriteTextLine(out, text);
    return;
  }
  for (int i = 0; i < used; ++i) {
    const ReportItem& item = line[i];
    // Each tab character moves to the next tab, so item i lands in tab i; TabTextWidth counts tabs
    // from 1 and leaves out both inner margins.
    out.WriteText(u"\t"_s + Fit(out, CellText(item, kind, totals), out.TabTextWidth(i + 1)));
  }
  // The column header line is ended by the page, once the body font is selected.
  if (kind != LineKind::kColumnHeader) out.EndLine();
}

void ReportGenerator::PrintRecord(TBaseReport& out) {
  // A one-line definition prints in the tabs SetRecordTabs set for the page, with their box rules;
  // each line of a multi-line record gets fresh tabs without rules.
  if (def_.NumLines == 1) {
    PrintLine(out, def_.Lines[0], LineKind::kRecord, nullptr);
  } else {
    for (int n = 0; n < def_.NumLines && n < kRecordLineCount; ++n) {
      out.ResetTabs();
      SetTabs(out, def_.Lines[n], LineKind::kRecord, blNone);
      PrintLine(out, def_.Lines[n], LineKind::kRecord, nullptr);
    }
  }
}

void ReportGenerator::AddToTotals() {
  const auto number = [this](int field) {
    const int column = columns_[field];
    return column < 0 ? 0.0 : table_.GetNumber(column);
  };
  // The quantity drops its fraction and weights fields 7, 6 and 8 into slots 1 to 3: quantity 10.7
  // with field 7 at 2.5 adds 25 to slot 1 and 10 to slot 4, in both group and grand totals.
  const double quantity = std::trunc(number(13));
  const double purchase = number(6);
  const double market = number(7);
  const double premium = number(8);
  for (Totals* totals : {&group_totals_, &grand_totals_}) {
    (*totals)[1] += quantity * market;
    (*totals)[2] += quantity * purchase;
    (*totals)[3] += quantity * premium;
    (*totals)[4] += quantity;
  }
}

// ---- Captions and totals

std::pair<QString, double> ReportGenerator::FitCaption(const TBaseReport& out,
                                                       const QString& text) const {
  const double limit = printable_width_ - kCaptionSlack;
  // Text too wide is cut to the printable width less the slack, and the box spans the full
  // printable width; otherwise the box takes the text's width. A 2-inch caption on 7.5 printable
  // inches gets a tab 2.2 inches wide, starting 2.75 inches after the left margin.
  if (out.MeasureText(text) > limit) return {Fit(out, text, limit), printable_width_};
  return {text, out.MeasureText(text)};
}

bool ReportGenerator::PrintGroupCaption(TBaseReport& out) {
  // There must be room for the caption and one whole record after it; otherwise the caption waits,
  // and true tells the page to stop.
  if (out.RemainingLines() < def_.NumLines + 2) {
    header_pending_ = true;
    return true;
  }
  QString text = prev_group1_;
  if (group2_field_ > 0) text += u", "_s + prev_group2_;
  if (TextMode()) {
    // Text captions are centred with spaces: a 12-character caption on a 90-character line gets 39
    // spaces, framed by lines of dashes.
    const QString indent = Spaces((chars_per_line_ - static_cast<int>(text.size())) / 2);
    const QString dashes(text.size(), u'-');
    WriteTextLine(out, QString());
    WriteTextLine(out, indent + dashes);
    WriteTextLine(out, indent + text);
    WriteTextLine(out, indent + dashes);
  } else {
    const auto [fitted, w] = FitCaption(out, text);
    // This EndLine leaves a blank line above the boxed caption.
    out.EndLine();
    out.ResetTabs();
    out.AddTab(TPrintJustify::pjCenter, blAll, def_.LeftMargin + (printable_width_ - w) / 2,
               w + kCaptionSlack, kInnerMargin);
    out.WriteText(u"\t"_s + fitted);
    out.EndLine();
    // The caption replaced the tabs, so one-line definitions get their record tabs back.
    if (def_.NumLines == 1) SetRecordTabs(out);
  }
  header_pending_ = false;
  page_progress_ = true;
  return false;
}

void ReportGenerator::PrintCaption(TBaseReport& out, const QString& text) {
  if (TextMode()) {
    WriteTextLine(out, Spaces((chars_per_line_ - static_cast<int>(text.size())) / 2) + text);
    return;
  }
  const auto [fitted, w] = FitCaption(out, text);
  out.ResetTabs();
  out.AddTab(TPrintJustify::pjCenter, blBottom, def_.LeftMargin + (printable_width_ - w) / 2,
             w + kCaptionSlack, kInnerMargin);
  out.WriteText(u"\t"_s + fitted);
  out.EndLine();
}

bool ReportGenerator::PrintSubtotals(TBaseReport& out) {
  if (first_group_) {
    // The first group break of a run ends no group.
    first_group_ = false;
    subtotal_pending_ = false;
    return false;
  }
  if (!def_.UseTotals) {
    subtotal_pending_ = false;
    return false;
  }
  // Without NumLines + 3 lines free the totals wait for the next page, and true stops this page.
  if (out.RemainingLines() < def_.NumLines + 3) {
    subtotal_pending_ = true;
    return true;
  }
  PrintCaption(out, u"TOTALS"_s);
  out.ResetTabs();
  SetTabs(out, def_.TotalsLine, LineKind::kTotals, blNone);
  PrintLine(out, def_.TotalsLine, LineKind::kTotals, &group_totals_);
  // Group totals restart once shown; grand totals keep growing.
  group_totals_ = {};
  if (def_.NumLines == 1) SetRecordTabs(out);
  subtotal_pending_ = false;
  page_progress_ = true;
  return false;
}

void ReportGenerator::PrintFinalTotals(TBaseReport& out) {
  // Five lines: the TOTALS caption, the last group's totals, a blank line, the GRAND TOTALS
  // caption and the grand totals. Without totals nothing prints, but the pending flag still
  // clears.
  const int needed = def_.UseTotals ? 5 : 0;
  if (out.RemainingLines() < needed) {
    grand_pending_ = true;
    return;
  }
  if (def_.UseTotals) {
    PrintCaption(out, u"TOTALS"_s);
    out.ResetTabs();
    SetTabs(out, def_.TotalsLine, LineKind::kTotals, blNone);
    // The last group's totals print here, since no group break follows the last record.
    PrintLine(out, def_.TotalsLine, LineKind::kTotals, &group_totals_);
    if (TextMode()) {
      WriteTextLine(out, QString());
    } else {
      out.EndLine();
    }
    PrintCaption(out, u"GRAND TOTALS"_s);
    out.ResetTabs();
    SetTabs(out, def_.TotalsLine, LineKind::kTotals, blNone);
    PrintLine(out, def_.TotalsLine, LineKind::kTotals, &grand_totals_);
  }
  grand_pending_ = false;
  page_progress_ = true;
}

// ---- The page

bool ReportGenerator::PrintPage(TBaseReport& out) {
  out.ResetCursor();
  out.SetSection(kBodyTop, out.PageHeight() - def_.BottomMargin - kBodyBottomGap);
  page_progress_ = false;

  // Box rules apply only to one-line definitions: horizontal rules on each cell's top and bottom,
  // vertical ones on its sides.
  box_lines_ = blNone;
  if (def_.NumLines == 1) {
    if (def_.HorzLines) box_lines_ |= blTop | blBottom;
    if (def_.VertLines) box_lines_ |= blLeft | blRight;
  }
  if (def_.NumLines == 1 && def_.ColumnHeaders) {
    SelectFont(out, def_.ColumnFont);
    out.ResetTabs();
    SetTabs(out, def_.Lines[0], LineKind::kColumnHeader, box_lines_);
    PrintLine(out, def_.Lines[0], LineKind::kColumnHeader, nullptr);
    SelectFont(out, def_.BodyFont);
    if (!TextMode()) out.EndLine();
  } else {
    SelectFont(out, def_.BodyFont);
  }
  if (def_.NumLines == 1) SetRecordTabs(out);

  bool stop = false;
  // Each pass prints one record, after any subtotals or caption left from the previous page and
  // any group break this record causes; the loop ends when a whole record no longer fits, the
  // table runs out, or something is left pending.
  while (out.RemainingLines() >= def_.NumLines && !PastEnd() && !stop) {
    stop = false;
    if (subtotal_pending_) stop = PrintSubtotals(out);
    // A group's caption never goes before the totals of the group it follows.
    if (header_pending_ && !stop) stop = PrintGroupCaption(out);
    if (stop) break;

    // With two levels, a change in the second value is a break and takes the first value along;
    // otherwise only a change in the first value is. Records (A1,B1), (A1,B2), (A2,B2) break at
    // the second on B and at the third on A.
    if (group1_field_ > 0) {
      const QString g1 = GroupValue(group1_field_);
      bool group_break = false;
      if (group2_field_ > 0) {
        const QString g2 = GroupValue(group2_field_);
        if (g2 != prev_group2_) {
          prev_group2_ = g2;
          prev_group1_ = g1;
          group_break = true;
        } else if (g1 != prev_group1_) {
          prev_group1_ = g1;
          group_break = true;
        }
      } else if (g1 != prev_group1_) {
        prev_group1_ = g1;
        group_break = true;
      }
      if (group_break) {
        // When subtotals do not fit, the caption is marked pending too, so the next page prints
        // both in order; the record is not consumed, and there its group values already match, so
        // no second break is taken.
        stop = PrintSubtotals(out);
        if (stop) {
          header_pending_ = true;
        } else {
          stop = PrintGroupCaption(out);
        }
      }
    }
    if (!stop) {
      PrintRecord(out);
      if (def_.UseTotals) AddToTotals();
      page_progress_ = true;
      // The table moves on only after a record printed, so a record that did not fit is tried
      // again on the next page.
      table_.Next();
    }
  }
  if (PastEnd()) PrintFinalTotals(out);
  // Another page follows unless the table is exhausted and the final totals have printed.
  const bool more = !(PastEnd() && !grand_pending_);
  if (more && !page_progress_) {
    // Nothing of the body fits on a page: every further page would be as empty.
    stopped_without_room_ = true;
    return false;
  }
  return more;
}

}  // namespace reports
