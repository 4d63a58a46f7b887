// A Workspace for tests of the store's logic: the window side and the companion-file steps
// only write a line to a log, and each database's "settings" are just its sort levels, kept
// in a map by settings file path.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

#include "store/Workspace.h"

namespace store {

class RecordingWorkspace : public Workspace {
 public:
  using Workspace::Workspace;
  ~RecordingWorkspace() override { CloseTable(); }

  QStringList log;
  QString caption;
  // Sort levels by settings file path; what ReadDatabaseSettings finds there.
  std::map<QString, SortLevels> sort_settings;
  SortLevels default_sort_levels{};

  void SetViewerOptions() override { log << QStringLiteral("SetViewerOptions"); }
  void DisplayCount() override { log << QStringLiteral("DisplayCount"); }
  void DoFileSpecific() override { log << QStringLiteral("DoFileSpecific"); }
  void SetMenuLastFiles() override { log << QStringLiteral("SetMenuLastFiles"); }
  void SetCaption(const QString& text) override { caption = text; }
  void ShowHelp(const QString& keyword) override { log << QStringLiteral("ShowHelp ") + keyword; }
  void WriteGlobalSettings() override { log << QStringLiteral("WriteGlobalSettings"); }

  void SaveDatabaseSettings() override {
    log << QStringLiteral("SaveDatabaseSettings ") + settings_file_path();
  }
  void ReadDatabaseSettings() override {
    log << QStringLiteral("ReadDatabaseSettings ") + settings_file_path();
    const auto found = sort_settings.find(settings_file_path());
    set_sort_levels(found == sort_settings.end() ? SortLevels{} : found->second);
  }
  void ReadDefaultDatabaseSettings() override {
    log << QStringLiteral("ReadDefaultDatabaseSettings");
    set_sort_levels(default_sort_levels);
  }
  void ReportNotSaved(const QString& message) override {
    log << QStringLiteral("ReportNotSaved ") + message;
  }
  void SavePickLists() override { log << QStringLiteral("SavePickLists ") + database_base_path(); }
  void LoadPickLists() override { log << QStringLiteral("LoadPickLists ") + database_base_path(); }
  void LoadDefaultPickLists() override { log << QStringLiteral("LoadDefaultPickLists"); }

 protected:
  void SearchStateChanged(bool on) override {
    log << (on ? QStringLiteral("SearchOn") : QStringLiteral("SearchOff"));
  }
};

}  // namespace store
