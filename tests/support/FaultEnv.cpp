/*
 * Wraps each file the real Env opens in a FaultFile that asks the owning FaultEnv on every write,
 * truncate and sync, while the Env methods here refuse opens, removals and renames once the armed
 * crash has fired. Write numbers count only writes to watched files, so arming FailWrite,
 * ShortWrite or CrashAt relative to writes_ picks out one write among those the engine makes to
 * the chosen files.
 */
#include "support/FaultEnv.h"

#include "dbase/DatabaseError.h"

namespace testing_support {

class FaultFile final : public dbase::File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<dbase::File> inner)
      : File(inner->path()), env_(env), inner_(std::move(inner)) {}

  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    return inner_->ReadAt(offset, buffer, n);
  }

  // The crash test comes first, so a write at or past crash_at_ throws even when FailWrite or
  // ShortWrite also armed it. Example: with writes_ at 5, CrashAt(2) sets crash_at_ to 7; write 6
  // passes, and writes 7, 8 and on all throw.
  void WriteAt(uint64_t offset, const void* data, size_t n) override {
    if (env_->Watches(path())) {
      const long number = ++env_->writes_;
      if (env_->crash_at_ != 0 && number >= env_->crash_at_) {
        env_->fired_ = true;
        throw dbase::FileError(path(), "write failed (injected crash)", dbase::ErrorKind::kIo);
      }
      if (number == env_->fail_at_) {
        env_->fired_ = true;
        throw dbase::FileError(path(), "write failed (injected fault)", dbase::ErrorKind::kIo);
      }
      if (number == env_->short_at_) {
        env_->fired_ = true;
        // A 512-byte write leaves its first 256 bytes on disk before the throw.
        inner_->WriteAt(offset, data, n / 2);
        throw dbase::FileError(path(), "write cut short (injected fault)", dbase::ErrorKind::kIo);
      }
    }
    inner_->WriteAt(offset, data, n);
  }

  uint64_t Size() override { return inner_->Size(); }
  int64_t ModifiedTime() override { return inner_->ModifiedTime(); }
  // Unlike a write, a truncation is refused for every file once crashed, watched or not.
  void Truncate(uint64_t size) override {
    if (env_->crashed())
      throw dbase::FileError(path(), "truncate failed (injected fault)", dbase::ErrorKind::kIo);
    inner_->Truncate(size);
  }

  void Sync() override {
    if (env_->fail_syncs_ && env_->Watches(path())) {
      throw dbase::FileError(path(), "flush failed (injected fault)", dbase::ErrorKind::kIo);
    }
    inner_->Sync();
  }

  bool Lock(uint64_t offset, uint64_t length, dbase::LockKind kind, bool wait) override {
    return inner_->Lock(offset, length, kind, wait);
  }
  void Unlock(uint64_t offset, uint64_t length) override { inner_->Unlock(offset, length); }

 private:
  FaultEnv* env_;
  std::unique_ptr<dbase::File> inner_;
};

std::unique_ptr<dbase::File> FaultEnv::Open(const std::string& path, dbase::OpenMode mode) {
  if (crashed())
    throw dbase::FileError(path, "cannot open (injected fault)", dbase::ErrorKind::kIo);
  return std::make_unique<FaultFile>(this, base_->Open(path, mode));
}

void FaultEnv::Remove(const std::string& path) {
  if (crashed())
    throw dbase::FileError(path, "cannot delete (injected fault)", dbase::ErrorKind::kIo);
  base_->Remove(path);
}

void FaultEnv::Rename(const std::string& from, const std::string& to) {
  if (fail_renames_ || crashed()) {
    throw dbase::FileError(from, "cannot rename to " + to + " (injected fault)",
                           dbase::ErrorKind::kIo);
  }
  base_->Rename(from, to);
}

// An empty suffix_ compares zero characters and so matches every path.
bool FaultEnv::Watches(const std::string& path) const {
  return path.size() >= suffix_.size() &&
         path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
}

}  // namespace testing_support
