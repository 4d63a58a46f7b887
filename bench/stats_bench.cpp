// Collection statistics on a large collection, side by side with sqlite3 computing the same
// sums with GROUP BY, in one run.
//
//   stats_bench [--quick] [--sizes N,M,...] [--reps N] [--keep]
//
// For each collection size:
//   whole collection  stats::CollectionStats::Collect over every record (the totals and the
//                     breakdowns by country, decade, condition, topic and year of purchase),
//                     against sqlite3 running the same six sums (one per breakdown, one for the
//                     totals) with GROUP BY;
//   search result     the same with a search for one country on, against the same statements
//                     with the WHERE clause (for information);
// and the peak memory of each.
//
// How the figures are taken:
//   * Each run is a fresh worker process (this program again, --worker ...). The worker opens
//     the collection through a store::Workspace as the main window does, shared and in its
//     sort order (Country, Year), then times the one call; the open before it is the program's
//     state when the user starts the command. sqlite3's figure is the wall clock of its whole
//     process, start-up included.
//   * All files have just been written, so both sides read from the page cache.
//   * Each operation runs --reps times (default 3), the sides taking turns; the best counts.
//   * Peak memory is the worker's ru_maxrss, the table open before the call included.
//
// The two sides must agree on the totals and on the number of groups of each breakdown (else
// the exit status is 1).

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_workspace.h"
#include "coin_data.h"
#include "dbase/Table.h"
#include "stats/CollectionStats.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;  // the helpers the benchmarks share

constexpr char kProgram[] = "stats_bench";
constexpr char kMasterName[] = "MASTER.DBF";

// The order the collection is kept in while the statistics are taken.
constexpr store::SortLevels kSortLevels = {1, 3, 0, 0};

// The search: one country, about a twentieth of the generated records.
constexpr char kSearchCountry[] = "Canada";

// ---- The sqlite3 side: the same rules as stats::CollectionStats, in SQL.
//
// Owned coins are those not marked Wanted; a blank Quantity is one coin; a year is its digits,
// with " BC" after them making it negative; decades of BC years count down (-1 for 1-9 BC).

constexpr char kOwned[] = "upper(trim(wanted)) <> 'YES'";
constexpr char kCoins[] = "CASE WHEN trim(quantity) = '' THEN 1 ELSE quantity END";
constexpr char kSums[] =
    "sum(CASE WHEN trim(quantity) = '' THEN 1 ELSE quantity END), "
    "printf('%.2f', total(purchasepr)), printf('%.2f', total(marketvalu)), count(*)";
constexpr char kApproximate[] = "upper(trim(yearapprox)) = 'YES'";
constexpr char kDecade[] =
    "CASE WHEN upper(year) LIKE '% BC' THEN "
    "CASE WHEN CAST(year AS INTEGER) < 10 THEN -1 ELSE -(CAST(year AS INTEGER) / 10 * 10) END "
    "ELSE CAST(year AS INTEGER) / 10 * 10 END";

// Prints "#name" before each breakdown's rows, so the parent can count them.
std::string SqlScript(const std::string& where_extra) {
  const std::string where = std::string(" WHERE ") + kOwned + where_extra;
  const std::string all = where_extra.empty() ? "" : " WHERE 1" + where_extra;
  std::string sql;
  sql += "SELECT '#totals';\n";
  sql += std::string("SELECT count(*), total(") + kOwned + " = 0), total(CASE WHEN " + kOwned +
         " THEN " + kCoins + " END), printf('%.2f', total(CASE WHEN " + kOwned +
         " THEN purchasepr END)), printf('%.2f', total(CASE WHEN " + kOwned +
         " THEN marketvalu END)), printf('%.2f', total(CASE WHEN " + kOwned +
         " THEN premiumval END)) FROM coins" + all + ";\n";
  const std::pair<const char*, const char*> breakdowns[] = {
      {"country", "countries"}, {"condition", "conditions"}, {"topic", "topics"}};
  for (const auto& [column, section] : breakdowns) {
    sql += std::string("SELECT '#") + section + "';\n";
    sql += std::string("SELECT trim(") + column + "), " + kSums + " FROM coins" + where +
           " GROUP BY trim(" + column + ");\n";
  }
  sql += "SELECT '#decades';\n";
  sql += std::string("SELECT ") + kDecade + ", " + kSums + ", total(CASE WHEN " + kApproximate +
         " THEN " + kCoins + " END) FROM coins" + where + " GROUP BY 1;\n";
  sql += "SELECT '#purchase_years';\n";
  sql += std::string("SELECT substr(purchdate, 1, 4), ") + kSums + " FROM coins" + where +
         " AND purchdate <> '' GROUP BY 1;\n";
  return sql;
}

// What both sides report: the totals line and the number of groups of each breakdown.
struct Summary {
  std::string totals;  // records|wanted|coins|purchase|market|premium
  std::map<std::string, int> groups;
};

Summary ReadSqliteSummary(const std::string& out) {
  Summary summary;
  std::string section;
  for (const std::string& line : SplitLines(out)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      section = line.substr(1);
      summary.groups[section] = 0;
    } else if (section == "totals") {
      // total() gives reals: "12.0" for a count.
      std::vector<std::string> cells = SplitOn(line, '|');
      for (size_t i = 0; i < 3 && i < cells.size(); ++i) {
        cells[i] = std::to_string(std::llround(std::strtod(cells[i].c_str(), nullptr)));
      }
      for (size_t i = 0; i < cells.size(); ++i) summary.totals += (i ? "|" : "") + cells[i];
    } else {
      ++summary.groups[section];
    }
  }
  return summary;
}

// ---- Worker mode: one command on the collection in a process of its own.

std::string Cents(int64_t cents) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return buf;
}

int WorkerLoad(const std::string& csv, const std::string& dbf) {
  const uint64_t records = LoadCoinCsv(csv, dbf, "", "");
  // Kept in the sort order the statistics are taken in, as a user's collection is.
  store::ApplySortOrder(QString::fromStdString(dbf), store::SortExpression(kSortLevels));
  std::printf("records %llu\n", static_cast<unsigned long long>(records));
  return 0;
}

int WorkerStats(const std::string& dbf, bool search) {
  const QString path = store::AbsolutePath(QString::fromStdString(dbf));
  BenchWorkspace workspace(QString::fromStdString(fs::path(dbf).parent_path().string()), false);
  const QString base = store::BasePathOf(path);
  workspace.set_current_database_path(path);
  workspace.set_database_base_path(base);
  workspace.set_index_file_path(base + QStringLiteral(".MDX"));
  workspace.set_settings_file_path(base + QStringLiteral(".INI"));
  workspace.set_sort_levels(kSortLevels);
  workspace.set_sort_expression(store::SortExpression(kSortLevels));
  workspace.set_index_name(std::string(store::kSortTagName));
  workspace.OpenTable();
  if (search) {
    workspace.SetSearchFilter(
        [](const dbase::RecordView& record) { return record.Text("Country") == kSearchCountry; });
    workspace.EnableEndSearch();
  }
  const auto start = Clock::now();
  const stats::CollectionFigures f = stats::CollectionStats::Collect(*workspace.MyTable());
  const double seconds = Seconds(Clock::now() - start);
  std::printf("seconds %.6f\n", seconds);
  std::printf("totals %u|%u|%lld|%s|%s|%s\n", f.records, f.wanted_records,
              static_cast<long long>(f.owned.coins), Cents(f.owned.purchase_cents).c_str(),
              Cents(f.owned.market_cents).c_str(), Cents(f.premium_cents).c_str());
  std::printf("countries %zu\nconditions %zu\ntopics %zu\ndecades %zu\npurchase_years %zu\n",
              f.countries.size(), f.conditions.size(), f.topics.size(), f.decades.size(),
              f.purchase_years.size());
  return 0;
}

int RunWorker(const std::vector<std::string>& args) {
  try {
    const std::string& op = args.at(0);
    if (op == "load") return WorkerLoad(args.at(1), args.at(2));
    if (op == "whole") return WorkerStats(args.at(1), false);
    if (op == "search") return WorkerStats(args.at(1), true);
    std::fprintf(stderr, "unknown worker operation %s\n", op.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

// ---- Measuring

bool any_failure = false;

// The totals agree to the cent but for sqlite3's rounding of a long sum of doubles: money
// may differ by a few cents in the last places.
bool TotalsAgree(const std::string& ours, const std::string& theirs) {
  const std::vector<std::string> a = SplitOn(ours, '|'), b = SplitOn(theirs, '|');
  if (a.size() != 6 || b.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    const double x = std::strtod(a[i].c_str(), nullptr), y = std::strtod(b[i].c_str(), nullptr);
    if (std::fabs(x - y) > (i < 3 ? 0 : 0.05)) return false;
  }
  return true;
}

void MeasureSize(const Runner& runner, const std::string& dir, uint64_t n, int reps,
                 std::vector<Row>* rows, std::vector<std::string>* notes) {
  const std::string label = "[" + WithCommas(n) + "]";
  const auto note = [&](const std::string& text) { notes->push_back(label + " " + text); };
  const std::string csv = dir + "/coins.csv";
  const std::string dbf = dir + "/" + kMasterName, db = dir + "/coins.db";

  const uint64_t csv_bytes = WriteCoinCsv(csv, n);
  Progress(label + " generated " + Megabytes(csv_bytes) + " of CSV");
  const ChildRun load = runner.Ours({"load", csv, dbf});
  if (!load.ok) throw std::runtime_error("loading the collection: " + load.Failure());
  const ChildRun import = runner.Sqlite(db, CoinSqlSchema() + CoinSqlImport(csv));
  if (!import.ok) throw std::runtime_error("sqlite3 import: " + import.Failure());
  fs::remove(csv);

  struct Operation {
    const char* worker;
    const char* name;
    std::string where;
    double limit;
    const char* target;
  };
  const Operation operations[] = {
      {"whole", "statistics, whole collection", "", 1.0, "<= 1.0x sqlite3"},
      {"search", "statistics, search result",
       std::string(" AND country = '") + kSearchCountry + "'", 0, "(information)"},
  };
  for (const Operation& op : operations) {
    Sample s;
    ChildRun best_ours, best_lite;
    const std::string script = SqlScript(op.where);
    double spent = 0;
    for (int r = 0; MoreRuns(r, reps, spent); ++r) {
      const ChildRun ours = runner.Ours({op.worker, dbf});
      const double time = ours.Value("seconds");
      s.AddOurs(ours, time);
      if (ours.ok) best_ours = ours;
      const ChildRun lite = runner.Sqlite(db, script);
      s.AddOther(lite, lite.seconds);
      if (lite.ok) best_lite = lite;
      spent += ours.seconds + lite.seconds;
      Progress(label + " " + op.name + ", run " + std::to_string(r + 1) + ": ours " +
               Describe(ours, time) + ", sqlite3 " + Describe(lite, lite.seconds));
    }
    rows->push_back(TimeRow(op.name, n, s, op.limit, op.target));
    rows->push_back(MemoryRow(op.name, n, s, kEngineMemoryLimitMb));
    if (!s.ours_error.empty() || !s.other_error.empty()) {
      note(std::string(op.name) + ": " +
           (s.ours_error.empty() ? "sqlite3 " + s.other_error : "ours " + s.ours_error));
      any_failure = true;
      continue;
    }
    const Summary lite = ReadSqliteSummary(best_lite.out);
    bool agree = TotalsAgree(best_ours.Text("totals"), lite.totals);
    std::string groups;
    for (const char* section : {"countries", "conditions", "topics", "decades", "purchase_years"}) {
      const int ours_groups = static_cast<int>(best_ours.Value(section));
      const auto found = lite.groups.find(section);
      const int lite_groups = found == lite.groups.end() ? -1 : found->second;
      agree = agree && ours_groups == lite_groups;
      groups += std::string(groups.empty() ? "" : ", ") + section + " " +
                std::to_string(ours_groups) + "/" + std::to_string(lite_groups);
    }
    note(std::string(op.name) + ": totals ours " + best_ours.Text("totals") + ", sqlite3 " +
         lite.totals + "; groups ours/sqlite3 " + groups + (agree ? " - agree" : " - DISAGREE"));
    if (!agree) any_failure = true;
  }
  note("files: .DBF " + Megabytes(SizeOf(dbf)) + ", .MDX " + Megabytes(SizeOf(MdxOf(dbf))) +
       ", sqlite3 database " + Megabytes(SizeOf(db)));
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
      {kProgram, "quill-stats-bench", MeasureSize, "collection statistics",
       "each time: best of " + std::to_string(options.reps) +
           " runs or more; ours the call in a fresh worker with the collection\n"
           "open in its sort order, sqlite3 its whole process (six statements); files in the "
           "page cache\n",
       ""});
  return status != 0 || any_failure ? 1 : 0;
}
