#include "stats/StatsPrintout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "stats/StatsCharts.h"
#include "ui/PrintJob.h"

namespace stats {

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes on the pages of one copy, starting new pages as the lines run out.
class PageWriter {
 public:
  PageWriter(QPagedPaintDevice& device, QPainter& painter) : device_(device), painter_(painter) {
    const int width = painter.device()->width();
    const int height = painter.device()->height();
    margin_ = width / 17;
    area_ = QRect(margin_, height / 22, width - 2 * margin_, height - height / 22 - height / 17);
    y_ = area_.top();
  }

  int width() const { return area_.width(); }
  int left() const { return area_.left(); }
  int y() const { return y_; }
  int room() const { return area_.bottom() - y_; }

  void NewPage() {
    device_.newPage();
    y_ = area_.top();
  }
  // A new page unless `height` fits on this one.
  void Need(int height) {
    if (height > room() && y_ > area_.top()) NewPage();
  }
  void Skip(int height) { y_ += height; }

  // One line of text in `font`; bold for heads.
  void Line(const QString& text, const QFont& font) {
    painter_.setFont(font);
    const QFontMetrics metrics = painter_.fontMetrics();
    const int height = LineHeight(font);
    Need(height);
    painter_.drawText(QRect(area_.left(), y_, area_.width(), height),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideRight, area_.width()));
    y_ += height;
  }

  int LineHeight(const QFont& font) {
    painter_.setFont(font);
    return painter_.fontMetrics().height() * 13 / 10;
  }

  // The table: the first column takes two fifths of the width, the others share the rest and
  // are aligned right. Its heads come again at the top of every page it goes on to.
  void Table(const TextTable& table, const QFont& font) {
    if (table.headers.isEmpty()) return;
    QFont bold = font;
    bold.setBold(true);
    const int height = LineHeight(font);
    const int columns = static_cast<int>(table.headers.size());
    const int first = columns == 1 ? area_.width() : area_.width() * 2 / 5;
    const int other = columns == 1 ? 0 : (area_.width() - first) / (columns - 1);
    const auto row = [&](const QStringList& cells, const QFont& with) {
      painter_.setFont(with);
      const QFontMetrics metrics = painter_.fontMetrics();
      int x = area_.left();
      for (int c = 0; c < columns; ++c) {
        const int w = c == 0 ? first : other;
        const QString cell = c < cells.size() ? cells[c] : QString();
        painter_.drawText(QRect(x + w / 40, y_, w - w / 20, height),
                          (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                          metrics.elidedText(cell, Qt::ElideRight, w - w / 20));
        x += w;
      }
      y_ += height;
    };
    const auto heads = [&] {
      row(table.headers, bold);
      painter_.drawLine(area_.left(), y_, area_.left() + area_.width(), y_);
    };
    Need(height * 2);
    heads();
    for (const QStringList& cells : table.rows) {
      if (height > room()) {
        NewPage();
        heads();
      }
      row(cells, font);
    }
  }

 private:
  QPagedPaintDevice& device_;
  QPainter& painter_;
  int margin_ = 0;
  QRect area_;
  int y_ = 0;
};

}  // namespace

bool PaintStatistics(QPagedPaintDevice& device, StatsPrintout& printout, int copies) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.setRenderHint(QPainter::Antialiasing);
  // Point sizes on a painter are taken at the device's resolution, so the lettering has its
  // size on paper whatever the printer's dots per inch.
  const QFont body(u"Arial"_s, 10);
  QFont heading(u"Arial"_s, 14);
  heading.setBold(true);
  QFont title(u"Arial"_s, 12);
  title.setBold(true);
  for (int copy = 0; copy < std::max(copies, 1); ++copy) {
    if (copy > 0) device.newPage();
    PageWriter page(device, painter);
    page.Line(printout.heading, heading);
    page.Skip(page.LineHeight(body));
    page.Table(printout.totals, body);
    if (!printout.notes.isEmpty()) {
      page.Skip(page.LineHeight(body) / 2);
      page.Line(printout.notes, body);
    }
    for (PrintedChart& chart : printout.charts) {
      page.NewPage();
      page.Line(chart.table.title, title);
      if (chart.chart) {
        const QSizeF size(kSavedChartSize);
        const int height = static_cast<int>(page.width() * size.height() / size.width());
        PaintChart(*chart.chart, size, painter,
                   QRectF(page.left(), page.y(), page.width(), height));
        page.Skip(height + page.LineHeight(body));
      }
      page.Table(chart.table, body);
    }
  }
  return painter.end();
}

void PrintStatistics(store::Dialogs& dialogs, StatsPrintout& printout) {
  ui::PrintWithDialog(dialogs, [&printout](QPrinter& printer, int copies) {
    printer.setDocName(printout.heading);
    return PaintStatistics(printer, printout, copies);
  });
}

}  // namespace stats
