/*
 * Shows statistics for the records in view of the workspace's table, summed once in the
 * constructor into figures_, in a dialog of totals, notes, a measure choice and five tab pages
 * that each pair a chart view with a table. The year-of-purchase page is filled once. The four
 * breakdown pages are rebuilt by ShowBreakdowns whenever the measure changes. Copy, Save Chart and
 * Print do not reuse what is on screen: they rebuild tables and charts from figures_ through
 * AllTables and ChartOf, each chart in its own look. The first non-spontaneous show applies the
 * window look and then fits the tables to the lettering.
 */
#include "stats/TStatistics.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>

#include "store/FieldTable.h"
#include "ui/PlacedControls.h"
#include "ui/SettingLook.h"
#include "ui/WindowScaling.h"

namespace stats {

using namespace Qt::Literals::StringLiterals;

namespace {

// Every fixed rectangle below is laid out in this size: a 12-pixel margin each side of the
// 596-pixel-wide title, notes and tabs makes 620.
constexpr QSize kStatisticsSize(620, 450);
// Pages 0 to 3 are the breakdowns and are cast straight to BreakdownKind; this last page is the
// only one that does not depend on the measure.
constexpr int kPurchaseYearPage = 4;
// The field behind each breakdown page.
constexpr std::array<int, 4> kBreakdownFields = {1, 0, 4, 9};  // Country, -, Condition, Topic

// Places in store::kColorKeys.
constexpr int kMainBackground = 0;
constexpr int kMajorTitle = 1;
constexpr int kMinorTitle = 2;

// Colours are copied only when the window look has a colour list; otherwise ChartLook keeps its
// own defaults.
ChartLook LookOfWindow(const ui::WindowLook& look) {
  ChartLook chart;
  if (look.colors) {
    chart.background = ui::ColorFromSetting((*look.colors)[kMainBackground]);
    chart.title = ui::ColorFromSetting((*look.colors)[kMajorTitle]);
    chart.text = ui::ColorFromSetting((*look.colors)[kMinorTitle]);
  }
  chart.typeface = look.label.name;
  chart.bold = look.label.bold;
  chart.italic = look.label.italic;
  // The lettering follows the window's scaling; at a scale factor of 2 the chart text is 14
  // points.
  chart.point_size = 7 * look.scale_factor;
  // The page's tab and the measure name the chart.
  chart.show_title = false;
  return chart;
}

}  // namespace

TStatistics::TStatistics(store::Workspace& workspace, store::Dialogs& dialogs,
                         const ui::WindowLook& look, QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      look_(look),
      text_(store::NumberDisplay(workspace.settings().misc.numeric_format,
                                 workspace.settings().misc.currency_format, workspace.intl())),
      chart_look_(LookOfWindow(look)) {
  setObjectName(u"TStatistics"_s);
  const QString scope = workspace_.search_on() ? u"Search Result"_s : u"Whole Collection"_s;
  setWindowTitle(u"Statistics - "_s + scope);
  resize(kStatisticsSize);
  {
    // The wait cursor lives only in this block, so it ends once the figures are summed. With no
    // table open, figures_ keeps its default value and every page shows that.
    store::WaitCursor wait(dialogs_);
    if (dbase::Table* table = workspace_.MyTable()) figures_ = CollectionStats::Collect(*table);
  }

  TitleLabel =
      ui::PlacedLabel(scope + u": "_s + QFileInfo(workspace_.current_database_path()).fileName(),
                      u"TitleLabel"_s, QRect(12, 8, 596, 20), this);
  ui::MarkHeading(*TitleLabel);

  // The totals in three columns of label and value.
  const TextTable totals = text_.Totals(figures_);
  static constexpr int kColumnLeft[3] = {12, 212, 412};
  // Needs Totals to give at least seven rows of label and value. Indices 0–2 fill column 0 and 3–5
  // fill column 1, each on rows 0–2 through i % 3; index 6 sits alone in column 2. For example, i
  // = 4 gives column 1, row 1, left 212, top 50.
  for (int i = 0; i < static_cast<int>(TotalValues.size()); ++i) {
    const int column = i < 3 ? 0 : i < 6 ? 1 : 2;
    const int row = i < 6 ? i % 3 : 0;
    const int left = kColumnLeft[column], top = 32 + row * 18;
    const QStringList& cells = totals.rows[i];
    ui::PlacedLabel(cells[0] + u":"_s, u"TotalLabel%1"_s.arg(i + 1), QRect(left, top, 110, 18),
                    this);
    TotalValues[static_cast<size_t>(i)] = ui::PlacedLabel(cells[1], u"TotalValue%1"_s.arg(i + 1),
                                                          QRect(left + 110, top, 86, 18), this);
    TotalValues[static_cast<size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotalValues[static_cast<size_t>(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  // "Market minus Purchase" has the longest label, too long for half its column in a bold
  // label font: it takes the whole width, with its value on the line below.
  findChild<QLabel*>(u"TotalLabel7"_s)->setGeometry(412, 32, 196, 18);
  TotalValues[6]->setGeometry(412, 50, 196, 18);
  QString notes = u"Wanted coins count only under Wanted."_s;
  // The note about blanks is added only when Notes has something to say.
  if (const QString blanks = text_.Notes(figures_); !blanks.isEmpty()) notes += u"  "_s + blanks;
  NotesLabel = ui::PlacedLabel(notes, u"NotesLabel"_s, QRect(12, 88, 596, 30), this);
  NotesLabel->setWordWrap(true);
  NotesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* measure_label =
      ui::PlacedLabel(u"&Measure:"_s, u"MeasureLabel"_s, QRect(12, 414, 60, 22), this);
  MeasureCombo = new QComboBox(this);
  MeasureCombo->setObjectName(u"MeasureCombo"_s);
  MeasureCombo->setGeometry(72, 414, 124, 22);
  // The items must follow the Measure enumerators in order, because measure() casts the combo's
  // index straight to Measure.
  for (const Measure m : {Measure::kCoins, Measure::kPurchase, Measure::kMarket}) {
    MeasureCombo->addItem(MeasureName(m));
  }
  measure_label->setBuddy(MeasureCombo);

  StatsTabs = new QTabWidget(this);
  StatsTabs->setObjectName(u"StatsTabs"_s);
  StatsTabs->setGeometry(12, 122, 596, 282);
  const store::DatabaseSettings& settings = workspace_.settings().database;
  // These titles use the same fields, 1, 4 and 9, as kBreakdownFields, so a tab's title and its
  // breakdown's title agree.
  const QString tab_titles[kPages] = {settings.FieldTitle(1), u"Decade"_s, settings.FieldTitle(4),
                                      settings.FieldTitle(9), u"Year of Purchase"_s};
  static constexpr const char16_t* kPageNames[kPages] = {u"Country", u"Decade", u"Condition",
                                                         u"Topic", u"PurchaseYear"};
  for (int page = 0; page < kPages; ++page) {
    // Made without a parent; addTab gives it to the notebook, which then owns it with its chart
    // and table.
    auto* tab = new QWidget;
    const QString name = QString::fromUtf16(kPageNames[page]);
    auto* chart = new QChartView(tab);
    chart->setObjectName(name + u"Chart"_s);
    chart->setGeometry(2, 2, 334, 248);
    chart->setRenderHint(QPainter::Antialiasing);
    chart->setFocusPolicy(Qt::NoFocus);
    Charts[static_cast<size_t>(page)] = chart;
    auto* table = new QTableWidget(tab);
    table->setObjectName(name + u"Table"_s);
    table->setGeometry(340, 2, 248, 248);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    Tables[static_cast<size_t>(page)] = table;
    StatsTabs->addTab(tab, tab_titles[page]);
  }
  // Filled only here: ShowBreakdowns never touches this page, so changing the measure leaves it as
  // it is.
  SetChart(kPurchaseYearPage, PurchaseYearChart(figures_, text_, chart_look_));
  ShowTable(kPurchaseYearPage, text_.PurchaseYears(figures_));
  ShowBreakdowns();

  CopyButton = ui::PlacedButton(u"&Copy"_s, u"CopyButton"_s, QRect(208, 412, 76, 28), this);
  SaveChartButton =
      ui::PlacedButton(u"&Save Chart"_s, u"SaveChartButton"_s, QRect(289, 412, 76, 28), this);
  PrintButton = ui::PlacedButton(u"&Print"_s, u"PrintButton"_s, QRect(370, 412, 76, 28), this);
  HelpButton = ui::PlacedButton(u"&Help"_s, u"HelpButton"_s, QRect(451, 412, 76, 28), this);
  CloseButton = ui::PlacedButton(u"C&lose"_s, u"CloseButton"_s, QRect(532, 412, 76, 28), this);
  // Each change of measure rebuilds the charts and tables of all four breakdown pages, not only
  // the page in front.
  connect(MeasureCombo, &QComboBox::currentIndexChanged, this, &TStatistics::ShowBreakdowns);
  // The value by year of purchase is money in both its lines, whatever the measure.
  connect(StatsTabs, &QTabWidget::currentChanged, this,
          [this](int page) { MeasureCombo->setEnabled(page != kPurchaseYearPage); });
  connect(CopyButton, &QPushButton::clicked, this, &TStatistics::CopyButtonClick);
  connect(SaveChartButton, &QPushButton::clicked, this, &TStatistics::SaveChartButtonClick);
  connect(PrintButton, &QPushButton::clicked, this, &TStatistics::PrintButtonClick);
  connect(HelpButton, &QPushButton::clicked, this, [this] { workspace_.ShowHelp(HelpKeyword()); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  // The pages turn from anywhere in the window, not only from inside the notebook.
  const auto turn = [this](int step) {
    // Adding kPages keeps the sum from going negative before the modulo, so the pages wrap. From
    // page 0 a step of −1 gives (0 − 1 + 5) % 5 = 4.
    StatsTabs->setCurrentIndex((StatsTabs->currentIndex() + step + kPages) % kPages);
  };
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [turn] { turn(1); });
  }
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                   QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [turn] { turn(-1); });
  }
  // Tab moves from the notebook to the measure and then to the first button.
  setTabOrder(StatsTabs, MeasureCombo);
  setTabOrder(MeasureCombo, CopyButton);
}

Measure TStatistics::measure() const { return static_cast<Measure>(MeasureCombo->currentIndex()); }

void TStatistics::showEvent(QShowEvent* event) {
  // Runs once, on the first show the program itself asks for; shows that come from the window
  // system, such as a restore from minimised, do not repeat the setup.
  if (!event->spontaneous() && !presented_) {
    presented_ = true;
    ui::ShowWindow(*this, look_, dialogs_);
    // The columns fit their text in the lettering the window now has.
    for (QTableWidget* table : Tables) {
      table->resizeColumnsToContents();
      table->resizeRowsToContents();
    }
    MeasureCombo->setFocus();
  }
  QDialog::showEvent(event);
}

void TStatistics::keyPressEvent(QKeyEvent* event) {
  // No button is the default one, so Enter in the measure or a table does nothing; on a
  // button, Enter presses it, as in every other window.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only a bare Enter is taken over; with any modifier the key goes to QDialog as usual.
  if (enter && event->modifiers() == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

Breakdown TStatistics::BreakdownOf(int page) const {
  // Field 0 marks the Decade breakdown, which has no database field, so it gets an empty title.
  const int field = kBreakdownFields[static_cast<size_t>(page)];
  return MakeBreakdown(figures_, static_cast<BreakdownKind>(page), measure(),
                       field == 0 ? QString() : workspace_.settings().database.FieldTitle(field));
}

// Always makes a new chart for the caller to own; the charts in the views are left alone.
std::unique_ptr<QChart> TStatistics::ChartOf(int page, const ChartLook& look) const {
  if (page == kPurchaseYearPage) return PurchaseYearChart(figures_, text_, look);
  return BreakdownChart(BreakdownOf(page), text_, look);
}

void TStatistics::ShowBreakdowns() {
  for (int page = 0; page < kPurchaseYearPage; ++page) {
    const Breakdown breakdown = BreakdownOf(page);
    SetChart(page, BreakdownChart(breakdown, text_, chart_look_));
    ShowTable(page, text_.Table(breakdown));
  }
}

void TStatistics::SetChart(int page, std::unique_ptr<QChart> chart) {
  QChartView* view = Charts[static_cast<size_t>(page)];
  // The view lets go of its old chart without deleting it.
  std::unique_ptr<QChart> old(view->chart());
  view->setChart(chart.release());
  view->setBackgroundBrush(chart_look_.background);
}

void TStatistics::ShowTable(int page, const TextTable& table) {
  QTableWidget* grid = Tables[static_cast<size_t>(page)];
  // clear() removes the items and headers but keeps the row and column counts, so the counts are
  // set again from the new table.
  grid->clear();
  grid->setColumnCount(static_cast<int>(table.headers.size()));
  grid->setRowCount(static_cast<int>(table.rows.size()));
  grid->setHorizontalHeaderLabels(table.headers);
  for (int r = 0; r < table.rows.size(); ++r) {
    for (int c = 0; c < table.rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(table.rows[r][c]);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // Column 0 holds the category name and stays left-aligned; every other column holds numbers
      // and is aligned right.
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
  }
  grid->resizeColumnsToContents();
  grid->resizeRowsToContents();
}

std::vector<TextTable> TStatistics::AllTables() const {
  // The totals come first, so a page's table is at index page + 1; PrintButtonClick relies on that
  // offset.
  std::vector<TextTable> tables = {text_.Totals(figures_)};
  for (int page = 0; page < kPurchaseYearPage; ++page)
    tables.push_back(text_.Table(BreakdownOf(page)));
  tables.push_back(text_.PurchaseYears(figures_));
  return tables;
}

void TStatistics::CopyButtonClick() {
  QApplication::clipboard()->setText(TablesAsText(AllTables()));
}

void TStatistics::SaveChartButtonClick() {
  const std::optional<QString> path = dialogs_.SaveFileName(
      u"Save Chart"_s, QDir::homePath(), u"Chart Images (*.png *.svg)"_s, u"png"_s, true);
  if (!path) return;
  // A picture stands alone: it carries its title, in lettering made for its own size.
  ChartLook picture = chart_look_;
  picture.show_title = true;
  picture.point_size = 8;
  // Rebuilt for the page in front with its title shown and at 8 points, so the saved picture does
  // not depend on the window's scaling.
  const std::unique_ptr<QChart> chart = ChartOf(StatsTabs->currentIndex(), picture);
  store::WaitCursor wait(dialogs_);
  if (!SaveChart(*chart, *path)) {
    // The wait cursor is ended before the error box so that the user sees the normal cursor while
    // reading it.
    wait.End();
    dialogs_.ShowMessage(u"Error"_s, u"Unable to save the chart to %1."_s.arg(*path),
                         store::MessageIcon::kError);
  }
}

void TStatistics::PrintButtonClick() {
  StatsPrintout printout;
  printout.heading = windowTitle();
  printout.totals = text_.Totals(figures_);
  printout.notes = text_.Notes(figures_);
  // Paper is white whatever the window's colours.
  // The page's heading names each chart; its lettering is drawn at the chart's size and
  // then scaled down to the width of the page.
  ChartLook paper;
  paper.typeface = u"Arial"_s;
  paper.point_size = 11;
  paper.show_title = false;
  const std::vector<TextTable> tables = AllTables();
  for (int page = 0; page < kPages; ++page) {
    // Pairs each page's chart with its table: index page + 1 skips the totals that AllTables puts
    // first.
    printout.charts.push_back({ChartOf(page, paper), tables[static_cast<size_t>(page) + 1]});
  }
  PrintStatistics(dialogs_, printout);
}

}  // namespace stats
