/*
 * Shows a report definition's lines as rows of boxed cells and lets the user pick one to change.
 * TLayoutArea paints the rows and handles the mouse and keys. It asks TRepLayout for the visible
 * rows, each row's cells (from LayoutGeometry), hit tests and cell texts. Body rows are numbered
 * 1..NumLines and the totals line is row 0, which is shown only when use_totals_ is set. EditCell
 * opens TReportPart on one line and, on Ok, writes the returned line into the window's own
 * definition_.
 */
#include "reports/TRepLayout.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "reports/TReportPart.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The caption includes its "Report: " prefix, so report names longer than 30 characters are cut.
constexpr int kCaptionMax = 38;

}  // namespace

// ---- The drawing

TLayoutArea::TLayoutArea(TRepLayout& layout) : QWidget(&layout), layout_(layout) {
  setObjectName(u"LayoutArea"_s);
  setFocusPolicy(Qt::StrongFocus);
}

// Every change of the current cell repaints the area, so the focus frame follows it.
void TLayoutArea::SetCurrent(std::optional<LayoutCell> cell) {
  current_ = std::move(cell);
  update();
}

void TLayoutArea::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const double s = layout_.scale();
  QFont font(u"Arial"_s);
  // The 8-point text grows with the layout scale, matching the scaled cell rectangles.
  font.setPointSizeF(8 * s);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  for (const int line : layout_.VisibleRows()) {
    // Row 0 is the totals line, and row n is Lines[n - 1].
    const ReportLine& items =
        line == 0 ? layout_.definition().TotalsLine : layout_.definition().Lines[line - 1];
    for (const LayoutCell& cell : layout_.CellsOf(line)) {
      painter.setPen(Qt::black);
      painter.setBrush(Qt::white);
      painter.drawRect(cell.rect);
      const ReportItem& item = items[cell.item];
      const QRect inside = cell.rect.adjusted(2, 0, -2, 0);
      QString text = layout_.CellText(item, line == 0);
      Qt::Alignment align = Qt::AlignVCenter;
      QColor colour = Qt::black;
      // Labels are drawn red and right-aligned, fillers green and centred, and fields black and
      // left-aligned.
      if (item.IsLabel()) {
        colour = Qt::red;
        align |= Qt::AlignRight;
      } else if (item.IsFiller()) {
        colour = QColor(0, 128, 0);
        align |= Qt::AlignHCenter;
      } else {
        align |= Qt::AlignLeft;
      }
      // Text too wide for its cell is cut by CutToFit until it fits, then aligned left so its
      // start stays visible.
      if (metrics.horizontalAdvance(text) > inside.width()) {
        text = CutToFit(
            text, [&](const QString& t) { return metrics.horizontalAdvance(t) <= inside.width(); });
        align = Qt::AlignVCenter | Qt::AlignLeft;
      }
      painter.setPen(colour);
      painter.drawText(inside, static_cast<int>(align), text);
    }
  }
  // The frame is drawn only while the area has focus, and its width never falls below 2 pixels.
  if (current_ && hasFocus()) {
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(std::max(2, static_cast<int>(2 * s)));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(current_->rect.adjusted(1, 1, -1, -1));
  }
}

void TLayoutArea::mousePressEvent(QMouseEvent* event) {
  // The pressed cell is kept until release; pressing outside any cell keeps none, so the release
  // cannot count as a click.
  pressed_ = layout_.CellAt(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void TLayoutArea::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<LayoutCell> released = layout_.CellAt(event->position().toPoint());
  const std::optional<LayoutCell> pressed = pressed_;
  pressed_.reset();
  // A click is a press and a release on the same cell.
  if (pressed && released && pressed->line == released->line && pressed->item == released->item) {
    SetCurrent(released);
    layout_.EditCell(released->line, released->item);
  }
  QWidget::mouseReleaseEvent(event);
}

void TLayoutArea::focusInEvent(QFocusEvent* event) {
  // When gaining focus with no current cell, the first cell of the first visible row that has
  // cells becomes current; if no row has cells, none is set.
  if (!current_) {
    for (const int line : layout_.VisibleRows()) {
      const std::vector<LayoutCell> cells = layout_.CellsOf(line);
      if (!cells.empty()) {
        current_ = cells.front();
        break;
      }
    }
  }
  update();
  QWidget::focusInEvent(event);
}

void TLayoutArea::keyPressEvent(QKeyEvent* event) {
  if (!current_) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Rows and cells are worked out again on each key, because the geometry depends on the current
  // scale factor.
  const std::vector<int> rows = layout_.VisibleRows();
  const std::vector<LayoutCell> cells = layout_.CellsOf(current_->line);
  const auto at = std::find_if(cells.begin(), cells.end(),
                               [&](const LayoutCell& c) { return c.item == current_->item; });
  // If the current item is no longer among the line's cells, movement counts from the first cell.
  const int index = at == cells.end() ? 0 : static_cast<int>(at - cells.begin());
  switch (event->key()) {
    case Qt::Key_Left:
      if (index > 0) SetCurrent(cells[index - 1]);
      return;
    case Qt::Key_Right:
      if (index + 1 < static_cast<int>(cells.size())) SetCurrent(cells[index + 1]);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Moves only between visible rows in VisibleRows order, so Down from the last body row
      // reaches the totals row 0.
      const auto row = std::find(rows.begin(), rows.end(), current_->line);
      if (row == rows.end()) return;
      const bool up = event->key() == Qt::Key_Up;
      if (up ? row == rows.begin() : row + 1 == rows.end()) return;
      const int next_line = up ? *(row - 1) : *(row + 1);
      const std::vector<LayoutCell> next = layout_.CellsOf(next_line);
      if (next.empty()) return;
      // The cell below (or above) the middle of the current one.
      const int x = current_->rect.center().x();
      const auto under = std::find_if(next.begin(), next.end(), [x](const LayoutCell& c) {
        return c.rect.left() <= x && x <= c.rect.right();
      });
      // If no cell of the next row spans the middle x of the current cell, the row's last cell is
      // taken.
      SetCurrent(under == next.end() ? next.back() : *under);
      return;
    }
    case Qt::Key_Home:
      if (!cells.empty()) SetCurrent(cells.front());
      return;
    case Qt::Key_End:
      if (!cells.empty()) SetCurrent(cells.back());
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Return, Enter and Space edit the current cell, as a click does.
      layout_.EditCell(current_->line, current_->item);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// ---- The window

TRepLayout::TRepLayout(store::Workspace& workspace, store::Dialogs& dialogs,
                       const ReportDefinition& definition, int line_width, bool use_totals,
                       QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      line_width_(line_width),
      use_totals_(use_totals),
      definition_(definition) {
  setObjectName(u"TRepLayout"_s);
  setWindowTitle(u"Specify Report Layout"_s);
  setModal(true);
  resize(633, 446);

  // First, so the headings and the caption lie over it.
  LayoutArea = new TLayoutArea(*this);
  LayoutArea->setGeometry(0, 0, 633, 380);

  CaptionPanel = new QLabel(this);
  CaptionPanel->setObjectName(u"CaptionPanel"_s);
  CaptionPanel->setGeometry(4, 6, 625, 30);
  CaptionPanel->setFrameShape(QFrame::Panel);
  CaptionPanel->setFrameShadow(QFrame::Raised);
  CaptionPanel->setAlignment(Qt::AlignCenter);
  BodyHeading = new QLabel(u"Report Body"_s, this);
  BodyHeading->setObjectName(u"BodyHeading"_s);
  BodyHeading->setGeometry(4, 50, 300, 22);
  ui::MarkHeading(*BodyHeading);
  TotalsHeading = new QLabel(u"Report Totals"_s, this);
  TotalsHeading->setObjectName(u"TotalsHeading"_s);
  TotalsHeading->setGeometry(4, 330, 300, 22);
  ui::MarkHeading(*TotalsHeading);
  NoteLabel = new QLabel(
      u"Click a report part with the left mouse button, or reach it with the arrow keys and "
      "press Enter, to change it."_s,
      this);
  NoteLabel->setObjectName(u"NoteLabel"_s);
  NoteLabel->setGeometry(4, 382, 625, 20);

  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(200, 408, 100, 30);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(u"&Cancel"_s, this);
  CancelButton->setObjectName(u"CancelButton"_s);
  CancelButton->setGeometry(333, 408, 100, 30);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::RecordDesign(*this, dialogs_);
}

void TRepLayout::Prepare() {
  // The caption is cut to kCaptionMax characters, prefix included.
  CaptionPanel->setText((u"Report: "_s + definition_.ReportName).left(kCaptionMax));
  // The body heading is hidden when the definition has no lines.
  BodyHeading->setVisible(definition_.NumLines > 0);
  TotalsHeading->setVisible(use_totals_);
  // Focus goes to the area so the arrow keys work at once; focusInEvent picks the first cell.
  LayoutArea->setFocus();
  LayoutArea->update();
}

LayoutGeometry TRepLayout::Geometry() const {
  // Built anew on each call from the workspace scale factor and the line width, so cells always
  // match the current scale.
  return LayoutGeometry(workspace_.scale_factor(), line_width_);
}

std::vector<int> TRepLayout::VisibleRows() const {
  std::vector<int> rows;
  // NumLines is clamped to 0..kRecordLineCount, so a bad count cannot index past Lines. NumLines 3
  // with totals gives rows {1, 2, 3, 0}.
  const int lines = std::clamp<int>(definition_.NumLines, 0, kRecordLineCount);
  for (int line = 1; line <= lines; ++line) rows.push_back(line);
  if (use_totals_) rows.push_back(0);
  return rows;
}

const ReportLine& TRepLayout::LineOf(int line) const {
  // Row 0 is the totals line; rows 1..kRecordLineCount index Lines from 0.
  return line == 0 ? definition_.TotalsLine : definition_.Lines[line - 1];
}

ReportLine& TRepLayout::LineOf(int line) {
  return line == 0 ? definition_.TotalsLine : definition_.Lines[line - 1];
}

std::vector<LayoutCell> TRepLayout::CellsOf(int line) const {
  return Geometry().Cells(line, LineOf(line));
}

std::optional<LayoutCell> TRepLayout::CellAt(QPoint point) const {
  // RowAt receives the same clamped line count that VisibleRows uses.
  const std::optional<int> row =
      Geometry().RowAt(point, std::clamp<int>(definition_.NumLines, 0, kRecordLineCount));
  if (!row) return std::nullopt;
  for (const LayoutCell& cell : CellsOf(*row)) {
    if (cell.rect.contains(point)) return cell;
  }
  return std::nullopt;
}

// Totals-line fields always show item.Name. Body fields with a number in 1..kFieldCount show that
// field's title from the settings, and other body fields show item.Name.
QString TRepLayout::CellText(const ReportItem& item, bool totals_line) const {
  if (item.IsLabel()) return item.Label;
  if (item.IsFiller()) return u"Filler"_s;
  if (!totals_line && item.FieldNo >= 1 && item.FieldNo <= store::kFieldCount) {
    return workspace_.settings().database.FieldTitle(item.FieldNo);
  }
  return item.Name;
}

void TRepLayout::EditCell(int line, int item) {
  // TReportPart receives a copy of the line's items to edit, along with the row number, the item
  // index and the line width.
  TReportPart part(dialogs_, workspace_.settings().database, LineOf(line), line, item, line_width_,
                   this);
  ui::ShowWindow(part, ui::LookOf(workspace_, ui::kReportColors, false), dialogs_);
  part.Prepare();
  // On Cancel, the definition and the current cell stay unchanged.
  if (part.exec() != QDialog::Accepted) return;
  LineOf(line) = part.line();
  // The cells moved; the keyboard stays on the same item where it still is.
  std::optional<LayoutCell> current;
  // Takes the last cell whose item is at or before the edited one. If the edited item is gone, the
  // cell before it becomes current, and an empty line leaves none.
  for (const LayoutCell& cell : CellsOf(line)) {
    if (cell.item <= item) current = cell;
  }
  LayoutArea->SetCurrent(current);
}

}  // namespace reports
