#include "backup/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <vector>

namespace backup {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor when the scope ends, unless it was released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reported an error (a network file system may report a
  // failed write only here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// copy_file_range cannot be used between these files; plain reads and writes can.
bool RangeCopyUnsupported(int err) {
  return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF ||
         err == ETXTBSY;
}

CopyResult Transfer(int in, int out, uint64_t total, CopyIo& io, const CopyProgress& progress) {
  // Room for the whole file up front: a full disk shows at once rather than after most of a
  // long copy, and the file lies in one piece. File systems without the call just go on.
  if (total > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(total)) != 0 &&
      (errno == ENOSPC || errno == EFBIG)) {
    return CopyResult::kFailed;
  }
  bool in_kernel = true;
  std::vector<char> buffer;
  uint64_t done = 0;
  for (;;) {
    ssize_t moved = 0;
    if (in_kernel) {
      moved = io.CopyRange(in, out, kCopyBlockSize);
      if (moved < 0) {
        if (errno == EINTR) continue;
        if (!RangeCopyUnsupported(errno)) return CopyResult::kFailed;
        in_kernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kCopyBlockSize);
      moved = ::read(in, buffer.data(), buffer.size());
      if (moved < 0) {
        if (errno == EINTR) continue;
        return CopyResult::kFailed;
      }
      // A block written short means the destination is full: the copy has failed.
      if (moved > 0 && io.Write(out, buffer.data(), static_cast<size_t>(moved)) != moved) {
        return CopyResult::kFailed;
      }
    }
    if (moved == 0) break;
    // Write-back of this block starts now, while the next one is read.
    ::sync_file_range(out, static_cast<off_t>(done), moved, SYNC_FILE_RANGE_WRITE);
    done += static_cast<uint64_t>(moved);
    if (progress && !progress(done, total)) return CopyResult::kCancelled;
  }
  return CopyResult::kCopied;
}

void SyncFolderOf(const QString& path) {
  const Fd dir(::open(Native(QFileInfo(path).absolutePath()).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot flush a folder; the rename itself has happened either way.
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

// ---- CopyIo

CopyIo& CopyIo::System() {
  static CopyIo io;
  return io;
}

std::optional<uint64_t> CopyIo::FreeSpace(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(Native(folder).constData(), &fs) != 0) return std::nullopt;
  return static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
}

ssize_t CopyIo::CopyRange(int from_fd, int to_fd, size_t n) {
  return ::copy_file_range(from_fd, nullptr, to_fd, nullptr, n, 0);
}

ssize_t CopyIo::Write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }

int CopyIo::Sync(int fd) { return ::fdatasync(fd); }

// ---- StagedCopy

StagedCopy::~StagedCopy() { Discard(); }

StagedCopy::StagedCopy(StagedCopy&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      hold_(std::move(other.hold_)) {
  other.temporary_.clear();
}

StagedCopy& StagedCopy::operator=(StagedCopy&& other) noexcept {
  if (this != &other) {
    Discard();
    temporary_ = std::move(other.temporary_);
    destination_ = std::move(other.destination_);
    hold_ = std::move(other.hold_);
    other.temporary_.clear();
  }
  return *this;
}

CopyResult StagedCopy::Stage(const QString& source, const QString& destination, CopyIo& io,
                             const CopyProgress& progress, StagedCopy* staged) {
  *staged = StagedCopy();
  Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return CopyResult::kFailed;
  }
  ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  RemoveLeftovers(destination, "copy");
  QString temporary;
  ScratchHold hold;
  int out_fd = -1;
  for (int attempt = 0; attempt < 100 && out_fd < 0; ++attempt) {
    temporary = UnusedNameBeside(destination, "copy");
    // The new file gets the permissions a new file of this user gets, not the source's: a
    // table restored from read-only media must still be writable.
    out_fd = ::open(Native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out_fd < 0 && errno != EEXIST) break;
    // Another run's tidying took the new file for a leftover: it removes it, this run
    // starts over under another name.
    if (out_fd >= 0 && !hold.Take(temporary)) {
      ::close(out_fd);
      out_fd = -1;
    }
  }
  if (out_fd < 0) return CopyResult::kFailed;
  Fd out(out_fd);

  CopyResult result =
      Transfer(in.get(), out.get(), static_cast<uint64_t>(st.st_size), io, progress);
  if (result == CopyResult::kCopied && io.Sync(out.get()) != 0) result = CopyResult::kFailed;
  if (!out.Close() && result == CopyResult::kCopied) result = CopyResult::kFailed;
  if (result != CopyResult::kCopied) {
    ::unlink(Native(temporary).constData());
    return result;
  }
  staged->temporary_ = temporary;
  staged->destination_ = destination;
  staged->hold_ = std::move(hold);
  return CopyResult::kCopied;
}

bool StagedCopy::Commit() {
  if (temporary_.isEmpty()) return false;
  if (::rename(Native(temporary_).constData(), Native(destination_).constData()) != 0) {
    Discard();
    return false;
  }
  temporary_.clear();
  hold_.Release();
  SyncFolderOf(destination_);
  return true;
}

void StagedCopy::Discard() {
  if (temporary_.isEmpty()) return;
  ::unlink(Native(temporary_).constData());
  temporary_.clear();
  hold_.Release();
}

// ---- ScratchHold

namespace {

enum class Lock { kTaken, kBusy, kUnsupported };

// Locks the whole of the file open as `fd` for writing, without waiting; kBusy when another
// open file holds a lock on it. The lock belongs to this open of the file (not to the
// process), so two runs in one process keep apart too. A file system that keeps no locks
// (kUnsupported) cannot tell a leftover from a file in use.
Lock LockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return Lock::kTaken;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? Lock::kBusy : Lock::kUnsupported;
  }
}

// Whether `fd` is open on the file that `path` names now.
bool StillNamed(int fd, const QString& path) {
  struct stat by_fd {
  }, by_name{};
  return ::fstat(fd, &by_fd) == 0 && ::lstat(Native(path).constData(), &by_name) == 0 &&
         by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

ScratchHold& ScratchHold::operator=(ScratchHold&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool ScratchHold::Take(const QString& path) {
  Release();
  const int fd = ::open(Native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Locked, and still under its name: a tidying run that came first has removed the file
  // before letting go of it, so the name check after the lock tells.
  if (LockWhole(fd) == Lock::kBusy || !StillNamed(fd, path)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void ScratchHold::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void RemoveLeftovers(const QString& path, const char* tag) {
  const QFileInfo info(path);
  const QString prefix = u'.' + info.fileName() + u'.' + QString::fromLatin1(tag) + u'-';
  const QDir folder(info.absolutePath());
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.startsWith(prefix)) continue;
    const QString leftover = folder.absoluteFilePath(name);
    const Fd fd(::open(Native(leftover).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Removed under the lock, so that a run taking the same file finds it gone.
    if (LockWhole(fd.get()) == Lock::kTaken && StillNamed(fd.get(), leftover)) {
      ::unlink(Native(leftover).constData());
    }
  }
}

// ---- Free functions

CopyResult CopyWholeFile(const QString& source, const QString& destination, CopyIo& io,
                         const CopyProgress& progress) {
  StagedCopy staged;
  const CopyResult result = StagedCopy::Stage(source, destination, io, progress, &staged);
  if (result != CopyResult::kCopied) return result;
  return staged.Commit() ? CopyResult::kCopied : CopyResult::kFailed;
}

bool HasRoomFor(const QString& source, const QString& destination, CopyIo& io) {
  const QFileInfo info(source);
  const uint64_t needed = info.exists() ? static_cast<uint64_t>(info.size()) : 0;
  const std::optional<uint64_t> free = io.FreeSpace(QFileInfo(destination).absolutePath());
  return !free || needed <= *free;
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {
  }, sb{};
  if (::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  const auto resolved = [](const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + u'/' +
           info.fileName();
  };
  return resolved(a) == resolved(b);
}

QString UnusedNameBeside(const QString& path, const char* tag) {
  const QFileInfo info(path);
  for (;;) {
    const QString candidate = info.absolutePath() + u"/."_s + info.fileName() + u'.' +
                              QString::fromLatin1(tag) + u'-' +
                              QString::number(QRandomGenerator::global()->generate(), 36);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

}  // namespace backup
