// Every file the program writes, written on a full disk: the failure reaches
// the user as a message, never as success, and the file that was there before
// is left as it was, with no scratch file beside it. The full disk is a child
// process whose files cannot grow (support/FullDisk.h).
#include <gtest/gtest.h>

#include <QChart>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "backup/BackupRun.h"
#include "backup/RestoreRun.h"
#include "dbase/Table.h"
#include "edit/ListEdit.h"
#include "edit/PickLists.h"
#include "edit/RecordPrintout.h"
#include "reports/ReportFile.h"
#include "reports/ReportGenerator.h"
#include "reports/TPagePrinter.h"
#include "reports/TPageRecorder.h"
#include "stats/StatsCharts.h"
#include "store/CollectionTable.h"
#include "store/RecordingWorkspace.h"
#include "support/FullDisk.h"
#include "support/IndexCheck.h"
#include "support/QtFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "transfer/DelimitedReader.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ChildProcess;
using testing_support::OnFullDisk;
using testing_support::ParentLink;
using testing_support::ReadBytes;
using testing_support::ScriptedDialogs;
using testing_support::WriteBytes;

// Every file under `folder`, by path.
std::set<QString> FilesUnder(const QString& folder) {
  std::set<QString> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(it.next());
  return files;
}

// What the user was told, one message a line, for the parent to read.
QByteArray Told(const ScriptedDialogs& dialogs) {
  QByteArray out;
  for (const auto& [caption, text] : dialogs.Texts()) {
    out += (caption + u": "_s + text).toUtf8() + '\n';
  }
  return out;
}

// A collection of a few coins in `folder`, with its index.
void MakeCollection(const QString& folder) {
  ScriptedDialogs quiet;
  ASSERT_TRUE(store::MakeNewDB(quiet, folder + u"/MASTER.DBF"_s));
  const auto table =
      dbase::Table::Open((folder + u"/MASTER.DBF"_s).toStdString(), dbase::OpenAccess::kShared);
  for (const char* country : {"Peru", "Chile", "Canada"}) {
    table->Insert();
    table->SetText("Country", country);
    table->SetText("Year", "1967");
    table->Post();
  }
}

std::unique_ptr<dbase::Table> OpenCollection(const QString& folder) {
  return dbase::Table::Open((folder + u"/MASTER.DBF"_s).toStdString(), dbase::OpenAccess::kShared);
}

reports::ReportRunSetup RunSetup(reports::OutputMode mode, const QString& text_file) {
  reports::ReportRunSetup setup;
  setup.mode = mode;
  setup.text_file_name = text_file;
  for (int n = 1; n <= store::kFieldCount; ++n) setup.field_titles[n] = store::DefaultTitle(n);
  setup.sort_levels = {1, 0, 0, 0};
  setup.today = u"12/13/2026"_s;
  return setup;
}

// Three lists with an item each: no list file is empty, so none fits on a full
// disk.
std::unique_ptr<edit::PickLists> FilledLists() {
  auto lists = std::make_unique<edit::PickLists>();
  lists->SetItems(edit::PickList::kCountry, {u"Peru"_s});
  lists->SetItems(edit::PickList::kTopic, {u"Ships"_s, u"Birds"_s});
  lists->SetItems(edit::PickList::kCondition, {u"Mint"_s});
  return lists;
}

int PdfPrinter() { return static_cast<int>(reports::TBaseReport::Printers().size()) - 1; }

struct Save {
  const char* sentence;
  const char* file;  // under the case's folder; it holds an earlier copy
  // Runs in the child, on the full disk: the save, and what the user was told.
  std::function<QByteArray(const QString& folder)> run;
  // Makes the earlier copy (and whatever else the save needs); plain text when
  // not given.
  std::function<void(const QString& folder)> prepare = {};
};

TEST(FullDiskTest, EverySaveTellsOfTheFailureAndKeepsTheEarlierFile) {
  const Save saves[] = {
      {"the global settings", "config/quillbury/VOVIVUZ.INI",
       [](const QString& folder) {
         qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + u"/config"_s));
         store::RecordingWorkspace workspace(folder, false);
         workspace.store::Workspace::WriteGlobalSettings();
         return (workspace.log.join(u'\n') + u'\n').toUtf8();
       }},
      {"the database settings", "COINS.INI",
       [](const QString& folder) {
         store::RecordingWorkspace workspace(folder, false);
         workspace.set_settings_file_path(folder + u"/COINS.INI"_s);
         workspace.store::Workspace::SaveDatabaseSettings();
         return (workspace.log.join(u'\n') + u'\n').toUtf8();
       }},
      {"the database's pick lists", "COINS.001",
       [](const QString& folder) {
         return FilledLists()->SaveAllLists(folder + u"/COINS"_s).value_or(QString()).toUtf8() +
                '\n';
       }},
      {"the default pick lists", "COUNTRY.LST",
       [](const QString& folder) {
         return FilledLists()->SaveDefaultLists(folder).value_or(QString()).toUtf8() + '\n';
       }},
      {"the Miscellaneous list", "MISC.LST",
       [](const QString& folder) {
         edit::PickLists lists;
         return edit::ApplyListEdit(edit::ListKind::kMiscellaneous, {u"Holed"_s}, lists, folder,
                                    QString())
                    .value_or(QString())
                    .toUtf8() +
                '\n';
       }},
      {"a report definition", "VOVIVUZ.URP",
       [](const QString& folder) {
         ScriptedDialogs dialogs;
         reports::ReportFile file(folder, dialogs);
         file.working().ReportName = u"Added"_s;
         const bool saved = file.SaveReport(reports::ReportFile::kAppend).has_value();
         return Told(dialogs) + (saved ? "saved\n" : "");
       },
       [](const QString& folder) {
         ScriptedDialogs quiet;
         reports::ReportFile(folder, quiet).MakeReady();
       }},
      {"a small export, all of it still in the file's buffer", "EXPORT.TXT",
       [](const QString& folder) {
         store::RecordingWorkspace workspace(folder, false);
         workspace.set_current_database_path(folder + u"/MASTER.DBF"_s);
         workspace.OpenTable();
         transfer::ExportJob job;
         job.fields = {1, 3};
         job.path = folder + u"/EXPORT.TXT"_s;
         return transfer::RunExport(workspace, job).value_or(u"exported"_s).toUtf8() + '\n';
       },
       [](const QString& folder) {
         MakeCollection(folder);
         WriteBytes(folder + u"/EXPORT.TXT"_s, "\"an earlier export\"\r\n");
       }},
      {"a report written to a text file", "REPORT.TXT",
       [](const QString& folder) {
         ScriptedDialogs dialogs;
         const auto table = OpenCollection(folder);
         reports::TPageRecorder recorder(dialogs);
         recorder.StreamMode = reports::TStreamMode::smMemory;
         const reports::ReportDefinition definition = reports::BuiltInReportDefinitions()[0];
         reports::ReportGenerator generator(
             definition, *table,
             RunSetup(reports::OutputMode::kTextFile, folder + u"/REPORT.TXT"_s));
         generator.Attach(recorder);
         try {
           if (recorder.Run()) return Told(dialogs) + "printed\n";
         } catch (const reports::ReportWriteError& error) {
           return Told(dialogs) + error.message().toUtf8() + '\n';
         }
         return Told(dialogs);
       },
       [](const QString& folder) {
         MakeCollection(folder);
         WriteBytes(folder + u"/REPORT.TXT"_s, "an earlier report\r\n");
       }},
      {"a report printed to a PDF file", "REPORT.PDF",
       [](const QString& folder) {
         ScriptedDialogs dialogs;
         const auto table = OpenCollection(folder);
         reports::TPagePrinter printer(dialogs);
         printer.SelectPrinter(PdfPrinter());
         printer.PdfFileName = folder + u"/REPORT.PDF"_s;
         const reports::ReportDefinition definition = reports::BuiltInReportDefinitions()[0];
         reports::ReportGenerator generator(definition, *table,
                                            RunSetup(reports::OutputMode::kPrint, QString()));
         generator.Attach(printer);
         return Told(dialogs) + (printer.Run() ? "printed\n" : "");
       },
       [](const QString& folder) {
         MakeCollection(folder);
         WriteBytes(folder + u"/REPORT.PDF"_s, "%PDF-1.4 an earlier report\n%%EOF\n");
       }},
      {"a record printed to a PDF file", "RECORD.PDF",
       [](const QString& folder) {
         ScriptedDialogs dialogs;
         dialogs.QueuePrinter(store::PrintChoice{QString(), folder + u"/RECORD.PDF"_s, 1});
         edit::PrintRecord(dialogs, {u"Country: Peru"_s, u"Year: 1967"_s});
         return Told(dialogs);
       }},
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.sentence);
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString file = folder + u'/' + QString::fromUtf8(save.file);
    if (save.prepare) {
      save.prepare(folder);
    } else {
      QDir().mkpath(QFileInfo(file).absolutePath());
      WriteBytes(file, "an earlier copy\r\n");
    }
    const QByteArray before = ReadBytes(file);
    const std::set<QString> files_before = FilesUnder(folder);

    ChildProcess child(OnFullDisk(0, [&](ParentLink& parent) {
      const QByteArray told = save.run(folder);
      parent.Send(told.constData(), static_cast<size_t>(told.size()));
      return 0;
    }));
    const ChildProcess::Status status = child.Wait(60000);
    ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();
    const QString told = QString::fromUtf8(child.ReceiveRest());

    // One message that names the file; nothing that says it worked.
    const QStringList lines = told.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << told.toStdString();
    EXPECT_TRUE(lines[0].contains(file)) << told.toStdString();
    EXPECT_TRUE(lines[0].contains(u"could not be"_s)) << told.toStdString();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(FilesUnder(folder), files_before);
  }
}

// An import that runs out of room keeps the records it added, says where it
// stopped, and leaves a collection whose index matches it.
TEST(FullDiskTest, AnImportThatRunsOutOfRoomKeepsWhatItAddedAndTheIndexMatches) {
  testing_support::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  MakeCollection(folder);
  QByteArray lines;
  for (int i = 0; i < 3000; ++i) {
    lines += "\"Country " + QByteArray::number(i) + "\",\"" + QByteArray(30, 'x') + "\"\r\n";
  }
  WriteBytes(folder + u"/IN.TXT"_s, lines);
  const qint64 limit = QFileInfo(folder + u"/MASTER.DBF"_s).size() + 100 * 1024;

  ChildProcess child(OnFullDisk(limit, [&](ParentLink& parent) {
    const auto table = OpenCollection(folder);
    QFile file(folder + u"/IN.TXT"_s);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    transfer::DelimitedReader reader(file);
    transfer::FieldTitles titles;
    for (int n = 1; n <= store::kFieldCount; ++n) titles[n - 1] = store::DefaultTitle(n);
    store::DateDisplay dates;
    const transfer::ImportResult result =
        transfer::ImportDelimited(reader, {1, 10}, false, *table, dates, titles);
    const QByteArray told =
        QByteArray::number(result.count) + '\n' + result.error.value_or(u"no error"_s).toUtf8();
    parent.Send(told.constData(), static_cast<size_t>(told.size()));
    return 0;
  }));
  const ChildProcess::Status status = child.Wait(120000);
  ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();
  const QString told = QString::fromUtf8(child.ReceiveRest());
  const qsizetype cut = told.indexOf(u'\n');
  const int added = told.left(cut).toInt();
  const QString error = told.mid(cut + 1);
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 3000);
  EXPECT_TRUE(error.contains(u"The import stopped at line %1."_s.arg(added + 1)))
      << error.toStdString();

  // The next open finds an index the failed run could not finish, and mends it.
  EXPECT_EQ(OpenCollection(folder)->RecordCount(), 3u + static_cast<uint32_t>(added));
  EXPECT_EQ(testing_support::CheckIndex((folder + u"/MASTER.DBF"_s).toStdString()).fault, "");
}

// A workspace in the child on the collection `home`/MASTER.DBF, in record order.
std::unique_ptr<store::RecordingWorkspace> OpenMaster(const QString& home) {
  auto workspace = std::make_unique<store::RecordingWorkspace>(home, false);
  workspace->set_current_database_path(home + u"/MASTER.DBF"_s);
  workspace->set_database_base_path(home + u"/MASTER"_s);
  workspace->set_index_file_path(home + u"/MASTER.MDX"_s);
  workspace->set_settings_file_path(home + u"/MASTER.INI"_s);
  workspace->OpenTable();
  return workspace;
}

// Every file under `folder` with its bytes.
std::map<QString, QByteArray> Contents(const QString& folder) {
  std::map<QString, QByteArray> contents;
  for (const QString& file : FilesUnder(folder)) contents[file] = ReadBytes(file);
  return contents;
}

// A backup or a restore of one kind of file, run on a full disk: it says it failed, the files
// on both sides stay as they were (the older backup, the open collection, the report
// definitions), no scratch file is left beside them, and the collection is still open.
TEST(FullDiskTest, ABackupOrRestoreTellsOfTheFailureAndChangesNoFile) {
  struct Run {
    const char* sentence;
    backup::FileKind kind;
    bool restore;
    // The restored collection is sorted, and the disk has room for its table but not for
    // the index it needs: the failure comes after the copy.
    bool room_for_the_table = false;
  };
  const Run runs[] = {
      {"a table backup", backup::FileKind::kTable, false},
      {"a backup of the lists", backup::FileKind::kLists, false},
      {"a settings backup", backup::FileKind::kSettings, false},
      {"a backup of the report definitions", backup::FileKind::kReports, false},
      {"a table restore over the open collection", backup::FileKind::kTable, true},
      {"a table restore with room for the table but not its index", backup::FileKind::kTable, true,
       true},
      {"a restore of the lists", backup::FileKind::kLists, true},
      {"a settings restore", backup::FileKind::kSettings, true},
      {"a restore of the report definitions", backup::FileKind::kReports, true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.sentence);
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString home = folder + u"/home"_s;
    const QString backups = folder + u"/backups"_s;
    QDir().mkpath(home);
    QDir().mkpath(backups);
    // The collection in use and an older backup of every file, the backup's table the larger.
    MakeCollection(home);
    {
      ScriptedDialogs quiet;
      ASSERT_TRUE(store::MakeNewDB(quiet, backups + u"/MASTER.DBF"_s));
      const auto older = dbase::Table::Open((backups + u"/MASTER.DBF"_s).toStdString(),
                                            dbase::OpenAccess::kShared);
      for (int i = 0; i < (run.room_for_the_table ? 1 : 50); ++i) {
        older->Insert();
        older->SetText("Country", "Backed up " + std::to_string(i));
        older->Post();
      }
    }
    for (const QString& name :
         {u"MASTER.001"_s, u"MASTER.002"_s, u"MASTER.003"_s, u"MASTER.INI"_s, u"VOVIVUZ.URP"_s}) {
      WriteBytes(home + u'/' + name, "in use: " + name.toUtf8() + "\r\n");
      WriteBytes(backups + u'/' + name, "backed up: " + name.toUtf8() + "\r\n");
    }
    const std::map<QString, QByteArray> before = Contents(folder);
    // The disk is one byte short of the table being copied, so the open collection can still
    // be written where it stands; the small files cannot grow at all.
    const QString table_copied = (run.restore ? backups : home) + u"/MASTER.DBF"_s;
    const long limit =
        run.kind == backup::FileKind::kTable
            ? static_cast<long>(QFileInfo(table_copied).size()) + (run.room_for_the_table ? 1 : -1)
            : 0;

    ChildProcess child(OnFullDisk(limit, [&](ParentLink& parent) {
      const auto workspace = OpenMaster(home);
      if (run.room_for_the_table) workspace->sort_settings[home + u"/MASTER.INI"_s] = {1, 0, 0, 0};
      ScriptedDialogs dialogs;
      if (run.restore) {
        backup::RestoreRun(*workspace, dialogs, backup::CopyIo::System())
            .From(run.kind, backups + u"/MASTER.DBF"_s);
      } else {
        backup::BackupRun(*workspace, dialogs, backup::CopyIo::System()).Run(run.kind, backups);
      }
      QByteArray told = Told(dialogs);
      if (workspace->MyTable() != nullptr) {
        told += "open: " + QByteArray::number(workspace->MyTable()->RecordCount());
      }
      parent.Send(told.constData(), static_cast<size_t>(told.size()));
      return 0;
    }));
    const ChildProcess::Status status = child.Wait(60000);
    ASSERT_TRUE(status.exited && status.code == 0) << status.Describe();
    const QString told = QString::fromUtf8(child.ReceiveRest());

    const QString failed =
        run.restore ? u"Error: An error occurred during restore.  Restore not completed."_s
                    : u"Error: An error occurred during backup.  Backup not completed."_s;
    // One message, the engine's words after it when the copy was made; the collection open.
    EXPECT_TRUE(told.startsWith(failed) && told.count(u"Error: "_s) == 1 &&
                told.endsWith(u"\nopen: 3"_s))
        << told.toStdString();
    EXPECT_EQ(told.contains(u"\n\n"_s), run.room_for_the_table) << told.toStdString();
    EXPECT_TRUE(Contents(folder) == before) << "a file changed, appeared or went";
    EXPECT_EQ(testing_support::CheckIndex((home + u"/MASTER.DBF"_s).toStdString()).fault, "");
  }
}

// A chart saved on a full disk, as a drawing or as a picture: the save says it failed and an
// earlier file of the name is left as it was, with nothing beside it.
TEST(FullDiskTest, AChartSavedOnAFullDiskFailsAndKeepsTheEarlierFile) {
  for (const char* name : {"CHART.SVG", "chart.png"}) {
    SCOPED_TRACE(name);
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString file = folder + u'/' + QString::fromLatin1(name);
    WriteBytes(file, "an earlier chart\n");
    const std::map<QString, QByteArray> before = Contents(folder);

    QChart chart;
    chart.setTitle(u"Coins by Decade"_s);
    bool saved = true;
    {
      const testing_support::FullDiskHere full;
      ASSERT_TRUE(full.ok());
      saved = stats::SaveChart(chart, file);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Contents(folder) == before) << "a file changed, appeared or went";
  }
}

}  // namespace
