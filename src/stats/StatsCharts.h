// The charts of the Statistics window, made with Qt Charts: a bar chart of each breakdown and
// a line of the value by year of purchase, their value axes marked in the chosen number and
// currency formats; and the same charts written to a PNG or SVG file or painted on a page.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

#include "stats/StatsTables.h"

class QChart;
class QPainter;

namespace stats {

// Colours and lettering of a chart.
struct ChartLook {
  QColor background = Qt::white;
  QColor title = Qt::black;  // the chart's title
  QColor text = Qt::black;   // axis labels and the legend
  QColor grid = QColor(200, 200, 200);
  QString typeface = QStringLiteral("Arial");
  bool bold = false, italic = false;
  double point_size = 8;   // of the labels; the title is a quarter larger
  bool show_title = true;  // a window that names the chart itself leaves the room to the bars
};

// Text breakdowns as horizontal bars, the largest on top; decades as upright bars in time
// order, the part of approximate years stacked on top in its own colour.
std::unique_ptr<QChart> BreakdownChart(const Breakdown& breakdown, const StatsText& text,
                                       const ChartLook& look);
// The purchase and the market value of the coins bought each year, as two lines.
std::unique_ptr<QChart> PurchaseYearChart(const CollectionFigures& figures, const StatsText& text,
                                          const ChartLook& look);

// The size charts are written to files in.
inline constexpr QSize kSavedChartSize(800, 500);

// Draws `chart` (one no view shows) laid out at `size` into `target` of `painter`.
void PaintChart(QChart& chart, QSizeF size, QPainter& painter, const QRectF& target);

// Writes `chart` to `path`: SVG when the name ends in .svg (in any letter case), otherwise
// an image of the kind its extension names (PNG when it names none), at twice kSavedChartSize
// for sharpness. False when the file could not be written.
bool SaveChart(QChart& chart, const QString& path);

}  // namespace stats
