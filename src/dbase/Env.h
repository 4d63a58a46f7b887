// The small file interface through which the engine touches the disk. The POSIX
// implementation is the only real one; tests wrap it to inject failed, short and
// interrupted writes without the engine knowing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbase {

enum class OpenMode {
  kReadOnly,   // existing file, reads only
  kReadWrite,  // existing file
  kCreate,     // create or truncate, read and write
};

enum class LockKind { kShared, kExclusive };

class File {
 public:
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& path() const { return path_; }

  // Reads up to n bytes at offset; returns fewer only at the end of the file.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
  // Writes all n bytes at offset or throws DatabaseError (some bytes may have been written).
  virtual void WriteAt(uint64_t offset, const void* data, size_t n) = 0;
  virtual uint64_t Size() = 0;
  virtual void Truncate(uint64_t size) = 0;
  // Flushes written data to stable storage.
  virtual void Sync() = 0;
  // Time of the last change to the file's contents, in nanoseconds.
  virtual int64_t ModifiedTime() = 0;

  // Byte-range locks that belong to this open file (not to the process), so two opens in
  // one process exclude each other. With wait false, returns false at once when another
  // open holds a conflicting lock; with wait true, blocks until the lock is granted.
  virtual bool Lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) = 0;
  virtual void Unlock(uint64_t offset, uint64_t length) = 0;

 protected:
  explicit File(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process-wide POSIX environment.
  static Env* Default();

  // Throws DatabaseError naming the path when the file cannot be opened.
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Removing a missing file is not an error.
  virtual void Remove(const std::string& path) = 0;
  // Atomically replaces `to` with `from`.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Names of the regular files in a folder (empty when it cannot be read).
  virtual std::vector<std::string> FileNames(const std::string& dir) = 0;
  // A new empty file for scratch data (sort runs, an order built for one open), in the
  // temporary folder and without a name there, so that it vanishes when closed or when the
  // process dies. Throws DatabaseError when none can be made.
  virtual std::unique_ptr<File> OpenTemporary() = 0;
};

}  // namespace dbase
