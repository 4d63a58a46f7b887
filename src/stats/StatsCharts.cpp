#include "stats/StatsCharts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "store/WholeFile.h"

namespace stats {

using namespace Qt::Literals::StringLiterals;

namespace {

// Room beyond the first and the last bar of a breakdown, in bars.
constexpr double kEndRoom = 0.3;

QFont Lettering(const ChartLook& look, double points) {
  QFont font(look.typeface);
  font.setPointSizeF(points);
  font.setBold(look.bold);
  font.setItalic(look.italic);
  return font;
}

std::unique_ptr<QChart> NewChart(const QString& title, const ChartLook& look) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  if (look.show_title) chart->setTitle(title);
  chart->setTitleFont(Lettering(look, look.point_size * 1.25));
  chart->setTitleBrush(look.title);
  chart->setBackgroundBrush(look.background);
  chart->setBackgroundRoundness(0);
  // Room above for half of the top mark of a value axis upright, and on the right for half
  // of the last mark of one along the bottom.
  chart->setMargins(
      QMargins(2, static_cast<int>(look.point_size), static_cast<int>(look.point_size * 2.5), 2));
  // The background fills the whole picture, to its edges.
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->legend()->setFont(Lettering(look, look.point_size));
  chart->legend()->setLabelColor(look.text);
  return chart;
}

void StyleAxis(QAbstractAxis& axis, const ChartLook& look) {
  axis.setLabelsFont(Lettering(look, look.point_size));
  axis.setLabelsColor(look.text);
  axis.setGridLineColor(look.grid);
  axis.setLinePenColor(look.text);
  axis.setTitleBrush(look.text);
  axis.setTitleFont(Lettering(look, look.point_size));
  // A name cut to "..." says nothing; a long one may run into its neighbour instead.
  axis.setTruncateLabels(false);
}

// A value axis from 0 whose marks read as the program writes counts or money.
QCategoryAxis* ValueAxis(double largest, Measure measure, const StatsText& text,
                         const ChartLook& look) {
  auto* axis = new QCategoryAxis;
  const std::vector<double> marks = AxisMarks(largest);
  // A category ends at its value and its label stands there; the first one needs a start
  // just below 0 to end at 0.
  axis->setStartValue(-marks.back() * 1e-6);
  for (const double mark : marks) axis->append(text.Mark(measure, mark), mark);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axis->setRange(0, marks.back());
  StyleAxis(*axis, look);
  return axis;
}

// Puts `series` on the chart between the axis of its groups and the axis of its values.
void AddBetween(QChart& chart, QAbstractSeries* series, QAbstractAxis* groups,
                Qt::Alignment groups_side, QAbstractAxis* values, Qt::Alignment values_side) {
  chart.addSeries(series);
  chart.addAxis(groups, groups_side);
  series->attachAxis(groups);
  chart.addAxis(values, values_side);
  series->attachAxis(values);
}

double Largest(const std::vector<double>& values) {
  double most = 0;
  for (const double v : values) most = std::max(most, v);
  return most;
}

}  // namespace

std::unique_ptr<QChart> BreakdownChart(const Breakdown& breakdown, const StatsText& text,
                                       const ChartLook& look) {
  std::unique_ptr<QChart> chart = NewChart(breakdown.title, look);
  if (breakdown.kind == BreakdownKind::kDecade) {
    auto* categories = new QBarCategoryAxis;
    StyleAxis(*categories, look);
    auto* exact = new QBarSet(u"Exact Year"_s);
    auto* approximate = new QBarSet(u"Approximate Year"_s);
    bool any_approximate = false;
    std::vector<double> heights;
    for (const BreakdownRow& row : breakdown.rows) {
      categories->append(row.label);
      exact->append(row.value - row.approximate);
      approximate->append(row.approximate);
      any_approximate = any_approximate || row.approximate > 0;
      heights.push_back(row.value);
    }
    exact->setColor(QColor(0x2f, 0x6d, 0xb5));
    approximate->setColor(QColor(0xe0, 0x9a, 0x2b));
    auto* series = new QStackedBarSeries;
    series->append(exact);
    series->append(approximate);
    // Side by side, more than a few decade names run into each other: they stand upright.
    if (breakdown.rows.size() > 8) categories->setLabelsAngle(-90);
    AddBetween(*chart, series, categories, Qt::AlignBottom,
               ValueAxis(Largest(heights), breakdown.measure, text, look), Qt::AlignLeft);
    chart->legend()->setVisible(any_approximate);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
  }
  // Bars run upwards from the first category: the largest group goes last so it is on top.
  // The names stand on an axis of numbers, one unit a bar, so the axis can reach half a bar
  // past the first and the last: the names at the ends would not be drawn otherwise.
  auto* set = new QBarSet(MeasureName(breakdown.measure));
  set->setColor(QColor(0x2f, 0x6d, 0xb5));
  auto* names = new QCategoryAxis;
  names->setStartValue(-0.5);
  std::vector<double> lengths;
  int place = 0;
  for (auto row = breakdown.rows.rbegin(); row != breakdown.rows.rend(); ++row, ++place) {
    names->append(row->label, place + 0.5);
    set->append(row->value);
    lengths.push_back(row->value);
  }
  names->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  names->setRange(-0.5 - kEndRoom, std::max(place, 1) - 0.5 + kEndRoom);
  names->setGridLineVisible(false);
  StyleAxis(*names, look);
  // Sixteen names in a row need a size smaller than the other lettering to all be shown.
  names->setLabelsFont(Lettering(look, look.point_size * 0.85));
  auto* series = new QHorizontalBarSeries;
  series->append(set);
  series->setBarWidth(0.7);
  AddBetween(*chart, series, names, Qt::AlignLeft,
             ValueAxis(Largest(lengths), breakdown.measure, text, look), Qt::AlignBottom);
  chart->legend()->setVisible(false);
  return chart;
}

std::unique_ptr<QChart> PurchaseYearChart(const CollectionFigures& figures, const StatsText& text,
                                          const ChartLook& look) {
  std::unique_ptr<QChart> chart = NewChart(u"Value by Year of Purchase"_s, look);
  auto* purchase = new QLineSeries;
  purchase->setName(u"Purchase Value"_s);
  auto* market = new QLineSeries;
  market->setName(u"Market Value"_s);
  std::vector<double> amounts;
  for (const YearGroup& group : figures.purchase_years) {
    const double paid = static_cast<double>(group.totals.purchase_cents) / 100;
    const double worth = static_cast<double>(group.totals.market_cents) / 100;
    purchase->append(group.year, paid);
    market->append(group.year, worth);
    amounts.push_back(paid);
    amounts.push_back(worth);
  }
  for (QLineSeries* line : {purchase, market}) {
    line->setPointsVisible(figures.purchase_years.size() < 40);
    chart->addSeries(line);
  }
  QPen pen(QColor(0x2f, 0x6d, 0xb5), 2);
  purchase->setPen(pen);
  pen.setColor(QColor(0xc0, 0x39, 0x2b));
  market->setPen(pen);
  chart->legend()->setAlignment(Qt::AlignBottom);

  auto* years = new QValueAxis;
  int first = 0, last = 1;
  if (!figures.purchase_years.empty()) {
    first = figures.purchase_years.front().year;
    last = figures.purchase_years.back().year;
  }
  const int span = std::max(last - first, 1);
  const int step = static_cast<int>(AxisMarks(span, 8).at(1));
  years->setRange(first == last ? first - 1 : first, first == last ? last + 1 : last);
  years->setTickType(QValueAxis::TicksDynamic);
  years->setTickAnchor(first - first % step);
  years->setTickInterval(step);
  years->setLabelFormat(u"%i"_s);
  StyleAxis(*years, look);
  chart->addAxis(years, Qt::AlignBottom);
  QCategoryAxis* values = ValueAxis(Largest(amounts), Measure::kMarket, text, look);
  chart->addAxis(values, Qt::AlignLeft);
  for (QLineSeries* line : {purchase, market}) {
    line->attachAxis(years);
    line->attachAxis(values);
  }
  return chart;
}

void PaintChart(QChart& chart, QSizeF size, QPainter& painter, const QRectF& target) {
  QGraphicsScene scene;
  scene.addItem(&chart);
  chart.resize(size);
  scene.setSceneRect(QRectF(QPointF(0, 0), size));
  scene.render(&painter, target, scene.sceneRect(), Qt::IgnoreAspectRatio);
  // The chart stays the caller's.
  scene.removeItem(&chart);
}

bool SaveChart(QChart& chart, const QString& path) {
  // Drawn in memory and written whole: a full disk leaves an earlier file of the name as it
  // was, and is told, where the generators writing to the file say nothing.
  const QSizeF size(kSavedChartSize);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.compare(u"svg"_s, Qt::CaseInsensitive) == 0) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(kSavedChartSize);
    svg.setViewBox(QRect(QPoint(0, 0), kSavedChartSize));
    svg.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    PaintChart(chart, size, painter, QRectF(QPointF(0, 0), size));
    if (!painter.end()) return false;
  } else {
    QImage image(kSavedChartSize * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      PaintChart(chart, size, painter, QRectF(QPointF(0, 0), size * 2));
    }
    const QByteArray format = suffix.isEmpty() ? QByteArray("png") : suffix.toLower().toLatin1();
    if (!image.save(&buffer, format.constData())) return false;
  }
  return !bytes.isEmpty() && !store::WriteWholeFile(path, bytes);
}

}  // namespace stats
