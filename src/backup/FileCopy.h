// The file copy that backup and restore run, and the free-space test before it.
//
// A copy never puts a half-written file where a good one was: the bytes go to a new file with
// a temporary name beside the destination, are flushed to the disk, and only then does that
// file take the destination's name (StagedCopy::Commit). Until then the destination is left
// exactly as it was; a staged copy that is not committed is removed.
//
// The data moves in the kernel (copy_file_range) where the two file systems allow it, else
// through a buffer; either way in large blocks, with write-back of each block started at once
// so that the final flush has little left to wait for.
#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace backup {

// The system calls a copy makes that a test may want to fail: the free space of a folder's
// file system, and the writes and flush of the destination. The default passes them to the
// system.
class CopyIo {
 public:
  virtual ~CopyIo() = default;

  // The one shared instance that talks to the system.
  static CopyIo& System();

  // Bytes this user may still write in the file system holding `folder` (statvfs); nothing
  // when that cannot be told.
  virtual std::optional<uint64_t> FreeSpace(const QString& folder);
  // As copy_file_range(2) from the current positions of both files.
  virtual ssize_t CopyRange(int from_fd, int to_fd, size_t n);
  // As write(2).
  virtual ssize_t Write(int fd, const void* data, size_t n);
  // As fdatasync(2); 0 on success.
  virtual int Sync(int fd);
};

enum class CopyResult {
  kCopied,     // the whole file is in place (or staged, for StagedCopy::Stage)
  kFailed,     // a file could not be opened, a block was written short, the flush failed
  kCancelled,  // the progress callback asked to stop
};

// Called after each block with the bytes copied so far and the source's size; returning false
// stops the copy. Called on the thread that runs the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// The bytes moved in one step: large enough that the per-block work (the progress call, the
// start of write-back) costs nothing beside the data, small enough that progress moves often.
inline constexpr size_t kCopyBlockSize = size_t{8} << 20;

// A scratch file (a name from UnusedNameBeside) held as in use by this run: until the hold
// ends, RemoveLeftovers in any process leaves the file alone. The hold is a lock on the file
// that the system drops when the process ends, however it ends. Where the file system keeps
// no locks the file is held all the same, and no file there counts as a leftover.
class ScratchHold {
 public:
  ScratchHold() = default;
  ~ScratchHold() { Release(); }
  ScratchHold(ScratchHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ScratchHold& operator=(ScratchHold&& other) noexcept;
  ScratchHold(const ScratchHold&) = delete;
  ScratchHold& operator=(const ScratchHold&) = delete;

  // Holds the file at `path`. False when that name no longer leads to an unheld file: a
  // RemoveLeftovers took it for a leftover first, and the run must choose another name.
  bool Take(const QString& path);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Removes the scratch files of `tag` beside `path` that no run holds: what a run that was
// killed (or lost its power) left behind. Files of runs still going are left alone.
void RemoveLeftovers(const QString& path, const char* tag);

// A copy made under a temporary name beside its destination, waiting to take its name.
class StagedCopy {
 public:
  StagedCopy() = default;
  // Removes the temporary file when it was not committed.
  ~StagedCopy();
  StagedCopy(StagedCopy&& other) noexcept;
  StagedCopy& operator=(StagedCopy&& other) noexcept;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  // Copies `source` byte for byte to a new file beside `destination` and flushes it. On any
  // result but kCopied nothing is left behind and `staged` is empty. Leftovers of killed
  // copies to the same destination are removed first.
  static CopyResult Stage(const QString& source, const QString& destination, CopyIo& io,
                          const CopyProgress& progress, StagedCopy* staged);

  bool staged() const { return !temporary_.isEmpty(); }
  const QString& destination() const { return destination_; }

  // The staged file takes the destination's name, replacing what was there in one step, and
  // the folder is flushed. False (the temporary file removed, the destination untouched) when
  // the rename fails.
  bool Commit();
  // Removes the staged file; the destination stays as it was.
  void Discard();

 private:
  QString temporary_;
  QString destination_;
  // Held from the file's creation until it takes the destination's name or is removed.
  ScratchHold hold_;
};

// Stage and commit in one: the whole file copied to `destination`, or the destination left as
// it was.
CopyResult CopyWholeFile(const QString& source, const QString& destination,
                         CopyIo& io = CopyIo::System(), const CopyProgress& progress = {});

// Whether the file system of `destination`'s folder has room for all of `source`. An older
// file at `destination` does not count as room: it stays until the new copy is complete. True
// when the free space cannot be told (the copy itself then finds out).
bool HasRoomFor(const QString& source, const QString& destination, CopyIo& io);

// Whether the two paths name one file: the same file on disk when both exist (hard links and
// names that differ only in letter case on a file system that ignores case count), else the
// same absolute path with links resolved in the folders.
bool SameFile(const QString& a, const QString& b);

// A name in `path`'s folder, starting with a dot and `path`'s file name, that no file has yet
// (`tag` says what it is for: "copy", "aside"). The file is not created.
QString UnusedNameBeside(const QString& path, const char* tag);

}  // namespace backup
