// POSIX implementation of the file interface, with open-file-description locks.
#include "dbase/Env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

// Turns an errno value into the C library's message text for FileError messages.
std::string ErrnoText(int err) { return std::strerror(err); }

// Wraps one POSIX descriptor and closes it when destroyed; path() is used only to label errors.
class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // Loops because pread may return fewer bytes than asked. An interrupted call is retried, and a
  // return of zero means end of file, so the count falls short only there. Offsets are absolute,
  // so the descriptor's seek position is neither read nor moved.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw FileError(path(), "read failed: " + ErrnoText(errno), ErrorKind::kIo);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  void WriteAt(uint64_t offset, const void* data, size_t n) override {
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      // Each pass writes the remaining tail at its own offset, so a short write resumes where it
      // stopped. On an error, bytes already written stay in the file.
      ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        throw FileError(path(), "write failed: " + ErrnoText(errno), ErrorKind::kIo);
      }
      done += static_cast<size_t>(put);
    }
  }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      throw FileError(path(), "cannot read its size: " + ErrnoText(errno), ErrorKind::kIo);
    return static_cast<uint64_t>(st.st_size);
  }

  int64_t ModifiedTime() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      throw FileError(path(), "cannot read its time: " + ErrnoText(errno), ErrorKind::kIo);
    // Joins seconds and nanoseconds into one count; for example, 2 s and 500 ns give 2000000500.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }

  void Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      throw FileError(path(), "cannot set its size: " + ErrnoText(errno), ErrorKind::kIo);
    }
  }

  // fdatasync flushes the data and the metadata needed to read it back, such as the size, but not
  // the times.
  void Sync() override {
    if (::fdatasync(fd_) != 0)
      throw FileError(path(), "flush failed: " + ErrnoText(errno), ErrorKind::kIo);
  }

  // Open-file-description locks belong to this descriptor rather than the process, which gives the
  // per-open exclusion; closing the descriptor drops them. A length of 0 reaches to the end of the
  // file, however far it grows.
  bool Lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
    struct flock fl {};
    fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    for (;;) {
      if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
      if (errno == EINTR) continue;
      // Without waiting, a conflict shows as EAGAIN or EACCES, depending on the system, and
      // returns false. Any other error, or any error while waiting, is thrown.
      if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
      throw FileError(path(), "lock failed: " + ErrnoText(errno), ErrorKind::kIo);
    }
  }

  // Uses the same offset and length convention as Lock, and throws nothing whatever fcntl reports.
  void Unlock(uint64_t offset, uint64_t length) override {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kReadOnly: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The mode 0644, narrowed by the umask, takes effect only when kCreate makes a new file.
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
      // errno is saved before the message is built, since that string work may change it.
      const int err = errno;
      throw FileError(path, "cannot open: " + ErrnoText(err),
                      err == ENOENT ? ErrorKind::kNotFound : ErrorKind::kIo);
    }
    return std::make_unique<PosixFile>(path, fd);
  }

  bool Exists(const std::string& path) override {
    struct stat st {};
    // True only for regular files after following symbolic links; folders and missing paths give
    // false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  void Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      throw FileError(path, "cannot delete: " + ErrnoText(errno), ErrorKind::kIo);
    }
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      throw FileError(from, "cannot rename to " + to + ": " + ErrnoText(errno), ErrorKind::kIo);
    }
  }

  std::vector<std::string> FileNames(const std::string& dir) override {
    std::vector<std::string> names;
    // An empty dir means the current folder. A folder that cannot be opened gives an empty list,
    // not an error.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // Exists stats each entry by its full path, so only regular files, including those reached
      // through links, are listed, in readdir's order.
      if (name != "." && name != ".." && Exists((dir.empty() ? "." : dir) + "/" + name)) {
        names.push_back(name);
      }
    }
    ::closedir(d);
    return names;
  }

  std::unique_ptr<File> OpenTemporary() override {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    // The file has no name, so this label stands in for its path in error messages.
    const std::string label = dir + "/(temporary file)";
    // O_TMPFILE makes a file with no directory entry in dir.
    int fd = ::open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
      // File systems without unnamed files: a named one, unlinked at once.
      std::string name = dir + "/quillbury-XXXXXX";
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) throw FileError(label, "cannot create: " + ErrnoText(errno), ErrorKind::kIo);
      ::unlink(name.c_str());
    }
    return std::make_unique<PosixFile>(label, fd);
  }
};

}  // namespace

Env* Env::Default() {
  // Built once on first call, even if threads race to it, and lives until the process exits.
  static PosixEnv env;
  return &env;
}

}  // namespace dbase
