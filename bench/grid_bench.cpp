// The main window measured on a large collection: how soon the grid shows its first page, how
// soon it shows the last one, and what the grid keeps per record.
//
//   grid_bench [--quick] [--sizes N,M,...] [--reps N] [--data DIR] [--keep]
//
// For each collection size a MASTER.DBF is made once in the data folder (DIR/nN; without
// --data a temporary folder), filled in bulk with the synthetic coins of coin_data.h and sorted
// on Country, Year (the tag NewIndex). A folder that already holds such a table is used as it
// is, so runs after the first one with --data (or --keep) start at once.
//
// Each run is a fresh process (this program again, in worker mode) that does what the program
// does at start-up: the QApplication, the main window on the data folder (as --home would
// give it), Start, show; then the grid is watched until its viewport has painted:
//   start-up    from spawning the process to the end of the first paint of the grid with the
//               collection's first rows on it (and, for reference, from constructing the
//               QApplication);
//   Ctrl+End    the key sent to the grid as the user types it (the table's cursor follows
//               the row), until the page showing the last row has been painted;
//   bottom      QTableView::scrollToBottom() from the top, until that page has been painted;
//   memory      the bytes the grid's model holds (its containers' capacity) per record, and
//               the growth of the process's resident size from before the table opened to
//               after the first paint per record: as is, and beyond the growth for a small
//               collection (1,000 records) opened the same way, which leaves out what does
//               not grow with the records (the window's paint buffer, the glyphs drawn, the
//               engine's block cache, the rows read for the page); and the peak resident
//               size of the process up to the first paint.
// Then, in other fresh processes, a search: after the first paint the Search command shows the
// search window, two levels are typed into it (Country contains "AN" and Purchase Price
// between 10 and 500; or Topic contains "SHIP") and OK is pressed, as a user would:
//   count       from OK until the main window shows the count of records in view;
//   first page  from OK until the grid has painted its first page of the records found;
//   memory      the growth of the model's bytes and of the resident size from OK (the whole
//               collection in the grid) to that paint, per record in view;
// both times against sqlite3 (a fresh process) counting the same records of the same
// collection (coins.db beside MASTER.DBF, imported once from the generator's CSV), and against
// `cat` reading the .DBF. The count shown must be sqlite3's.
// The files are read once before the runs, so every run finds them in the page cache. Each
// size runs --reps times (default 3) and the best run counts, since other work on the machine
// only ever adds time.
//
// Every figure printed is measured in this run. The exit status is 1 when a run fails (the
// window reported an error, or the grid did not show what it should) or the search's count is
// not sqlite3's, not when a figure misses.

#include <unistd.h>

#include <QAction>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/CoinGrid.h"
#include "app/CollectionModel.h"
#include "app/TMain.h"
#include "bench_common.h"
#include "coin_data.h"
#include "dbase/DatabaseError.h"
#include "dbase/Table.h"
#include "find/TMySearch.h"
#include "find/TSearchOptions.h"
#include "quiet_dialogs.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/Dialogs.h"
#include "store/FieldTable.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;  // the helpers the benchmarks share

// The sort order the collection is viewed in: Country, then Year.
constexpr store::SortLevels kSortLevels = {1, 3, 0, 0};

constexpr double kStartTarget = 1.0;    // seconds
constexpr double kLastRowTarget = 0.2;  // seconds
constexpr double kBytesPerRecordTarget = 16;
// The small collection whose memory growth counts as the part that does not grow with the
// records.
constexpr uint64_t kBaseRecords = 1000;
// Longest wait for a paint before a run counts as failed.
constexpr int kPaintTimeoutMs = 120000;

// The search measured: two levels typed into the search window, OK pressed.
constexpr char kCountryNeedle[] = "AN";  // level 1: Country contains
constexpr int kPriceAbove = 10;          // level 1: and Purchase Price " > X < "
constexpr int kPriceBelow = 500;
constexpr char kTopicNeedle[] = "SHIP";  // level 2: or Topic contains
// Targets against the same question put to sqlite3, and against reading the .DBF with cat.
constexpr double kSearchToSqlite = 0.5;
constexpr double kSearchToRead = 3.0;
constexpr double kSearchBytesPerRecord = 8;

// The search as sqlite3 asks it of the same collection.
std::string SearchSql() {
  return std::string("SELECT count(*) FROM coins WHERE (instr(upper(country),'") + kCountryNeedle +
         "')>0 AND purchasepr>" + std::to_string(kPriceAbove) + " AND purchasepr<" +
         std::to_string(kPriceBelow) + ") OR (instr(upper(topic),'" + kTopicNeedle + "')>0);\n";
}

// Resident size of this process, from /proc/self/statm.
uint64_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void Usage(FILE* to) {
  PrintUsage(to, "grid_bench", "[--data DIR] [--keep]",
             "  --sizes      collection sizes, e.g. 100k,1m\n"
             "  --reps       runs of each size, the best counting (default 3)\n"
             "  --data DIR   keep the collections in DIR and use them again next time\n"
             "  --keep       keep the temporary data folder\n");
}

// ---- The collection on disk

std::string DbfIn(const std::string& dir) { return dir + "/MASTER.DBF"; }

// True when `dir` already holds the collection of `count` records sorted on kSortLevels.
bool CollectionReady(const std::string& dir, uint64_t count) {
  const std::string dbf = DbfIn(dir);
  if (!fs::exists(dbf)) return false;
  try {
    const auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kReadOnly);
    if (table->RecordCount() != count) return false;
    const QString wanted = QString::fromLatin1(store::kSortTagName.data(),
                                               static_cast<qsizetype>(store::kSortTagName.size()));
    for (int t = 0; t < table->tag_count(); ++t) {
      const dbase::TagInfo& tag = table->tag(t);
      if (QString::fromStdString(tag.name).compare(wanted, Qt::CaseInsensitive) == 0) {
        return dbase::Expression::Same(tag.expression, store::SortExpression(kSortLevels));
      }
    }
    return false;
  } catch (const dbase::DatabaseError&) {
    return false;
  }
}

// Makes MASTER.DBF in `dir` with the first `count` synthetic coins and the tag NewIndex; returns
// the seconds it took.
double MakeCollection(const std::string& dir, uint64_t count) {
  const auto start = Clock::now();
  fs::create_directories(dir);
  const std::string dbf = DbfIn(dir);
  QuietDialogs dialogs;
  if (!store::MakeNewDB(dialogs, QString::fromStdString(dbf))) {
    throw std::runtime_error("cannot make " + dbf);
  }
  {
    const auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kExclusive);
    bench::CoinGenerator coins(bench::kDefaultSeed);
    bench::CoinRecord record;
    table->BeginBulk();
    for (uint64_t i = 0; i < count; ++i) {
      coins.Next(&record);
      table->Insert();
      for (int f = 0; f < bench::kCoinFieldCount; ++f) {
        table->SetText(f, record[static_cast<size_t>(f)]);
      }
      table->Post();
    }
    table->EndBulk();
  }
  store::ApplySortOrder(QString::fromStdString(dbf), store::SortExpression(kSortLevels));
  return Seconds(Clock::now() - start);
}

// Reads every file of the folder once, so the runs find them in the page cache.
void WarmPageCache(const std::string& dir) {
  std::vector<char> buffer(1 << 20);
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
}

// ---- Worker: one start of the main window

// The program's QApplication, watching when a widget has finished a paint.
class WatchingApplication : public app::Application {
 public:
  using app::Application::Application;

  // Runs the event loop until `widget` has finished painting with `done` true afterwards;
  // the time the paint ended, or nothing after kPaintTimeoutMs.
  std::optional<Clock::time_point> WaitForPaint(QWidget* widget, std::function<bool()> done) {
    watched_ = widget;
    done_ = std::move(done);
    painted_.reset();
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(kPaintTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    loop_ = nullptr;
    watched_ = nullptr;
    return painted_;
  }

  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint =
        watched_ != nullptr && receiver == watched_ && event->type() == QEvent::Paint;
    const bool result = app::Application::notify(receiver, event);
    if (paint && !painted_ && done_()) {
      painted_ = Clock::now();
      if (loop_ != nullptr) loop_->quit();
    }
    return result;
  }

 private:
  QWidget* watched_ = nullptr;
  std::function<bool()> done_;
  std::optional<Clock::time_point> painted_;
  QEventLoop* loop_ = nullptr;
};

// Whether `row` stands wholly inside the grid's viewport.
bool RowShown(const app::CoinGrid& grid, int row) {
  const int top = grid.rowViewportPosition(row);
  return top >= 0 && top + grid.rowHeight(row) <= grid.viewport()->height();
}

int Fail(const std::string& why) {
  std::printf("error %s\n", why.c_str());
  return 1;
}

// The row of the search grid (its field number) for the field stored as `name`.
int FieldRowOf(std::string_view name) {
  for (const store::FieldInfo& field : store::kFieldTable) {
    if (name == field.name) return field.number;
  }
  throw std::runtime_error("no field " + std::string(name));
}

// Types `text` into the criteria cell of `row`, through the editor the cell opens.
void TypeCriteria(QTableWidget& grid, int row, const QString& text) {
  grid.setCurrentCell(row - 1, find::TMySearch::kCriteriaColumn);
  auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
  if (editor == nullptr) throw std::runtime_error("row " + std::to_string(row) + " has no editor");
  editor->setText(text);
  // A mask's blanks do not count: its editor leaves them out of its text.
  if (QString(editor->text()).remove(u' ') != QString(text).remove(u' ')) {
    throw std::runtime_error("row " + std::to_string(row) + " took \"" +
                             editor->text().toStdString() + "\", not \"" + text.toStdString() +
                             "\"");
  }
}

// Fills the two levels into the search window, as the user would: the operator of Purchase
// Price chosen in its options, the values typed, Find More between the levels.
void EnterSearch(find::TMySearch& search) {
  auto* grid = search.findChild<QTableWidget*>(QStringLiteral("SearchGrid"));
  auto* more = search.findChild<QPushButton*>(QStringLiteral("MoreButton"));
  if (grid == nullptr || more == nullptr)
    throw std::runtime_error("the search window is incomplete");
  const int price = FieldRowOf("PurchasePr");
  QTimer::singleShot(0, &search, [] {
    auto* options = qobject_cast<find::TSearchOptions*>(QApplication::activeModalWidget());
    if (options == nullptr) return;
    options->ListBox1->setCurrentRow(static_cast<int>(find::Operator::kBetween) - 1);
    options->OkButton->click();
  });
  search.OpenOptions(price);
  if (search.row_operator(price) != find::Operator::kBetween) {
    throw std::runtime_error("Purchase Price did not take the operator \" > X < \"");
  }
  // The between mask: nine places for the lower bound, eight for the upper.
  TypeCriteria(*grid, price,
               QStringLiteral("> %1 AND < %2")
                   .arg(QString::number(kPriceAbove), -9)
                   .arg(QString::number(kPriceBelow), -8));
  TypeCriteria(*grid, FieldRowOf("Country"), QString::fromLatin1(kCountryNeedle));
  more->click();
  TypeCriteria(*grid, FieldRowOf("Topic"), QString::fromLatin1(kTopicNeedle));
}

// After the first paint of the whole collection: the Search command, the two levels entered
// in its window and OK pressed there, then the count shown and the first page painted.
int SearchWorker(WatchingApplication& application, app::TMain& window, app::CoinGrid& grid,
                 const QuietDialogs& dialogs) {
  auto* search = window.findChild<find::TMySearch*>(QStringLiteral("TMySearch"));
  auto* command = window.findChild<QAction*>(QStringLiteral("MenuSearch"));
  auto* count_label = window.findChild<QLabel*>(QStringLiteral("CountLabel"));
  if (search == nullptr || command == nullptr || count_label == nullptr) {
    return Fail("the main window has no search window, Search command or count");
  }
  app::CollectionModel* model = grid.collection();
  std::optional<Clock::time_point> ok_pressed;
  uint64_t rss_at_ok = 0, model_at_ok = 0;
  std::string fault;
  // Runs inside the search window's own event loop, once the Search command has shown it.
  QTimer::singleShot(0, search, [&] {
    if (QApplication::activeModalWidget() != search) {
      fault = "the Search command did not show the search window";
      return;
    }
    try {
      EnterSearch(*search);
    } catch (const std::exception& e) {
      fault = e.what();
      search->reject();
      return;
    }
    rss_at_ok = ResidentBytes();
    model_at_ok = model->HeldBytes();
    ok_pressed = Clock::now();
    search->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
  });
  command->trigger();
  // The command has set the count as its last step.
  const auto count_shown = Clock::now();
  if (!fault.empty()) return Fail(fault);
  if (!ok_pressed) return Fail("the search window did not take the search");
  if (!dialogs.shown.empty()) return Fail(dialogs.shown.front().toStdString());
  if (!window.search_on()) return Fail("the search is not on after OK");
  const int count = model->rows();
  if (count_label->text() != QString::number(count)) {
    return Fail("the count shows " + count_label->text().toStdString() + " with " +
                std::to_string(count) + " rows in view");
  }
  const auto painted = application.WaitForPaint(grid.viewport(), [&] { return RowShown(grid, 0); });
  if (!painted) return Fail("the first page of the search was not painted");
  const uint64_t rss_after = ResidentBytes();

  std::printf("search_count %d\n", count);
  std::printf("ok_to_count %.6f\n", Seconds(count_shown - *ok_pressed));
  std::printf("ok_to_paint %.6f\n", Seconds(*painted - *ok_pressed));
  const auto print = [](const char* key, uint64_t value) {
    std::printf("%s %llu\n", key, static_cast<unsigned long long>(value));
  };
  print("search_rss_before", rss_at_ok);
  print("search_rss_after", rss_after);
  print("search_model_before", model_at_ok);
  print("search_model_after", model->HeldBytes());
  std::fflush(stdout);
  return 0;
}

// Starts the main window on the collection in `dir` and measures its first paint; then either
// moves through the whole collection (Ctrl+End, scrollToBottom) or, with `search`, searches it.
int Worker(const std::string& dir, uint64_t expected, int64_t spawned_ns, bool search) {
  const Clock::time_point spawned{Clock::duration(spawned_ns)};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "grid_bench";
  char* argv[] = {name, nullptr};

  const auto app_start = Clock::now();
  WatchingApplication application(argc, argv);
  QuietDialogs dialogs;
  app::TMain window(QString::fromStdString(dir), false, dialogs);
  window.set_show_tips(false);
  // What the database settings give the window once they are read.
  window.set_sort_levels(kSortLevels);
  auto* grid = window.findChild<app::CoinGrid*>(QStringLiteral("ViewerGrid"));
  if (grid == nullptr) return Fail("the main window has no ViewerGrid");
  app::CollectionModel* model = grid->collection();

  const uint64_t rss_before = ResidentBytes();
  const auto open_start = Clock::now();
  if (!window.Start()) return Fail("the window did not start");
  const auto started = Clock::now();
  window.show();
  const auto first = application.WaitForPaint(grid->viewport(), [&] {
    return static_cast<uint64_t>(model->rows()) == expected &&
           (expected == 0 || RowShown(*grid, 0));
  });
  const uint64_t rss_after = ResidentBytes();
  const uint64_t rss_peak = PeakResidentBytes();
  if (!dialogs.shown.empty()) return Fail(dialogs.shown.front().toStdString());
  if (!first) {
    return Fail("the first page was not painted (" + std::to_string(model->rows()) + " rows)");
  }
  if (window.MyTable() == nullptr || window.MyTable()->index_name().empty()) {
    return Fail("the table is not open in its sort order");
  }

  std::printf("rows %d\n", model->rows());
  std::printf("spawn_to_paint %.6f\n", Seconds(*first - spawned));
  std::printf("app_to_paint %.6f\n", Seconds(*first - app_start));
  std::printf("window %.6f\n", Seconds(open_start - app_start));
  std::printf("start %.6f\n", Seconds(started - open_start));
  std::printf("show_to_paint %.6f\n", Seconds(*first - started));
  const auto print = [](const char* key, uint64_t value) {
    std::printf("%s %llu\n", key, static_cast<unsigned long long>(value));
  };
  print("rss_before", rss_before);
  print("rss_after", rss_after);
  print("rss_peak", rss_peak);
  print("model_bytes", model->HeldBytes());
  if (search) return SearchWorker(application, window, *grid, dialogs);

  if (expected > 0) {
    const int last = model->rows() - 1;
    // Ctrl+End as typed: the grid moves its current row, and the table's cursor follows.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    const auto end_start = Clock::now();
    QApplication::sendEvent(grid, &press);
    QApplication::sendEvent(grid, &release);
    const auto end_painted =
        application.WaitForPaint(grid->viewport(), [&] { return RowShown(*grid, last); });
    if (!end_painted) return Fail("Ctrl+End did not paint the last row");
    if (window.MyTable()->recno() != model->RecnoAt(last)) {
      return Fail("after Ctrl+End the table's cursor is not on the last row's record");
    }
    std::printf("ctrl_end %.6f\n", Seconds(*end_painted - end_start));

    // Back to the top (not timed), then the view alone to the bottom.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(grid, &home);
    if (!application.WaitForPaint(grid->viewport(), [&] { return RowShown(*grid, 0); })) {
      return Fail("Ctrl+Home did not paint the first row");
    }
    const auto bottom_start = Clock::now();
    grid->scrollToBottom();
    const auto bottom_painted =
        application.WaitForPaint(grid->viewport(), [&] { return RowShown(*grid, last); });
    if (!bottom_painted) return Fail("scrollToBottom() did not paint the last row");
    std::printf("bottom %.6f\n", Seconds(*bottom_painted - bottom_start));
  }
  if (!dialogs.shown.empty()) return Fail(dialogs.shown.front().toStdString());
  std::fflush(stdout);
  return 0;
}

// ---- Running the workers

struct WorkerRun {
  bool ok = false;
  std::map<std::string, std::string> values;
  std::string failure;

  std::optional<double> Number(const std::string& key) const {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return std::strtod(it->second.c_str(), nullptr);
  }
};

// `mode`: "scroll" or "search" (see Worker).
WorkerRun RunWorker(const std::string& self, const std::string& scratch, const std::string& dir,
                    uint64_t count, const std::string& mode) {
  const std::string out_path = scratch + "/worker.out";
  const std::string err_path = scratch + "/worker.err";
  WorkerRun run;
  const auto spawned = Clock::now();
  const std::vector<std::string> args = {
      self,
      "--worker",
      dir,
      std::to_string(count),
      std::to_string(
          std::chrono::duration_cast<Clock::duration>(spawned.time_since_epoch()).count()),
      mode};
  const bench::ChildExit child = bench::SpawnAndWait(args, "/dev/null", out_path, err_path);
  if (child.spawn_error != 0) {
    run.failure = self + ": " + std::strerror(child.spawn_error);
    return run;
  }
  run.values = bench::ReadValues(ReadWholeFile(out_path));
  run.ok = child.ok();
  if (!run.ok) {
    const auto error = run.values.find("error");
    if (error != run.values.end()) {
      run.failure = error->second;
    } else {
      std::string err = ReadWholeFile(err_path);
      while (!err.empty() && err.back() == '\n') err.pop_back();
      run.failure = child.Description();
      if (!err.empty()) run.failure += ": " + err;
    }
  }
  return run;
}

// The best of every run of one size.
struct Best {
  std::optional<double> spawn_to_paint, app_to_paint, window, start, show_to_paint, ctrl_end,
      bottom;
  std::optional<double> model_bytes, rss_growth, rss_peak;
  std::string failure;

  static void Min(std::optional<double>* best, std::optional<double> value) {
    if (value) *best = *best ? std::min(**best, *value) : *value;
  }
  void Add(const WorkerRun& run) {
    if (!run.ok) {
      failure = run.failure;
      return;
    }
    // The start-up figure decides which run's phases are shown.
    const auto spawn = run.Number("spawn_to_paint");
    if (spawn && (!spawn_to_paint || *spawn < *spawn_to_paint)) {
      window = run.Number("window");
      start = run.Number("start");
      show_to_paint = run.Number("show_to_paint");
    }
    Min(&spawn_to_paint, spawn);
    Min(&app_to_paint, run.Number("app_to_paint"));
    Min(&ctrl_end, run.Number("ctrl_end"));
    Min(&bottom, run.Number("bottom"));
    Min(&model_bytes, run.Number("model_bytes"));
    const auto before = run.Number("rss_before"), after = run.Number("rss_after");
    if (before && after) Min(&rss_growth, *after - *before);
    Min(&rss_peak, run.Number("rss_peak"));
  }
};

Best Measure(const std::string& self, const std::string& scratch, const std::string& dir,
             uint64_t count, int reps) {
  Best best;
  for (int r = 0; r < reps; ++r) {
    const WorkerRun run = RunWorker(self, scratch, dir, count, "scroll");
    best.Add(run);
    if (!run.ok) break;
  }
  return best;
}

// ---- The search, beside sqlite3 and cat

// The same collection for sqlite3: coins.db in `dir`, made from the generator's CSV unless it
// is there already. Returns its path.
std::string SqliteCollection(const Runner& runner, const std::string& dir, uint64_t count) {
  const std::string db = dir + "/coins.db";
  if (fs::exists(db)) {
    const ChildRun have = runner.Sqlite(db, "SELECT count(*) FROM coins;\n");
    if (have.ok && have.out == std::to_string(count) + "\n") return db;
    fs::remove(db);
  }
  const std::string csv = dir + "/coins.csv";
  WriteCoinCsv(csv, count);
  const ChildRun made = runner.Sqlite(db, CoinSqlSchema() + CoinSqlImport(csv));
  fs::remove(csv);
  if (!made.ok)
    throw std::runtime_error("sqlite3 did not import the collection: " + made.Failure());
  return db;
}

// The best of every search run of one size, and of sqlite3 and cat run between them.
struct SearchBest {
  std::optional<double> ok_to_count, ok_to_paint, sqlite, read;
  // Growth per record in view from OK (the whole collection in the grid) to the first page of
  // the search painted.
  std::optional<double> model_growth, rss_growth;
  std::string count = "?", sqlite_count = "?";
  std::string failure;
};

SearchBest MeasureSearch(const std::string& self, const Runner& runner, const std::string& scratch,
                         const std::string& dir, uint64_t count, int reps) {
  SearchBest best;
  const std::string db = SqliteCollection(runner, dir, count);
  const std::string sql = SearchSql();
  for (int r = 0; r < reps; ++r) {
    const WorkerRun run = RunWorker(self, scratch, dir, count, "search");
    if (!run.ok) {
      best.failure = run.failure;
      break;
    }
    Best::Min(&best.ok_to_count, run.Number("ok_to_count"));
    Best::Min(&best.ok_to_paint, run.Number("ok_to_paint"));
    best.count = run.values.at("search_count");
    const double in_view = *run.Number("search_count");
    const auto growth = [&](const char* before, const char* after) -> std::optional<double> {
      const auto b = run.Number(before), a = run.Number(after);
      if (!b || !a || in_view <= 0) return std::nullopt;
      return (*a - *b) / in_view;
    };
    Best::Min(&best.model_growth, growth("search_model_before", "search_model_after"));
    Best::Min(&best.rss_growth, growth("search_rss_before", "search_rss_after"));

    const ChildRun lite = runner.Sqlite(db, sql);
    if (!lite.ok) {
      best.failure = "sqlite3: " + lite.Failure();
      break;
    }
    Best::Min(&best.sqlite, lite.seconds);
    best.sqlite_count = lite.out.substr(0, lite.out.find('\n'));
    const ChildRun cat = runner.ReadFile(DbfIn(dir));
    if (cat.ok) Best::Min(&best.read, cat.seconds);
    Progress("search " + std::to_string(r + 1) + "/" + std::to_string(reps) + ": OK to count " +
             Format("%.3f", *run.Number("ok_to_count")) + " s, to paint " +
             Format("%.3f", *run.Number("ok_to_paint")) + " s; sqlite3 " +
             Format("%.3f", lite.seconds) + " s, cat " + Format("%.3f", cat.seconds) + " s");
  }
  return best;
}

// ---- Report

struct Line {
  std::string figure, measured, target, ratio, result;
};

bool any_miss = false;

Line Judged(const std::string& figure, std::optional<double> value, double target,
            const std::string& unit, const char* fmt) {
  if (!value) return {figure, "-", "< " + Format("%g", target) + unit, "-", "-"};
  const bool pass = *value < target;
  if (!pass) any_miss = true;
  return {figure, Format(fmt, *value) + unit, "< " + Format("%g", target) + unit,
          Format("%.2f", *value / target), pass ? "PASS" : "MISS"};
}

// Set beside the target without being judged by it: a figure with costs in it that do not
// grow with the records.
Line Compared(const std::string& figure, std::optional<double> value, double target,
              const std::string& unit, const char* fmt) {
  if (!value) return {figure, "-", "", "", ""};
  return {figure, Format(fmt, *value) + unit, "(" + Format("%g", target) + unit + ")",
          Format("%.2f", *value / target), "info"};
}

Line Shown(const std::string& figure, std::optional<double> value, const std::string& unit,
           const char* fmt) {
  return {figure, value ? Format(fmt, *value) + unit : "-", "", "", ""};
}

void PrintTable(const std::vector<Line>& lines) {
  std::vector<std::vector<std::string>> cells;
  for (const Line& l : lines) cells.push_back({l.figure, l.measured, l.target, l.ratio, l.result});
  bench::PrintTable({"figure", "measured", "target", "ratio", "result"}, cells, {0});
}

// A row of the search's table: a time of ours against another program's on the same data.
using SearchLine = std::vector<std::string>;

SearchLine AgainstRow(const std::string& figure, std::optional<double> ours,
                      const std::string& other_name, std::optional<double> other, double limit) {
  SearchLine row = {figure,     ours ? Format("%.3f s", *ours) : "-",
                    other_name, other ? Format("%.3f s", *other) : "-",
                    "-",        "<= " + Format("%g", limit) + "x",
                    "-"};
  if (ours && other && *other > 0) {
    const double ratio = *ours / *other;
    row[4] = Format("%.2fx", ratio);
    row[6] = ratio <= limit ? "PASS" : "MISS";
    if (ratio > limit) any_miss = true;
  }
  return row;
}

SearchLine BytesRow(const std::string& figure, std::optional<double> bytes) {
  SearchLine row = {figure, bytes ? Format("%.2f B", *bytes) : "-",
                    "",     "",
                    "",     "<= " + Format("%g", kSearchBytesPerRecord) + " B",
                    "-"};
  if (bytes) {
    row[6] = *bytes <= kSearchBytesPerRecord ? "PASS" : "MISS";
    if (*bytes > kSearchBytesPerRecord) any_miss = true;
  }
  return row;
}

// The rows of one size; false when the count shown is not sqlite3's.
bool AddSearchRows(const std::string& size, const SearchBest& best, std::vector<SearchLine>* rows) {
  if (!best.failure.empty()) {
    rows->push_back({size + ": run failed: " + best.failure, "", "", "", "", "", ""});
    return false;
  }
  rows->push_back({size, "", "", "", "", "", ""});
  rows->push_back(
      AgainstRow("  OK to count shown", best.ok_to_count, "sqlite3", best.sqlite, kSearchToSqlite));
  rows->push_back(AgainstRow("", best.ok_to_count, "cat .DBF", best.read, kSearchToRead));
  rows->push_back(AgainstRow("  OK to first page painted", best.ok_to_paint, "sqlite3", best.sqlite,
                             kSearchToSqlite));
  rows->push_back(AgainstRow("", best.ok_to_paint, "cat .DBF", best.read, kSearchToRead));
  rows->push_back(BytesRow("  model growth per record in view", best.model_growth));
  rows->push_back(BytesRow("  RSS growth per record in view", best.rss_growth));
  const bool agree = best.count == best.sqlite_count;
  const auto number = [](const std::string& digits) {
    const auto n = ParseSize(digits);
    return n ? WithCommas(*n) : digits;
  };
  rows->push_back({"  records in view", number(best.count), "sqlite3", number(best.sqlite_count),
                   "", "equal", agree ? "PASS" : "FAIL"});
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--worker") {
    if (args.size() != 5)
      return Fail("the worker takes a folder, a record count, a time and a mode");
    try {
      return Worker(args[1], std::stoull(args[2]), std::stoll(args[3]), args[4] == "search");
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }

  bench::Options options;
  std::string data;
  const auto data_option = [&data](const std::vector<std::string>& all, size_t* i) {
    if (all[*i] != "--data" || *i + 1 >= all.size()) return false;
    data = all[++*i];
    return true;
  };
  if (const auto stop = bench::ParseOptions("grid_bench", args, &options, Usage, data_option))
    return *stop;
  const auto& [sizes, reps, keep] = options;

  std::error_code ec;
  const auto found = bench::SelfExecutable("grid_bench");
  if (!found) return 1;
  const std::string self = *found;
  const auto folder = bench::MakeTempFolder("grid_bench", "quill-grid");
  if (!folder) return 1;
  const std::string scratch = *folder;
  // The workers are the program itself: their settings go to the scratch folder, never to the
  // user's own.
  ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
  const std::string root = data.empty() ? scratch : fs::absolute(data).string();
  std::fprintf(stderr, "grid_bench: data in %s\n", root.c_str());
  const std::string load_before = LoadAverage();

  const Runner runner(self, scratch);
  std::vector<Line> lines;
  std::vector<SearchLine> search_rows;
  std::vector<std::string> notes;
  int status = 0;
  try {
    // A small collection opened the same way: what the window costs whatever the records.
    const std::string base_dir = root + "/n" + std::to_string(kBaseRecords);
    if (!CollectionReady(base_dir, kBaseRecords)) MakeCollection(base_dir, kBaseRecords);
    WarmPageCache(base_dir);
    Progress(WithCommas(kBaseRecords) + " records (the fixed costs)");
    const Best base = Measure(self, scratch, base_dir, kBaseRecords, reps);
    if (!base.failure.empty()) {
      throw std::runtime_error(WithCommas(kBaseRecords) + " records: " + base.failure);
    }

    for (uint64_t n : sizes) {
      const std::string dir = root + "/n" + std::to_string(n);
      if (CollectionReady(dir, n)) {
        Progress(WithCommas(n) + " records: using the collection in " + dir);
      } else {
        Progress(WithCommas(n) + " records: making the collection");
        const double made = MakeCollection(dir, n);
        notes.push_back(
            WithCommas(n) + " records made and sorted in " + Format("%.1f", made) + " s (" +
            Format("%.1f", static_cast<double>(fs::file_size(DbfIn(dir))) / 1e6) + " MB .DBF)");
      }
      WarmPageCache(dir);
      Progress(WithCommas(n) + " records: " + std::to_string(reps) + " runs");
      const Best best = Measure(self, scratch, dir, n, reps);
      const std::string size = WithCommas(n) + " records";
      if (!best.failure.empty()) {
        lines.push_back({size + ": run failed: " + best.failure, "", "", "", ""});
        status = 1;
        continue;
      }
      const double records = static_cast<double>(n);
      lines.push_back({size, "", "", "", ""});
      lines.push_back(Judged("  start-up to first painted page", best.spawn_to_paint, kStartTarget,
                             " s", "%.3f"));
      lines.push_back(Shown("    from QApplication construction", best.app_to_paint, " s", "%.3f"));
      lines.push_back(Shown("    window made", best.window, " s", "%.3f"));
      lines.push_back(Shown("    Start() (opens the table)", best.start, " s", "%.3f"));
      lines.push_back(Shown("    show() to first paint", best.show_to_paint, " s", "%.3f"));
      lines.push_back(
          Judged("  Ctrl+End to last page painted", best.ctrl_end, kLastRowTarget, " s", "%.4f"));
      lines.push_back(Judged("  scrollToBottom() to last page painted", best.bottom, kLastRowTarget,
                             " s", "%.4f"));
      lines.push_back(
          Judged("  model containers per record",
                 best.model_bytes ? std::optional(*best.model_bytes / records) : std::nullopt,
                 kBytesPerRecordTarget, " B", "%.2f"));
      const auto per_record = [&](std::optional<double> bytes) {
        return bytes ? std::optional(*bytes / records) : std::nullopt;
      };
      lines.push_back(Compared("  RSS growth per record, as is", per_record(best.rss_growth),
                               kBytesPerRecordTarget, " B", "%.2f"));
      std::optional<double> marginal;
      if (best.rss_growth && base.rss_growth && n > kBaseRecords) {
        marginal = (*best.rss_growth - *base.rss_growth) / static_cast<double>(n - kBaseRecords);
      }
      lines.push_back(
          Judged("  RSS growth per record beyond " + WithCommas(kBaseRecords) + " records",
                 marginal, kBytesPerRecordTarget, " B", "%.2f"));
      lines.push_back(Shown("  peak RSS up to the first paint",
                            best.rss_peak ? std::optional(*best.rss_peak / 1e6) : std::nullopt,
                            " MB", "%.1f"));

      Progress(WithCommas(n) + " records: the search, " + std::to_string(reps) + " runs");
      if (!AddSearchRows(size, MeasureSearch(self, runner, scratch, dir, n, reps), &search_rows)) {
        status = 1;
      }
      if (!keep && data.empty()) fs::remove_all(dir, ec);
    }
    if (base.rss_growth && base.spawn_to_paint) {
      notes.push_back(WithCommas(kBaseRecords) + " records: start-up " +
                      Format("%.3f", *base.spawn_to_paint) + " s, RSS growth " +
                      Format("%.1f", *base.rss_growth / 1e6) + " MB");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grid_bench: %s\n", e.what());
    status = 1;
  }

  std::printf(
      "\nQuillbury Coins 97 main window on a large collection (sort order Country, Year)\n");
  std::printf("%s, %ld cores; load average %s before, %s after\n", CpuModel().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), load_before.c_str(), LoadAverage().c_str());
  std::printf("each figure: best of %d runs, each a fresh process, files in the page cache\n\n",
              reps);
  PrintTable(lines);
  std::printf(
      "\nthe search: level 1 Country contains \"%s\" and Purchase Price > %d < %d, level 2 Topic\n"
      "contains \"%s\"; entered in the search window, timed from OK; sqlite3 (a fresh process):\n"
      "%s\n",
      kCountryNeedle, kPriceAbove, kPriceBelow, kTopicNeedle, SearchSql().c_str());
  bench::PrintTable({"figure", "ours", "against", "its time", "ratio", "target", "result"},
                    search_rows, {0, 2, 5, 6});
  if (!notes.empty()) std::printf("\n");
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  if (any_miss) std::printf("\nMISS: a figure is over its target\n");

  if (!data.empty()) {
    std::printf("collections kept in %s\n", root.c_str());
  } else if (keep) {
    std::printf("data kept in %s\n", root.c_str());
  }
  if (root == scratch && keep) {
    for (const char* file : {"worker.out", "worker.err", "child.out", "child.err", "script.sql"}) {
      fs::remove(scratch + "/" + file, ec);
    }
  } else {
    fs::remove_all(scratch, ec);
  }
  return status;
}
