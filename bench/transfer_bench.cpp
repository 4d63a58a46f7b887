// Import and export of a large collection, side by side with sqlite3 on the same data:
// an ASCII delimited file imported into an empty collection that has its sort tag, against
// sqlite3's .import into a table with the equivalent expression index; and the collection
// exported to ASCII delimited text, against sqlite3 -csv writing the same columns. Each run is
// a child process, so its peak memory is its own; "idle" is the program's start.
//
//   transfer_bench [--records N]
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "coin_data.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "transfer/DelimitedReader.h"
#include "transfer/DelimitedWriter.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"

namespace {

// Program name, used as the temp-folder and self-executable name passed to the bench helpers and
// as the prefix of error messages.
constexpr char kProgram[] = "transfer_bench";

// YYYY-MM-DD as dd/mm/yyyy, the date format the runs use.
std::string DayFirst(const std::string& iso) {
  // Any value that is not exactly ten characters, an empty one included, passes through unchanged.
  if (iso.size() != 10) return iso;
  // Reorders the day, month and year slices, e.g. "1997-01-02" gives "02" + "/" + "01" + "/" +
  // "1997" = "02/01/1997".
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// Writes `records` lines of comma-separated, double-quoted values ending in CR LF, with no header
// line; the fixed generator seed gives the same data on every run, so both engines always import
// the same file.
void WriteInput(const std::string& path, uint64_t records) {
  FILE* out = std::fopen(path.c_str(), "wb");
  bench::CoinGenerator gen(20240601);
  bench::CoinRecord r;
  std::string line;
  for (uint64_t i = 0; i < records; ++i) {
    gen.Next(&r);
    line.clear();
    for (int f = 0; f < bench::kCoinFieldCount; ++f) {
      // Field 10 is rewritten day-first to match the date format the workers set before importing.
      std::string v = f == 10 ? DayFirst(r[f]) : r[f];
      std::string quoted;
      // Doubles each embedded quote, so the value a"b is written as "a""b".
      for (char c : v) {
        quoted += c;
        if (c == '"') quoted += c;
      }
      line += (f ? ",\"" : "\"") + quoted + "\"";
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
}

// Runs inside a child process; returns 0 on success, 1 when the import or export fails, and 2 for
// an unknown mode.
int Worker(const std::string& mode, const std::string& dir) {
  store::DateDisplay dates;
  dates.Set(10, false);
  // These settings come before the idle return, so the idle baseline subtracted from the other
  // runs' peak memory includes them.
  store::CurrentDateDisplay().Set(10, false);
  const std::string dbf = dir + "/MASTER.DBF";
  if (mode == "idle") return 0;
  if (mode == "import") {
    // The import makes a fresh table and adds and selects the sort tag before any record goes in,
    // so the index is maintained during the import, as sqlite3's index is.
    dbase::Table::Create(dbf, store::CollectionFieldDefs());
    auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kShared);
    table->AddIndex(std::string(store::kSortTagName), store::SortExpression({1, 0, 0, 0}));
    table->SetIndex(std::string(store::kSortTagName));
    QFile file(QString::fromStdString(dir + "/IN.TXT"));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    transfer::DelimitedReader reader(file);
    // The input has no header, so the first line only gives the field count; the map sends field n
    // of each line to collection field n.
    const auto first = reader.ScanFirstLine();
    transfer::FieldMap map;
    for (int n = 1; n <= first.names.size(); ++n) map.push_back(n);
    const auto result = transfer::ImportDelimited(reader, map, false, *table, dates, {});
    if (result.error) {
      std::fprintf(stderr, "%s\n", result.error->toLocal8Bit().constData());
      return 1;
    }
    std::printf("count %d\n", result.count);
    return 0;
  }
  // Export opens the MASTER.DBF left by the import worker in the same folder, so it must run after
  // "import"; fields 1 to 20 are written in sort-tag order.
  if (mode == "export") {
    auto table = dbase::Table::Open(dbf, dbase::OpenAccess::kShared);
    table->SetIndex(std::string(store::kSortTagName));
    transfer::ExportJob job;
    for (int n = 1; n <= 20; ++n) job.fields.push_back(n);
    job.path = QString::fromStdString(dir + "/OUT.TXT");
    if (auto error = transfer::WriteExport(*table, job, dates)) {
      std::fprintf(stderr, "%s\n", error->toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }
  return 2;
}

// Joins the coin column names with ", ", e.g. "A, B, C", for the sqlite3 SELECT.
std::string Columns() {
  std::string cols;
  for (const auto& c : bench::CoinColumns()) cols += std::string(cols.empty() ? "" : ", ") + c.name;
  return cols;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  // A child started by `worker` re-enters here and runs only its mode.
  if (args.size() == 3 && args[0] == "--worker") return Worker(args[1], args[2]);
  uint64_t records = 1'000'000;
  if (args.size() == 2 && args[0] == "--records") records = std::stoull(args[1]);

  const auto self = bench::SelfExecutable(kProgram);
  const auto dir = bench::MakeTempFolder(kProgram, "transfer-bench");
  // Exits with 1 if either the executable path or the temp folder could not be found or made.
  if (!self || !dir) return 1;
  bench::Progress("writing " + bench::WithCommas(records) + " lines");
  WriteInput(*dir + "/IN.TXT", records);

  // Runs one child with stdin and stdout redirected and stderr in err.txt; any failed child prints
  // its description and that file and ends the whole bench, so later runs never see a missing
  // database.
  const auto run = [&](const std::vector<std::string>& argv_, const std::string& in,
                       const std::string& out) {
    const bench::ChildExit e = bench::SpawnAndWait(argv_, in, out, *dir + "/err.txt");
    if (!e.ok()) {
      std::fprintf(stderr, "%s: %s: %s\n%s", kProgram, argv_[0].c_str(), e.Description().c_str(),
                   bench::ReadWholeFile(*dir + "/err.txt").c_str());
      std::exit(1);
    }
    return e;
  };
  const auto worker = [&](const char* mode) {
    return run({*self, "--worker", mode, *dir}, "/dev/null", "/dev/null");
  };
  const std::string db = *dir + "/coins.sqlite";
  std::string schema = "CREATE TABLE coins(";
  bool first = true;
  for (const auto& c : bench::CoinColumns()) {
    schema += std::string(first ? "" : ", ") + c.name + " " + c.sql_type;
    first = false;
  }
  // The index is created together with the table before .import, so sqlite3 also maintains it
  // while loading, matching the collection's tag.
  schema += "); CREATE INDEX NewIndex ON coins(UPPER(Country));";

  bench::Progress("idle");
  const auto idle = worker("idle");
  bench::Progress("import");
  const auto our_import = worker("import");
  bench::Progress("sqlite3 .import");
  // The schema is made in its own sqlite3 run whose time is discarded, so only the .import is
  // compared.
  run({"sqlite3", db, schema}, "/dev/null", "/dev/null");
  const auto lite_import = run({"sqlite3", db, ".mode csv", ".import " + *dir + "/IN.TXT coins"},
                               "/dev/null", "/dev/null");
  bench::Progress("export");
  const auto our_export = worker("export");
  bench::Progress("sqlite3 -csv");
  // Output goes to a real file rather than /dev/null so the writing is measured, ordered by
  // UPPER(Country) to match the sort tag.
  const auto lite_export =
      run({"sqlite3", "-csv", db, "SELECT " + Columns() + " FROM coins ORDER BY UPPER(Country)"},
          "/dev/null", *dir + "/lite.csv");
  bench::Progress("");

  // Takes ru_maxrss as kilobytes, e.g. 204800 gives 200.0 MB.
  const auto mb = [](const bench::ChildExit& e) { return e.usage.ru_maxrss / 1024.0; };
  std::printf("Import and export of %s coins (%s)\n\n", bench::WithCommas(records).c_str(),
              bench::CpuModel().c_str());
  std::printf("%-34s %10s %10s %8s %16s\n", "run", "ours s", "sqlite3 s", "ratio",
              "peak MB over start");
  // Ratio is ours over sqlite3's, e.g. 3.0 s against 2.5 s prints 1.20; memory is the run's peak
  // minus the idle child's peak.
  std::printf("%-34s %10.2f %10.2f %8.2f %16.1f\n", "import ASCII delimited (NewIndex)",
              our_import.seconds, lite_import.seconds, our_import.seconds / lite_import.seconds,
              mb(our_import) - mb(idle));
  std::printf("%-34s %10.2f %10.2f %8.2f %16.1f\n", "export ASCII delimited",
              our_export.seconds, lite_export.seconds, our_export.seconds / lite_export.seconds,
              mb(our_export) - mb(idle));
  // The limits are printed for the reader; nothing here checks them or changes the exit code.
  std::printf("\nlimits: ratio at most 1.00; peak memory under 100 MB beyond the start\n");
  // Removes the folder with the input, collection, sqlite database and outputs; reached only when
  // every run succeeded.
  std::system(("rm -rf '" + *dir + "'").c_str());
  return 0;
}
