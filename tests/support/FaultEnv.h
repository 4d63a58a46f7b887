// A file system for tests that passes everything to a real Env but can be told to fail:
// the Nth write from now fails outright or stops after part of its bytes, and syncs and
// renames can fail. The engine under test sees only the Env interface and cannot tell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbase/Env.h"

namespace testing_support {

class FaultEnv : public dbase::Env {
 public:
  explicit FaultEnv(dbase::Env* base = dbase::Env::Default()) : base_(base) {}

  // The nth write from now (1 = the next one) to a watched file throws DatabaseError
  // without writing anything.
  void FailWrite(int nth) {
    fail_at_ = writes_ + nth;
    fired_ = false;
  }
  // The nth write from now writes the first half of its bytes, then throws.
  void ShortWrite(int nth) {
    short_at_ = writes_ + nth;
    fired_ = false;
  }
  // From the nth write from now on, every write to a watched file throws without writing,
  // and so do opens, renames and removals: what reaches the disk is what a process killed
  // at that write leaves behind, whatever the engine still tries while it unwinds and closes.
  void CrashAt(int nth) {
    crash_at_ = writes_ + nth;
    fired_ = false;
  }
  // While on, Sync throws DatabaseError.
  void FailSyncs(bool fail) { fail_syncs_ = fail; }
  // While on, Rename throws DatabaseError and leaves both files as they are.
  void FailRenames(bool fail) { fail_renames_ = fail; }
  // Withdraws every pending fault.
  void Clear() {
    fail_at_ = short_at_ = crash_at_ = 0;
    fail_syncs_ = fail_renames_ = false;
  }
  // True once a write armed by FailWrite, ShortWrite or CrashAt has failed, so that a test can tell
  // an injected failure from one the engine made up, and see a failure the engine swallowed.
  bool fired() const { return fired_; }
  bool crashed() const { return crash_at_ != 0 && fired_; }
  // Watches only files whose path ends with `suffix` (every file while it is empty).
  void WatchPathsEndingWith(std::string suffix) { suffix_ = std::move(suffix); }

  // Writes seen on watched files so far, failed ones included.
  long writes() const { return writes_; }

  std::unique_ptr<dbase::File> Open(const std::string& path, dbase::OpenMode mode) override;
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> FileNames(const std::string& dir) override {
    return base_->FileNames(dir);
  }
  // Scratch files are not the table's: they are never made to fail.
  std::unique_ptr<dbase::File> OpenTemporary() override { return base_->OpenTemporary(); }

 private:
  friend class FaultFile;
  bool Watches(const std::string& path) const;

  dbase::Env* base_;
  std::string suffix_;
  long writes_ = 0;
  long fail_at_ = 0;   // write number that fails, 0 for none
  long short_at_ = 0;  // write number that is cut short, 0 for none
  long crash_at_ = 0;  // first write number of those that all fail, 0 for none
  bool fail_syncs_ = false;
  bool fail_renames_ = false;
  bool fired_ = false;
};

}  // namespace testing_support
