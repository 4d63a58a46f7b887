// The main window's side of store::Workspace for benchmark workers, which have no window:
// there is nothing to show, and a settings or list file that could not be saved is said on
// standard error.
#pragma once

#include <QString>
#include <cstdio>

#include "store/Workspace.h"

namespace bench {

class BenchWorkspace : public store::Workspace {
 public:
  using Workspace::Workspace;
  ~BenchWorkspace() override { CloseTable(); }

  void SetViewerOptions() override {}
  void DisplayCount() override {}
  void DoFileSpecific() override {}
  void SetMenuLastFiles() override {}
  void SetCaption(const QString&) override {}
  void ShowHelp(const QString&) override {}
  void ReportNotSaved(const QString& message) override {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
  void SavePickLists() override {}
  void LoadPickLists() override {}
  void LoadDefaultPickLists() override {}

 protected:
  void SearchStateChanged(bool) override {}
};

}  // namespace bench
