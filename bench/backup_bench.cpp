// Backup of a large collection, side by side with cp copying the same file, in one run.
//
//   backup_bench [--quick] [--sizes N,M,...] [--reps N] [--keep]
//
// For each collection size (default 1,000,000 records, about 580 MB):
//   backup   backup::BackupRun of the table, as Back Up Data runs it: the exclusive open that
//            proves nobody else has the table, the free-space test, the copy on a thread of
//            its own with the event loop turning (as under the window's progress bar), staged
//            beside the destination, flushed to the disk and renamed into place, and the table
//            opened shared again;
//   cp       `cp` of the same .DBF into the same folder, its whole process.
//
// How the figures are taken:
//   * The collection is made once per size from the coin generator and opened shared, as the
//     main window has it; opening it is not part of the figure.
//   * Before every run the destination is removed and the machine's dirty pages are written
//     out (`sync`, not timed), so neither side pays for what the other left to write back.
//   * cp does not flush what it wrote; the backup does (the copy is on the disk when it says
//     "completed"). For information, a row shows cp followed by `sync` of the copy.
//   * The source is in the page cache for every run after the first; the sides take turns and
//     the best of --reps runs (default 3) counts.
// Every copy is compared with the table byte for byte (else the exit status is 1).

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackgroundCopy.h"
#include "backup/BackupRun.h"
#include "bench_common.h"
#include "bench_workspace.h"
#include "coin_data.h"
#include "quiet_dialogs.h"
#include "store/DatabasePaths.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;  // the helpers the benchmarks share

constexpr char kProgram[] = "backup_bench";
constexpr double kLimit = 1.25;

void Usage(FILE* to) {
  PrintUsage(to, kProgram, "[--keep]",
             "  --sizes      collection sizes (default 1,000,000 records)\n"
             "  --reps N     runs of each side, the best counts (default 3)\n"
             "  --keep       keep the collections and copies\n");
}

// Runs a command, throwing when it fails.
double Spawn(const std::vector<std::string>& argv) {
  const ChildExit exit = SpawnAndWait(argv, "/dev/null", "/dev/null", "/dev/null");
  if (!exit.ok()) throw std::runtime_error(argv[0] + ": " + exit.Description());
  return exit.seconds;
}

bool SameBytes(const std::string& a, const std::string& b) {
  return SpawnAndWait({"cmp", "-s", a, b}, "/dev/null", "/dev/null", "/dev/null").ok();
}

struct Figures {
  std::optional<double> backup, cp, cp_sync;
  void Keep(std::optional<double>* best, double seconds) {
    *best = *best ? std::min(**best, seconds) : seconds;
  }
};

Figures MeasureSize(const std::string& dir, uint64_t records, int reps, bool* mismatch) {
  const std::string home = dir + "/home";
  const std::string backups = dir + "/backups";
  fs::create_directories(home);
  fs::create_directories(backups);
  const std::string csv = dir + "/coins.csv";
  const std::string dbf = home + "/MASTER.DBF";
  Progress("making " + WithCommas(records) + " records");
  WriteCoinCsv(csv, records);
  LoadCoinCsv(csv, dbf, "", "");
  fs::remove(csv);

  BenchWorkspace workspace(QString::fromStdString(home), false);
  const QString path = store::AbsolutePath(QString::fromStdString(dbf));
  const QString base = store::BasePathOf(path);
  workspace.set_current_database_path(path);
  workspace.set_database_base_path(base);
  workspace.set_index_file_path(base + QStringLiteral(".MDX"));
  workspace.set_settings_file_path(base + QStringLiteral(".INI"));
  workspace.OpenTable();

  const std::string copy = backups + "/MASTER.DBF";
  Figures figures;
  for (int rep = 0; rep < reps; ++rep) {
    Progress("run " + std::to_string(rep + 1) + " of " + std::to_string(reps));
    fs::remove(copy);
    Spawn({"sync"});
    figures.Keep(&figures.cp, Spawn({"cp", dbf, copy}));
    *mismatch |= !SameBytes(dbf, copy);

    fs::remove(copy);
    Spawn({"sync"});
    const double cp = Spawn({"cp", dbf, copy});
    figures.Keep(&figures.cp_sync, cp + Spawn({"sync", copy}));

    fs::remove(copy);
    Spawn({"sync"});
    QuietDialogs dialogs;
    backup::BackgroundCopy background;
    backup::BackupRun run(workspace, dialogs, backup::CopyIo::System(),
                          [&background](const QString& source, const QString& destination, bool,
                                        backup::StagedCopy* staged) {
                            return background.Stage(source, destination, {}, staged);
                          });
    const auto start = Clock::now();
    const bool done = run.Run(backup::FileKind::kTable, QString::fromStdString(backups));
    const double seconds = Seconds(Clock::now() - start);
    if (!done || dialogs.shown.size() != 1) {
      throw std::runtime_error("the backup did not complete: " +
                               (dialogs.shown.empty() ? std::string("nothing said")
                                                      : dialogs.shown.front().toStdString()));
    }
    figures.Keep(&figures.backup, seconds);
    *mismatch |= !SameBytes(dbf, copy);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  options.sizes = {1000000};
  if (const auto stop = ParseOptions(kProgram, args, &options, Usage)) return *stop;
  const auto folder = MakeTempFolder(kProgram, "quill-backup-bench");
  if (!folder) return 1;
  const std::string root = *folder;
  const std::string load_before = LoadAverage();
  std::fprintf(stderr, "%s: data in %s\n", kProgram, root.c_str());

  std::vector<std::vector<std::string>> rows;
  bool mismatch = false;
  int status = 0;
  std::error_code ec;
  try {
    for (uint64_t n : options.sizes) {
      const std::string dir = root + "/n" + std::to_string(n);
      const Figures f = MeasureSize(dir, n, options.reps, &mismatch);
      const std::string size = Megabytes(SizeOf(dir + "/home/MASTER.DBF"));
      const double ratio = *f.backup / *f.cp;
      rows.push_back({"backup", WithCommas(n), size, FormatSeconds(*f.backup), FormatSeconds(*f.cp),
                      Format("%.2fx", ratio), Format("<= %.2fx", kLimit),
                      ratio <= kLimit ? "PASS" : "MISS"});
      rows.push_back({"  (cp + sync)", WithCommas(n), size, FormatSeconds(*f.backup),
                      FormatSeconds(*f.cp_sync), Format("%.2fx", *f.backup / *f.cp_sync),
                      "information", "-"});
      if (!options.keep) fs::remove_all(dir, ec);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    status = 1;
  }

  std::printf("\nQuillbury Coins 97 backup vs cp\n");
  std::printf("%s, %ld cores; load average %s before, %s after\n", CpuModel().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), load_before.c_str(), LoadAverage().c_str());
  std::printf(
      "each time: best of %d runs, the sides taking turns, after a sync; the backup flushes\n"
      "its copy to the disk, cp does not\n\n",
      options.reps);
  PrintTable({"operation", "records", "size", "ours (s)", "cp (s)", "ours/cp", "target", "result"},
             rows, {0, 6, 7});
  if (mismatch) {
    std::printf("a copy differs from its table\n");
    status = 1;
  }
  if (options.keep) {
    std::printf("data kept in %s\n", root.c_str());
  } else {
    fs::remove_all(root, ec);
  }
  return status;
}
