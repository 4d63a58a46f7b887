// Sort order, Locate and Search and Replace on a large collection, side by side with sqlite3
// on the same data, in one run.
//
//   find_bench [--quick] [--sizes N,M,...] [--reps N] [--keep]
//
// For each collection size:
//   sort order  find::ChangeSortOrder to Country, Year on a collection in natural order,
//               against CREATE INDEX on the same key expression of a filled sqlite table;
//   locate      find::LocateRecord from the first record, in the Country, Year order, of a
//               part of a country name that only the last countries in that order have
//               (matched anywhere in the field), against `cat` reading the .DBF;
//   replace     find::SearchAndReplace of Wanted "Yes" (a tenth of the records) by "No",
//               without confirmation, the sort tag made anew included, against sqlite3's
//               UPDATE ... WHERE with the expression index present;
// and the peak memory of each.
//
// How the figures are taken:
//   * Each operation runs in a fresh worker process (this program again, --worker ...) on a
//     copy of the collection made for that run. The worker opens the collection through a
//     store::Workspace as the main window does, with the table shared and in its sort order,
//     then times the one call; the open before it is the program's state when the user
//     starts the command, not part of the command. sqlite3's figure is the wall clock of its
//     whole process, start-up included.
//   * Ours does not sync what it wrote; the worker syncs the files afterwards, outside the
//     figure, and reports that time separately. sqlite3 runs with its defaults (rollback
//     journal, synchronous=FULL), so its figures include its sync at commit.
//   * All files have just been written or copied, so both sides read from the page cache.
//   * Each operation runs --reps times (default 3), the sides taking turns; the best counts.
//   * Peak memory is the worker's ru_maxrss, the table open before the call included.
//
// The two sides must agree on the record found and on the records changed (else the exit
// status is 1).

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "bench_common.h"
#include "bench_workspace.h"
#include "coin_data.h"
#include "dbase/DatabaseError.h"
#include "dbase/Table.h"
#include "find/Locate.h"
#include "find/SearchReplace.h"
#include "find/SortOrder.h"
#include "quiet_dialogs.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;  // the helpers the benchmarks share

constexpr char kProgram[] = "find_bench";

// The sort order set: Country, then Year, whose key is
// Upper(Left(Country,40))+Upper(Left(Year,40)).
constexpr store::SortLevels kSortLevels = {1, 3, 0, 0};
constexpr char kSqlIndex[] =
    "CREATE INDEX newindex ON coins(upper(substr(country,1,40))||upper(substr(year,1,40)));\n";
// The tag's key exactly, each field blank-padded to its width (Country 20, Year 7), for the
// order sqlite3 must find the located record in.
constexpr char kSqlPaddedKey[] =
    "upper(substr(country||'                    ',1,20))||upper(substr(year||'       ',1,7))";

// Only "Zimbabwe" holds it: the first match is among the last records in the sort order.
constexpr char kLocateField[] = "Country";
constexpr char kLocateValue[] = "imbab";
constexpr char kSqlLocate[] = "instr(upper(country),'IMBAB')>0";

// The generator says "Yes" in Wanted for one record in ten.
constexpr int kReplaceField = 16;
constexpr char kReplaceColumn[] = "wanted";
constexpr char kReplaceSearch[] = "Yes";
constexpr char kReplaceBy[] = "No";

constexpr char kMasterName[] = "MASTER.DBF";

// ---- Worker mode: one command on the collection in a process of its own.
//
// Each prints "name value" lines on standard output for the parent to read.

// Opens the collection at `dbf` in `workspace` as the start-up open does: its companion
// paths set, in the sort order `levels` (whose tag the file has), shared.
void OpenCollection(BenchWorkspace& workspace, const std::string& dbf,
                    const store::SortLevels& levels) {
  const QString path = store::AbsolutePath(QString::fromStdString(dbf));
  const QString base = store::BasePathOf(path);
  workspace.set_current_database_path(path);
  workspace.set_database_base_path(base);
  workspace.set_index_file_path(base + QStringLiteral(".MDX"));
  workspace.set_settings_file_path(base + QStringLiteral(".INI"));
  workspace.set_sort_levels(levels);
  workspace.set_sort_expression(store::SortExpression(levels));
  workspace.set_index_name(workspace.sort_expression().empty() ? std::string()
                                                               : std::string(store::kSortTagName));
  workspace.OpenTable();
}

std::string DataFolderOf(const std::string& dbf) { return fs::path(dbf).parent_path().string(); }

// Fails the worker when the command told the user anything: it should have gone through.
int CheckQuiet(const QuietDialogs& dialogs) {
  if (dialogs.shown.empty()) return 0;
  std::fprintf(stderr, "%s\n", dialogs.shown.front().toStdString().c_str());
  return 1;
}

int WorkerLoad(const std::string& csv, const std::string& dbf) {
  const uint64_t records = LoadCoinCsv(csv, dbf, "", "");
  std::printf("records %llu\n", static_cast<unsigned long long>(records));
  return 0;
}

int WorkerSort(const std::string& dbf) {
  BenchWorkspace workspace(QString::fromStdString(DataFolderOf(dbf)), false);
  QuietDialogs dialogs;
  OpenCollection(workspace, dbf, {0, 0, 0, 0});
  const auto start = Clock::now();
  const bool done = find::ChangeSortOrder(workspace, dialogs, kSortLevels);
  const double seconds = Seconds(Clock::now() - start);
  if (const int status = CheckQuiet(dialogs)) return status;
  if (!done) throw std::runtime_error("the sort order was not changed");
  std::printf("seconds %.6f\nsync %.6f\n", seconds, SyncTableFiles(dbf));
  return 0;
}

int WorkerLocate(const std::string& dbf) {
  BenchWorkspace workspace(QString::fromStdString(DataFolderOf(dbf)), false);
  OpenCollection(workspace, dbf, kSortLevels);
  const store::NumberDisplay numbers(workspace.settings().misc.numeric_format,
                                     workspace.settings().misc.currency_format, workspace.intl());
  find::LocateRequest request;
  request.field = QString::fromLatin1(kLocateField);
  request.value = QString::fromLatin1(kLocateValue);
  request.match = find::MatchType::kAnywhere;
  const auto start = Clock::now();
  const find::LocateOutcome outcome =
      find::LocateRecord(*workspace.MyTable(), request, true, numbers);
  const double seconds = Seconds(Clock::now() - start);
  const uint32_t found = outcome == find::LocateOutcome::kFound ? workspace.MyTable()->recno() : 0;
  std::printf("recno %u\nseconds %.6f\n", found, seconds);
  return 0;
}

int WorkerReplace(const std::string& dbf) {
  BenchWorkspace workspace(QString::fromStdString(DataFolderOf(dbf)), false);
  QuietDialogs dialogs;
  OpenCollection(workspace, dbf, kSortLevels);
  const auto read = find::ReadReplaceValues(
      kReplaceField, QString::fromLatin1(kReplaceSearch), QString::fromLatin1(kReplaceBy),
      store::DefaultTitle(kReplaceField), store::DateDisplay());
  if (!std::holds_alternative<find::ReplaceValues>(read)) {
    throw std::runtime_error(std::get<find::ValueError>(read).message.toStdString());
  }
  find::ReplaceCounts counts;
  const auto start = Clock::now();
  const find::ReplaceOutcome outcome = find::SearchAndReplace(
      workspace, dialogs, std::get<find::ReplaceValues>(read), {}, {}, &counts);
  const double seconds = Seconds(Clock::now() - start);
  if (const int status = CheckQuiet(dialogs)) return status;
  if (outcome != find::ReplaceOutcome::kDone) throw std::runtime_error("the replace failed");
  std::printf("found %u\nchanged %u\nseconds %.6f\nsync %.6f\n", counts.found, counts.changed,
              seconds, SyncTableFiles(dbf));
  return 0;
}

int RunWorker(const std::vector<std::string>& args) {
  try {
    const std::string& op = args.at(0);
    if (op == "load") return WorkerLoad(args.at(1), args.at(2));
    if (op == "sort") return WorkerSort(args.at(1));
    if (op == "locate") return WorkerLocate(args.at(1));
    if (op == "replace") return WorkerReplace(args.at(1));
    std::fprintf(stderr, "unknown worker operation %s\n", op.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

// ---- Measuring

bool any_failure = false;

// Makes `to_dir` hold nothing but a copy of the collection in `from_dir` (its .DBF and, when
// it has one, its .MDX); returns the copy's .DBF.
std::string CopyCollection(const std::string& from_dir, const std::string& to_dir) {
  fs::remove_all(to_dir);
  fs::create_directories(to_dir);
  const std::string dbf = from_dir + "/" + kMasterName;
  fs::copy_file(dbf, to_dir + "/" + kMasterName);
  if (const std::string mdx = MdxOf(dbf); !mdx.empty()) {
    fs::copy_file(mdx, to_dir + "/" + fs::path(mdx).filename().string());
  }
  return to_dir + "/" + kMasterName;
}

void CopyDatabase(const std::string& from, const std::string& to) {
  fs::remove(to + "-journal");
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void MeasureSize(const Runner& runner, const std::string& dir, uint64_t n, int reps,
                 std::vector<Row>* rows, std::vector<std::string>* notes) {
  const std::string label = "[" + WithCommas(n) + "]";
  const auto note = [&](const std::string& text) { notes->push_back(label + " " + text); };
  const auto fail = [&](const std::string& text) {
    note(text);
    any_failure = true;
  };
  const std::string csv = dir + "/coins.csv";
  const std::string natural = dir + "/natural", sorted = dir + "/sorted", work = dir + "/work";
  const std::string natural_db = dir + "/natural.db", sorted_db = dir + "/sorted.db";
  const std::string work_db = dir + "/work.db";

  // The collection, and how many records the replace must change, known from the generator.
  uint64_t wanted = 0;
  const uint64_t csv_bytes = WriteCoinCsv(csv, n, kDefaultSeed, [&](const CoinRecord& r) {
    wanted += r[kReplaceField - 1] == kReplaceSearch;
  });
  Progress(label + " generated " + Megabytes(csv_bytes) + " of CSV");
  fs::create_directories(natural);
  const ChildRun load = runner.Ours({"load", csv, natural + "/" + kMasterName});
  if (!load.ok) throw std::runtime_error("loading the collection: " + load.Failure());
  const ChildRun import = runner.Sqlite(natural_db, CoinSqlSchema() + CoinSqlImport(csv));
  if (!import.ok) throw std::runtime_error("sqlite3 import: " + import.Failure());
  fs::remove(csv);

  // 1. The sort order, from natural order to Country, Year; the first result is kept as the
  // sorted collection the other commands start from.
  {
    Sample s;
    double best_sync = std::numeric_limits<double>::infinity();
    for (int r = 0; r < reps; ++r) {
      const std::string dbf = CopyCollection(natural, work);
      const ChildRun ours = runner.Ours({"sort", dbf});
      const double time = ours.Value("seconds");
      s.AddOurs(ours, time);
      if (ours.ok && !fs::exists(sorted)) fs::rename(work, sorted);
      CopyDatabase(natural_db, work_db);
      const ChildRun lite = runner.Sqlite(work_db, kSqlIndex);
      s.AddOther(lite, lite.seconds);
      if (lite.ok && !fs::exists(sorted_db)) fs::rename(work_db, sorted_db);
      Progress(label + " sort order " + std::to_string(r + 1) + "/" + std::to_string(reps) +
               ": ours " + Describe(ours, time) + ", sqlite3 " + Describe(lite, lite.seconds));
      if (ours.ok) best_sync = std::min(best_sync, ours.Value("sync"));
    }
    if (std::isfinite(best_sync)) {
      note("ours then syncing the sorted .DBF/.MDX to disk takes " + FormatSeconds(best_sync) +
           " s more");
    }
    rows->push_back(TimeRow("sort order Country, Year", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("sort order", n, s, kEngineMemoryLimitMb));
    if (!s.ours_error.empty()) fail("ours, sort order: " + s.ours_error);
    if (!s.other_error.empty()) fail("sqlite3, create index: " + s.other_error);
    if (!fs::exists(sorted) || !fs::exists(sorted_db)) return;
  }

  // 2. Locate near the end of the sort order, and the plain read of the same .DBF.
  {
    Sample s;
    std::string ours_recno = "?";
    const std::string dbf = CopyCollection(sorted, work);
    double spent = 0;
    for (int r = 0; MoreRuns(r, reps, spent); ++r) {
      const ChildRun ours = runner.Ours({"locate", dbf});
      const double time = ours.Value("seconds");
      s.AddOurs(ours, time);
      if (ours.ok) ours_recno = ours.Text("recno");
      const ChildRun cat = runner.ReadFile(dbf);
      s.AddOther(cat, cat.seconds);
      spent += ours.seconds + cat.seconds;
      Progress(label + " locate, run " + std::to_string(r + 1) + ": ours " + Describe(ours, time) +
               " (process " + FormatSeconds(ours.seconds) + " s), cat " +
               Describe(cat, cat.seconds));
    }
    rows->push_back(
        TimeRow("locate near the end vs plain read", n, s, 3.0, "<= 3.0x cat", " (cat)"));
    rows->push_back(MemoryRow("locate", n, s, kEngineMemoryLimitMb));
    const ChildRun lite =
        runner.Sqlite(sorted_db, std::string("SELECT rowid FROM coins WHERE ") + kSqlLocate +
                                     " ORDER BY " + kSqlPaddedKey + ", rowid LIMIT 1;\n");
    const std::string lite_recno = lite.ok ? FirstLine(lite.out) : "?";
    const bool agree = ours_recno == lite_recno && ours_recno != "0";
    note("located \"" + std::string(kLocateValue) + "\" in " + kLocateField + ": ours record " +
         ours_recno + ", sqlite3 record " + lite_recno + (agree ? " - agree" : " - DISAGREE"));
    if (!agree) any_failure = true;
    if (!s.ours_error.empty()) fail("ours, locate: " + s.ours_error);
    if (!s.other_error.empty()) fail("cat: " + s.other_error);
  }

  // 3. Replace a tenth of the records, the sort tag made anew included, against UPDATE with
  // the index present.
  {
    Sample s;
    std::string ours_changed = "?", lite_changed = "?";
    double best_sync = std::numeric_limits<double>::infinity();
    const std::string update = std::string("UPDATE coins SET ") + kReplaceColumn + "='" +
                               kReplaceBy + "' WHERE upper(" + kReplaceColumn + ")=upper('" +
                               kReplaceSearch + "');\nSELECT changes();\n";
    for (int r = 0; r < reps; ++r) {
      const std::string dbf = CopyCollection(sorted, work);
      const ChildRun ours = runner.Ours({"replace", dbf});
      const double time = ours.Value("seconds");
      s.AddOurs(ours, time);
      if (ours.ok) ours_changed = ours.Text("changed");
      CopyDatabase(sorted_db, work_db);
      const ChildRun lite = runner.Sqlite(work_db, update);
      s.AddOther(lite, lite.seconds);
      if (lite.ok) lite_changed = FirstLine(lite.out);
      Progress(label + " replace " + std::to_string(r + 1) + "/" + std::to_string(reps) +
               ": ours " + Describe(ours, time) + ", sqlite3 " + Describe(lite, lite.seconds));
      if (ours.ok) best_sync = std::min(best_sync, ours.Value("sync"));
    }
    if (std::isfinite(best_sync)) {
      note("ours then syncing the changed .DBF/.MDX to disk takes " + FormatSeconds(best_sync) +
           " s more");
    }
    rows->push_back(TimeRow("replace Wanted Yes by No", n, s, 1.0, "<= 1.0x sqlite3"));
    rows->push_back(MemoryRow("replace", n, s, kEngineMemoryLimitMb));
    const bool agree = ours_changed == lite_changed && ours_changed == std::to_string(wanted);
    note("records changed: ours " + ours_changed + ", sqlite3 " + lite_changed + ", generated " +
         std::to_string(wanted) + (agree ? " - agree" : " - DISAGREE"));
    if (!agree) any_failure = true;
    if (!s.ours_error.empty()) fail("ours, replace: " + s.ours_error);
    if (!s.other_error.empty()) fail("sqlite3, update: " + s.other_error);
  }
  note("files: .DBF " + Megabytes(SizeOf(sorted + "/" + kMasterName)) + ", .MDX " +
       Megabytes(SizeOf(MdxOf(sorted + "/" + kMasterName))) + ", sqlite3 database " +
       Megabytes(SizeOf(sorted_db)));
}

void Usage(FILE* to) {
  PrintUsage(to, kProgram, "[--keep]",
             "  --sizes      collection sizes, e.g. 50000,250k,1m\n"
             "  --reps       runs of each operation, the best counting (default 3)\n"
             "  --keep       keep the data folder\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--worker") {
    QCoreApplication app(argc, argv);
    return RunWorker(std::vector<std::string>(args.begin() + 1, args.end()));
  }

  Options options;
  if (const auto stop = ParseOptions(kProgram, args, &options, Usage)) return *stop;
  const int status = RunAgainstSqlite(
      options,
      {kProgram, "quill-find-bench", MeasureSize, "sort order, locate and replace",
       "each time: best of " + std::to_string(options.reps) + " runs (locate up to " +
           std::to_string(5 * options.reps) +
           "); ours the command's call in a fresh worker\n"
           "with the collection open, sqlite3 and cat their whole process; files in the page "
           "cache\n",
       "settings: sqlite3 defaults (journal_mode=DELETE, synchronous=FULL);\n"
       "          ours as the program runs it (no sync until the OS writes back)\n"});
  return status != 0 || any_failure ? 1 : 0;
}
