// The "Statistics" window: what the records in view (the whole collection, or the search
// result while a search is on) hold and are worth. The totals on top; below, a page each for
// the breakdowns by country, decade, condition and topic (a chart with its table beside it,
// measured in coins, purchase value or market value) and for the value by year of purchase.
// Copy puts every table on the clipboard as text, Save Chart writes the chart in front to a
// PNG or SVG file, Print prints the charts and tables.
#pragma once

#include <QDialog>
#include <array>

#include "stats/CollectionStats.h"
#include "stats/StatsCharts.h"
#include "stats/StatsPrintout.h"
#include "stats/StatsTables.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"
#include "ui/WindowLook.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace stats {

class TStatistics : public QDialog {
  Q_OBJECT

 public:
  // Sums the records in view of the workspace's table (under the wait cursor) as it is made.
  // Throws dbase::DatabaseError when the table cannot be read.
  TStatistics(store::Workspace& workspace, store::Dialogs& dialogs, const ui::WindowLook& look,
              QWidget* parent = nullptr);

  static QString HelpKeyword() { return QStringLiteral("Statistics Window"); }

  const CollectionFigures& figures() const { return figures_; }
  Measure measure() const;

  void CopyButtonClick();
  void SaveChartButtonClick();
  void PrintButtonClick();

  // ---- Controls, named as their objectName.
  QLabel* TitleLabel;
  std::array<QLabel*, 7> TotalValues;  // in the order of StatsText::Totals
  QLabel* NotesLabel;
  QComboBox* MeasureCombo;
  QTabWidget* StatsTabs;
  // The four breakdowns in BreakdownKind order, then the value by year of purchase.
  static constexpr int kPages = 5;
  std::array<QChartView*, kPages> Charts;
  std::array<QTableWidget*, kPages> Tables;
  QPushButton* CopyButton;
  QPushButton* SaveChartButton;
  QPushButton* PrintButton;
  QPushButton* HelpButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The breakdowns in the chosen measure into the charts and tables.
  void ShowBreakdowns();
  void ShowTable(int page, const TextTable& table);
  void SetChart(int page, std::unique_ptr<QChart> chart);
  Breakdown BreakdownOf(int page) const;
  // The chart of `page` made anew in `look`.
  std::unique_ptr<QChart> ChartOf(int page, const ChartLook& look) const;
  std::vector<TextTable> AllTables() const;

  store::Workspace& workspace_;
  store::Dialogs& dialogs_;
  const ui::WindowLook look_;
  const StatsText text_;
  ChartLook chart_look_;  // the window's colours and lettering

  // Summed once, when the window is made.
  CollectionFigures figures_;
  bool presented_ = false;
};

}  // namespace stats
