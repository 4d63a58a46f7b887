/*
 * Draws report pages on a printer or PDF file through QPainter, measuring positions in inches from
 * the paper's edge and converting to page units only when drawing. Run drives a job: for each page
 * it calls the header, page and footer events between BeginPage and EndPage until the page event
 * answers false or Cancel is pressed, then the after-print event; an exception aborts the job and
 * is rethrown. Within a page, text goes at a cursor that moves down line by line inside the
 * current section band, and tab-separated text fills the cells AddTab defines, in the font last
 * selected.
 */
#include "reports/TBaseReport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTime>
#include <cmath>

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// A hair less than a whole line still counts as a line: the cursor moves in steps whose
// sum is not exact in binary.
constexpr double kLineSlack = 1e-6;
// Cell rules: a hundredth of an inch, black.
constexpr double kRuleInches = 0.01;

// Inches to page units, the painter's coordinates.
double Units(double inches) { return inches * kUnitsPerInch; }

}  // namespace

TBaseReport::TBaseReport(store::Dialogs& dialogs) : dialogs_(dialogs) { UpdateFont(); }

TBaseReport::~TBaseReport() = default;

void TBaseReport::Tell(const QString& text) const {
  dialogs_.ShowMessage(u"Error"_s, text, store::MessageIcon::kError);
}

// ---- Printers

QStringList TBaseReport::Printers() {
  QStringList names = QPrinterInfo::availablePrinterNames();
  // The PDF output is always listed last, after the system's printers.
  names.append(QString::fromUtf16(kPdfPrinterName));
  return names;
}

bool TBaseReport::SelectPrinter(int index) {
  // Index -1 picks the system default; any other value must name an entry of Printers().
  if (index < -1 || index >= Printers().size()) {
    Tell(u"Invalid Printer"_s);
    return false;
  }
  printer_index_ = index;
  return true;
}

QString TBaseReport::SelectedPrinterName() const {
  if (printer_index_ >= 0) {
    const QStringList names = Printers();
    if (printer_index_ < names.size()) return names[printer_index_];
  }
  // Without a valid choice the system default is used, or the PDF output when the system has no
  // default.
  const QString system_default = QPrinterInfo::defaultPrinterName();
  return system_default.isEmpty() ? QString::fromUtf16(kPdfPrinterName) : system_default;
}

std::unique_ptr<QPrinter> TBaseReport::MakeSelectedPrinter(const QString& pdf_file) const {
  const QString name = SelectedPrinterName();
  if (name.isEmpty()) {
    Tell(u"No printers are defined, aborting print job."_s);
    return nullptr;
  }
  std::unique_ptr<QPrinter> printer;
  if (name == QStringView(kPdfPrinterName)) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf_file);
  } else {
    printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
  }
  // Positions are measured from the paper's edge, not from the printable area.
  printer->setFullPage(true);
  printer->setPageOrientation(Orientation == TOrientation::poLandScape ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait);
  printer->setCopyCount(1);
  return printer;
}

QSizeF TBaseReport::PaperInches() const {
  const std::unique_ptr<QPrinter> printer = MakeSelectedPrinter(QString());
  // With no printer the paper counts as 8.5 by 11 inches.
  if (!printer) return QSizeF(8.5, 11);
  return printer->pageLayout().fullRect(QPageLayout::Inch).size();
}

double TBaseReport::PageWidth() const {
  // During a run the size fixed at its start is used, so layout cannot shift mid-job.
  return printing_ ? page_inches_.width() : JobPageInches().width();
}

double TBaseReport::PageHeight() const {
  return printing_ ? page_inches_.height() : JobPageInches().height();
}

// ---- The run

bool TBaseReport::Run() {
  // Run cannot be entered again while a job is printing.
  if (printing_) {
    Tell(u"Invalid method call.  PagePrinter already printing."_s);
    return false;
  }
  cancelled_ = false;
  page_number_ = 0;
  painter_ = nullptr;
  page_inches_ = JobPageInches();
  tabs_.clear();
  section_top_ = MarginTop;
  section_bottom_ = page_inches_.height() - MarginBottom;
  ResetCursor();
  // When the job cannot begin, no event is called.
  if (!BeginJob()) return false;
  printing_ = true;
  try {
    if (OnBeforePrint) OnBeforePrint(*this);
    for (;;) {
      ++page_number_;
      // The page number rises first, so a status showing %p names the page about to be made.
      ShowStatus();
      painter_ = BeginPage();
      // A new page's painter has no text style applied yet, so the first draw sets font and pen.
      text_style_applied_ = false;
      if (painter_ == nullptr) {
        printing_ = false;
        AbortJob();
        return false;
      }
      ResetCursor();
      if (OnPrintHeader) OnPrintHeader(*this);
      const bool more = OnPrintPage ? OnPrintPage(*this, page_number_) : false;
      if (OnPrintFooter) OnPrintFooter(*this);
      painter_ = nullptr;
      EndPage();
      // Cancel is checked only after a whole page ends; the after-print event runs for a cancelled
      // job too.
      if (!more || cancelled_) break;
    }
    if (OnAfterPrint) OnAfterPrint(*this);
  } catch (...) {
    painter_ = nullptr;
    printing_ = false;
    AbortJob();
    throw;
  }
  printing_ = false;
  return EndJob();
}

void TBaseReport::ShowStatus() {
  if (!StatusLabel) return;
  StatusLabel(StatusString(page_number_));
  // The generation dialog's Cancel button reaches Cancel() through here.
  QCoreApplication::processEvents();
}

// Expands StatusFormat: \r becomes a newline, %n inserts StatusText line n, %% gives %, and P, F,
// L, R, D, T give page, first, last, range, date and time. "Printing Page %p\r%0\r%1" on page 3
// with two empty lines gives "Printing Page 3\n\n".
QString TBaseReport::StatusString(int page) const {
  QString out;
  const QString& format = StatusFormat;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'\r') {
      out += u'\n';
      continue;
    }
    // A % at the very end is copied as it is.
    if (c != u'%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const QChar code = format[++i];
    if (code == u'%') {
      out += u'%';
    } else if (code.isDigit()) {
      const int line = code.digitValue();
      if (line < StatusText.size()) out += StatusText[line];
    } else if (code.isLetter()) {
      const QString first = QString::number(status_first_);
      // An unknown last page shows as "?".
      const QString last = status_last_ > 0 ? QString::number(status_last_) : u"?"_s;
      switch (code.toUpper().unicode()) {
        case u'P':
          out += QString::number(page);
          break;
        case u'F':
          out += first;
          break;
        case u'L':
          out += last;
          break;
        case u'R':
          out += first + u'-' + last;
          break;
        case u'D':
          out += QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
          break;
        case u'T':
          out += QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
          break;
        default:
          out += u"<ERROR-%"_s + code + u'>';
      }
    } else {
      // A % before any other character is kept along with it.
      out += u'%';
      out += code;
    }
  }
  return out;
}

QPainter* TBaseReport::Canvas() const {
  if (!printing_) {
    Tell(u"Invalid method call.  PagePrinter is not printing."_s);
    return nullptr;
  }
  // Drawing outside an open page is refused with a message, and the caller draws nothing.
  if (painter_ == nullptr || !painter_->isActive()) {
    Tell(u"Error!  Canvas not yet active."_s);
    return nullptr;
  }
  return painter_;
}

// ---- Cursor and sections

void TBaseReport::SetSection(double top, double bottom) {
  section_top_ = top;
  section_bottom_ = bottom;
  // A cursor left outside the new band (in the header's band, say) starts at its top.
  if (line_top_ < top - kLineSlack || line_top_ > bottom + kLineSlack) {
    line_top_ = top;
    cursor_x_ = MarginLeft;
    current_tab_ = -1;
  }
}

void TBaseReport::ResetCursor() {
  line_top_ = section_top_;
  cursor_x_ = MarginLeft;
  current_tab_ = -1;
}

// The line height in inches is the point size over 60, 1.2 times the type size: 12 points gives
// 0.2 inch.
double TBaseReport::LineHeight() const { return font_points_ / 60.0; }

int TBaseReport::RemainingLines() const {
  // With a band from 1.25 to 9.75 inches, the cursor at 1.25 and 0.2-inch lines, room is 42.5 and
  // 42 lines remain; less than one line gives 0.
  const double room = (section_bottom_ - line_top_) / LineHeight();
  if (room < 1 - kLineSlack) return 0;
  return static_cast<int>(std::floor(room + kLineSlack));
}

// The step uses the current font's height, so choosing a font before EndLine changes how far the
// cursor moves.
void TBaseReport::EndLine() {
  line_top_ += LineHeight();
  cursor_x_ = MarginLeft;
  current_tab_ = -1;
}

// ---- Text

double TBaseReport::MeasureText(const QString& text) const {
  // Widths come from the page-unit font and are divided back into inches.
  return QFontMetricsF(font_).horizontalAdvance(text) / kUnitsPerInch;
}

void TBaseReport::ApplyFont(QPainter& painter) const {
  // A recorded page keeps every state change: set only what differs.
  if (!text_style_applied_ || painter.font() != font_) painter.setFont(font_);
  if (!text_style_applied_ || painter.pen() != QPen(font_color_)) painter.setPen(font_color_);
  text_style_applied_ = true;
}

void TBaseReport::DrawAt(QPainter& painter, double x, const QString& text) const {
  ApplyFont(painter);
  // The baseline sits the font's ascent below the line's top, so text hangs from line_top_.
  const double baseline = Units(line_top_) + ascent_;
  painter.drawText(QPointF(Units(x), baseline), text);
}

void TBaseReport::WriteText(const QString& text) {
  QPainter* painter = Canvas();
  if (painter == nullptr) return;
  // "\tA\tB" splits into "", "A" and "B": the first tab moves into cell 1 for A, the second into
  // cell 2 for B; text before the first tab goes at the cursor.
  const QStringList parts = text.split(u'\t');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) NextTab(*painter);
    if (!parts[i].isEmpty()) WriteSegment(*painter, parts[i]);
  }
}

void TBaseReport::WriteSegment(QPainter& painter, const QString& text) {
  // Outside any tab, text goes at the cursor, which moves past it.
  if (current_tab_ < 0 || current_tab_ >= TabCount()) {
    DrawAt(painter, cursor_x_, text);
    cursor_x_ += MeasureText(text);
    return;
  }
  // Text wider than its tab is drawn whole: fitting it is the caller's business.
  const Tab& tab = tabs_[current_tab_];
  // Left text starts inside the margin, right text ends inside it, centred text ignores the
  // margins.
  double x = tab.start + tab.margin;
  if (tab.justify == TPrintJustify::pjRight) {
    x = tab.start + tab.width - tab.margin - MeasureText(text);
  } else if (tab.justify == TPrintJustify::pjCenter) {
    x = tab.start + (tab.width - MeasureText(text)) / 2;
  }
  DrawAt(painter, x, text);
}

void TBaseReport::NextTab(QPainter& painter) {
  // The index stops one past the last tab; further tabs draw nothing.
  if (current_tab_ >= TabCount()) return;
  ++current_tab_;
  if (current_tab_ < TabCount()) {
    const Tab& tab = tabs_[current_tab_];
    DrawTabFrame(painter, tab);
    // The cursor moves to the cell's right edge, so text after the last tab follows it.
    cursor_x_ = tab.start + tab.width;
  }
}

void TBaseReport::DrawTabFrame(QPainter& painter, const Tab& tab) const {
  const QRectF cell(Units(tab.start), Units(line_top_), Units(tab.width), Units(LineHeight()));
  if (tab.shade > 0) {
    // Shade is a percentage of black, capped at 100: 30 gives grey level 255 − 76 = 179.
    const int level = 255 - 255 * std::min(tab.shade, 100) / 100;
    painter.fillRect(cell, QColor(level, level, level));
    // The text style is marked for reapplying once a cell has been drawn.
    text_style_applied_ = false;
  }
  if (tab.rules == blNone) return;
  QLineF rules[4];
  int count = 0;
  if (tab.rules & blLeft) rules[count++] = QLineF(cell.topLeft(), cell.bottomLeft());
  if (tab.rules & blRight) rules[count++] = QLineF(cell.topRight(), cell.bottomRight());
  if (tab.rules & blTop) rules[count++] = QLineF(cell.topLeft(), cell.topRight());
  if (tab.rules & blBottom) rules[count++] = QLineF(cell.bottomLeft(), cell.bottomRight());
  QPen pen(Qt::black);
  pen.setWidthF(Units(kRuleInches));
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  text_style_applied_ = false;
  painter.drawLines(rules, count);
}

void TBaseReport::WriteCentered(const QString& text, double x) {
  QPainter* painter = Canvas();
  if (painter == nullptr) return;
  DrawAt(*painter, x - MeasureText(text) / 2, text);
}

void TBaseReport::WriteFooter(const QString& text, TPrintJustify justify) {
  QPainter* painter = Canvas();
  if (painter == nullptr) return;
  const double saved_top = line_top_;
  // The footer goes on the section's last line; the cursor is put back afterwards, so footers
  // never move it.
  line_top_ = section_bottom_ - LineHeight();
  double x = MarginLeft;
  if (justify == TPrintJustify::pjRight) {
    // Right and centred footers are placed between the page's left and right margins.
    x = PageWidth() - MarginRight - MeasureText(text);
  } else if (justify == TPrintJustify::pjCenter) {
    x = (MarginLeft + PageWidth() - MarginRight - MeasureText(text)) / 2;
  }
  DrawAt(*painter, x, text);
  line_top_ = saved_top;
}

// ---- Tabs

void TBaseReport::AddTab(TPrintJustify justify, int rules, double position, double width,
                         int margin_hundredths, int shade_percent) {
  double start = position;
  // A negative position puts the tab right after the previous one, or at the left margin for the
  // first; a margin of 2 hundredths becomes 0.02 inch.
  if (position < 0) start = tabs_.empty() ? MarginLeft : tabs_.back().start + tabs_.back().width;
  tabs_.push_back({justify, rules, start, width, margin_hundredths / 100.0, shade_percent});
}

void TBaseReport::ResetTabs() {
  tabs_.clear();
  current_tab_ = -1;
}

double TBaseReport::TabTextWidth(int n) const {
  // Tabs are counted from 1 here; any other number gives 0.
  if (n < 1 || n > TabCount()) return 0;
  const Tab& tab = tabs_[n - 1];
  return tab.width - 2 * tab.margin;
}

// ---- Font

void TBaseReport::UpdateFont() {
  QFont font(font_face_);
  // Sized in page units, so the font is the same on every device the page is played on.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(font_points_ * kUnitsPerInch / 72))));
  font.setBold(bold_);
  font.setItalic(italic_);
  font.setUnderline(underline_);
  font.setStrikeOut(strike_out_);
  font.setHintingPreference(QFont::PreferNoHinting);
  font_ = font;
  // The ascent is kept for DrawAt's baseline.
  ascent_ = QFontMetricsF(font_).ascent();
}

void TBaseReport::SelectFont(const QString& face, double points) {
  font_face_ = face;
  // A size of zero or less falls back to 10 points.
  font_points_ = points > 0 ? points : 10;
  UpdateFont();
}

void TBaseReport::SetBold(bool on) {
  // Each style setter rebuilds the whole font and its ascent.
  bold_ = on;
  UpdateFont();
}

void TBaseReport::SetItalic(bool on) {
  italic_ = on;
  UpdateFont();
}

void TBaseReport::SetUnderline(bool on) {
  underline_ = on;
  UpdateFont();
}

void TBaseReport::SetStrikeOut(bool on) {
  strike_out_ = on;
  UpdateFont();
}

void TBaseReport::SetFontColor(uint32_t bbggrr) {
  // Red is the low byte, green the next and blue the third; a top byte is ignored, so 0x0000FF is
  // red.
  font_color_ = QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

}  // namespace reports
