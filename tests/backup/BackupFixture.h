// What the backup and restore tests share: a file system whose writes, flush and free space
// can be made to fail, and a data folder holding MASTER.DBF open in a recording workspace,
// beside an empty folder to back up to.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/FileCopy.h"
#include "store/RecordingWorkspace.h"
#include "support/ChildProcess.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace backup {

// The system's calls, except where a test says otherwise.
class FaultIo : public CopyIo {
 public:
  // The free space every folder reports; nothing: the real one.
  std::optional<uint64_t> free_space;
  // copy_file_range refuses (as between two file systems), so the copy reads and writes.
  bool buffered = false;
  // Once this many bytes reached the destination, writes come up short and the in-kernel
  // copy reports a full disk. Negative: never.
  int64_t full_after = -1;
  bool fail_sync = false;
  // Each block waits this long first: a copy slow enough to act on while it runs.
  int block_delay_ms = 0;

  std::optional<uint64_t> FreeSpace(const QString& folder) override;
  ssize_t CopyRange(int from_fd, int to_fd, size_t n) override;
  ssize_t Write(int fd, const void* data, size_t n) override;
  int Sync(int fd) override;

 private:
  int64_t written_ = 0;
};

// One coin of a test collection.
struct Coin {
  const char* country;
  const char* year;
};

// A collection at `path` holding `coins` in this order (made anew).
void MakeCollection(const QString& path, const std::vector<Coin>& coins);
// The countries of the table's records in the order it shows them.
QStringList Countries(dbase::Table& table);
// Another process that holds the table at `path` open (shared) until it is destroyed. The
// workspace's own table is closed while the process starts: a forked child shares the files
// open in its parent, and with them their locks, so it would seem to hold the table even
// without opening it.
class TableHolder {
 public:
  TableHolder(store::Workspace& workspace, const QString& path);
  ~TableHolder();
  TableHolder(const TableHolder&) = delete;
  TableHolder& operator=(const TableHolder&) = delete;
  // Whether the process has the table open.
  bool holding() const { return holding_; }

 private:
  std::unique_ptr<testing_support::ChildProcess> child_;
  bool holding_ = false;
};

// The file names in `folder`, hidden ones included, sorted.
QStringList FilesIn(const QString& folder);

class BackupTest : public ::testing::Test {
 protected:
  BackupTest();
  ~BackupTest() override;

  QString Home() const { return root_ + QStringLiteral("/home"); }
  QString Backups() const { return root_ + QStringLiteral("/backups"); }
  QString Master() const { return Home() + QStringLiteral("/MASTER.DBF"); }
  // Opens MASTER.DBF in the workspace as the start-up open does, in natural order.
  void OpenMaster();

  testing_support::TempDir dir_;
  const QString root_;
  testing_support::ScriptedDialogs dialogs_;
  FaultIo io_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
};

}  // namespace backup
