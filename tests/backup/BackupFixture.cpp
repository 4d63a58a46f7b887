/*
 * Supports the backup tests with four pieces: a CopyIo that can delay, refuse in-kernel copies,
 * run out of space or fail to flush; a helper that builds and fills a collection; a child process
 * that holds a table open; and the fixture that opens MASTER.DBF. FaultIo keeps the bytes that
 * reached the destination in written_, counted across both CopyRange and Write. A single
 * full_after limit therefore covers the in-kernel path and the read-and-write path alike.
 */
#include "BackupFixture.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <thread>

#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"

namespace backup {

std::optional<uint64_t> FaultIo::FreeSpace(const QString& folder) {
  // The test is on has_value, so a free_space set to 0 reports a full disk instead of falling back
  // to the real figure.
  return free_space ? free_space : CopyIo::FreeSpace(folder);
}

ssize_t FaultIo::CopyRange(int from_fd, int to_fd, size_t n) {
  if (block_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(block_delay_ms));
  if (buffered) {
    // EXDEV is what copy_file_range reports across file systems, so the copier must fall back to
    // reading and writing.
    errno = EXDEV;
    return -1;
  }
  if (full_after >= 0) {
    if (written_ >= full_after) {
      errno = ENOSPC;
      return -1;
    }
    // Clamps the block to the bytes left before the limit. With full_after 100, written_ 60 and n
    // 4096, only 40 bytes move, and the next call fails with ENOSPC.
    n = std::min<size_t>(n, static_cast<size_t>(full_after - written_));
  }
  const ssize_t moved = CopyIo::CopyRange(from_fd, to_fd, n);
  if (moved > 0) written_ += moved;
  return moved;
}

ssize_t FaultIo::Write(int fd, const void* data, size_t n) {
  if (block_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(block_delay_ms));
  // Write comes up short instead of failing. With written_ 90, n 50 and full_after 100, n becomes
  // 10; once at the limit, n is 0 and 0 is returned without a system call.
  if (full_after >= 0 && written_ + static_cast<int64_t>(n) > full_after) {
    n = static_cast<size_t>(std::max<int64_t>(full_after - written_, 0));
  }
  const ssize_t put = n == 0 ? 0 : CopyIo::Write(fd, data, n);
  if (put > 0) written_ += put;
  return put;
}

int FaultIo::Sync(int fd) {
  if (fail_sync) {
    errno = EIO;
    return -1;
  }
  return CopyIo::Sync(fd);
}

void MakeCollection(const QString& path, const std::vector<Coin>& coins) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // A local ScriptedDialogs takes whatever MakeNewDB shows, so the fixture's dialogs_ see nothing
  // from the setup.
  testing_support::ScriptedDialogs quiet;
  ASSERT_TRUE(store::MakeNewDB(quiet, path));
  const auto table = dbase::Table::Open(store::NativePath(path), dbase::OpenAccess::kShared);
  for (const Coin& coin : coins) {
    table->Insert();
    table->SetText("Country", coin.country);
    table->SetText("Year", coin.year);
    table->Post();
  }
}

QStringList Countries(dbase::Table& table) {
  QStringList countries;
  table.ForEachRecord([&](uint32_t, const dbase::RecordView& record) {
    countries << QString::fromStdString(record.Text("Country"));
    return true;
  });
  return countries;
}

TableHolder::TableHolder(store::Workspace& workspace, const QString& path) {
  const bool was_open = workspace.MyTable() != nullptr;
  workspace.CloseTable();
  const std::string native = store::NativePath(path);
  // The child opens the table itself, sends 'h' once it holds it, then blocks until the parent's
  // next message.
  child_ = std::make_unique<testing_support::ChildProcess>(
      [native](testing_support::ParentLink& parent) {
        const auto table = dbase::Table::Open(native, dbase::OpenAccess::kShared);
        parent.Send('h');
        parent.Wait();
        return 0;
      });
  char held = 0;
  // holding_ is true only if that byte arrives within the timeout.
  holding_ = child_->Receive(&held, 1, 10000);
  if (was_open) workspace.OpenTable();
}

TableHolder::~TableHolder() {
  // Sending 'x' ends the child's Wait, so its lambda returns; the test fails if the child has not
  // exited within the timeout.
  child_->Send('x');
  EXPECT_TRUE(child_->Wait(10000).exited);
}

QStringList FilesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  return names;
}

// root_ can be built from dir_ because dir_ is declared before it and is therefore constructed
// first.
BackupTest::BackupTest() : root_(QString::fromStdString(dir_.path())) {
  QDir().mkpath(Backups());
  MakeCollection(Master(), {{"Peru", "1997"}, {"Chile", "1990"}, {"Austria", "1985"}});
  OpenMaster();
}

BackupTest::~BackupTest() {
  dialogs_.ExpectAllUsed();
  workspace_.reset();
}

void BackupTest::OpenMaster() {
  workspace_ = std::make_unique<store::RecordingWorkspace>(Home(), false);
  workspace_->set_current_database_path(Master());
  const QString base = store::BasePathOf(Master());
  workspace_->set_database_base_path(base);
  workspace_->set_index_file_path(base + QStringLiteral(".MDX"));
  workspace_->set_settings_file_path(base + QStringLiteral(".INI"));
  workspace_->SetCaption(QStringLiteral("Quillbury Coins 97 (MASTER)"));
  workspace_->OpenTable();
}

}  // namespace backup
