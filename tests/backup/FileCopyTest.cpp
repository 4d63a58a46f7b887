/*
 * Tests CopyWholeFile, HasRoomFor, RemoveLeftovers and SameFile against real files in a temporary
 * folder, with a FaultIo passed to each copy or room check so that cases can switch between a
 * kernel copy and a buffered one, inject a full disk, fail the flush or report a chosen free
 * space. Each table-driven test writes its source and any older destination, runs the call, and
 * then checks the result, the destination bytes and that the folder holds no files beyond the
 * expected names. The leftovers test adds a child process that holds one scratch file, so the copy
 * has to tell a live run's file from a dead one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "BackupFixture.h"
#include "backup/FileCopy.h"
#include "support/QtFiles.h"
#include "support/TempDir.h"

namespace backup {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Bytes that differ from block to block, so a block copied twice or skipped shows.
QByteArray Pattern(qsizetype size, char seed) {
  // Uninitialized skips zero-filling because the loop below writes every byte.
  QByteArray bytes(size, Qt::Uninitialized);
  // For seed 3 the bytes start 3, 10, 17, and from i = 4093 onward every byte is one higher than
  // the plain 7-step sequence, so the pattern keeps changing across block boundaries.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 4093);
  return bytes;
}

class FileCopyTest : public ::testing::Test {
 protected:
  // Both helpers turn the TempDir's std::string paths into QStrings for the Qt-facing calls.
  QString Path(const char* name) const { return QString::fromStdString(dir_.File(name)); }
  QString Folder() const { return QString::fromStdString(dir_.path()); }

  testing_support::TempDir dir_;
  // Shared by all cases of a test, so a test that changes a fault setting per case must reset or
  // overwrite it each time.
  FaultIo io_;
};

TEST_F(FileCopyTest, CopiesEveryByteAndLeavesNothingElseBehind) {
  // Sizes are built from the copy block size so the multi-block cases cross block boundaries and
  // end with a partial block of 5 bytes.
  const qsizetype block = static_cast<qsizetype>(kCopyBlockSize);
  struct Case {
    const char* name;
    qsizetype size;
    // false picks the kernel copy path, true the path through a user-space buffer.
    bool buffered;
  };
  const Case cases[] = {
      {"an empty file", 0, false},
      {"one byte", 1, false},
      {"three blocks and a bit in the kernel", 3 * block + 5, false},
      {"three blocks and a bit through the buffer", 3 * block + 5, true},
  };
  // Each case rewrites both files, so no case depends on what an earlier one left.
  for (const Case& c : cases) {
    const QByteArray bytes = Pattern(c.size, 3);
    WriteBytes(Path("source.dbf"), bytes);
    // An older, longer copy is replaced whole, not overwritten in part.
    WriteBytes(Path("copy.dbf"), Pattern(c.size + 100, 9));
    io_.buffered = c.buffered;
    // Kept from the last progress call; for an empty file the callback may never run, which is why
    // last_total is checked only when size is above zero.
    uint64_t last_done = 0, last_total = 0;
    const CopyResult result = CopyWholeFile(Path("source.dbf"), Path("copy.dbf"), io_,
                                            [&](uint64_t done, uint64_t total) {
                                              // Progress must rise strictly on every call, so a
                                              // block reported twice or a call with no new bytes
                                              // fails the case.
                                              EXPECT_GT(done, last_done) << c.name;
                                              last_done = done;
                                              last_total = total;
                                              // Returning true lets the copy go on; the failure
                                              // test returns false to cancel.
                                              return true;
                                            });
    EXPECT_EQ(result, CopyResult::kCopied) << c.name;
    EXPECT_TRUE(ReadBytes(Path("copy.dbf")) == bytes) << c.name;
    // The final progress report must account for every byte of the source.
    EXPECT_EQ(last_done, static_cast<uint64_t>(c.size)) << c.name;
    if (c.size > 0) {
      EXPECT_EQ(last_total, static_cast<uint64_t>(c.size)) << c.name;
    }
    // Only the two named files may remain, so a scratch file left over from the copy fails the
    // case.
    EXPECT_EQ(FilesIn(Folder()), (QStringList{u"copy.dbf"_s, u"source.dbf"_s})) << c.name;
  }
}

TEST_F(FileCopyTest, AFailedCopyLeavesTheOlderCopyAsItWas) {
  // Two whole blocks plus 17 bytes, so a fault after one block and 10 bytes lands inside the
  // second block.
  const qsizetype size = 2 * static_cast<qsizetype>(kCopyBlockSize) + 17;
  struct Case {
    const char* name;
    bool buffered;
    // The number of bytes the fake disk accepts before it reports full; -1 is used in the cases
    // whose fault is the flush or a cancel instead.
    int64_t full_after;
    bool fail_sync;
    bool cancel;
  };
  const Case cases[] = {
      {"a block written short", true, static_cast<int64_t>(kCopyBlockSize) + 10, false, false},
      {"the disk full in the kernel copy", false, static_cast<int64_t>(kCopyBlockSize) + 10, false,
       false},
      {"a disk full from the first byte", true, 0, false, false},
      {"the flush failing", false, -1, true, false},
      {"a copy stopped half-way", false, -1, false, true},
  };
  // A 1000-byte older copy, shorter than the source, so any partial write over it would change its
  // bytes or length.
  const QByteArray older = Pattern(1000, 1);
  for (const Case& c : cases) {
    WriteBytes(Path("source.dbf"), Pattern(size, 5));
    WriteBytes(Path("copy.dbf"), older);
    // Resetting the FaultIo keeps one case's fault from leaking into the next.
    io_ = FaultIo();
    io_.buffered = c.buffered;
    io_.full_after = c.full_after;
    io_.fail_sync = c.fail_sync;
    const CopyResult result = CopyWholeFile(
        Path("source.dbf"), Path("copy.dbf"), io_,
        [&](uint64_t done, uint64_t) { return !(c.cancel && done > kCopyBlockSize); });
    EXPECT_EQ(result, c.cancel ? CopyResult::kCancelled : CopyResult::kFailed) << c.name;
    // Whatever the failure, the destination must still hold exactly the older bytes, which means
    // the new data was never written over it in place.
    EXPECT_TRUE(ReadBytes(Path("copy.dbf")) == older) << c.name;
    EXPECT_EQ(FilesIn(Folder()), (QStringList{u"copy.dbf"_s, u"source.dbf"_s})) << c.name;
  }
}

// A copy killed part-way leaves its scratch file behind; the next copy to that destination
// removes it, but never the scratch file of a copy still running (here in another process),
// nor files that are not that destination's scratch files.
TEST_F(FileCopyTest, TheNextCopyRemovesLeftoversButNoFileARunHolds) {
  WriteBytes(Path("source.dbf"), "new");
  // Near-miss names: a different suffix, a different destination name, another file's scratch
  // name, and one without the leading dot; none of these may be removed.
  const QStringList others = {u".copy.dbf.kept-1"_s, u".copy.dbfx.copy-1"_s, u".other.dbf.copy-1"_s,
                              u"copy.dbf.copy-1"_s};
  for (const QString& name : others) WriteBytes(Folder() + u'/' + name, "other");
  // Matches the scratch pattern for copy.dbf and is held by no process, so the copy is expected to
  // delete it.
  WriteBytes(Path(".copy.dbf.copy-killed"), "left by a killed copy");
  WriteBytes(Path(".copy.dbf.copy-running"), "a copy in progress");
  // The child takes a hold on the running scratch file and reports 'h' if it got it, then blocks
  // until the parent sends a byte, keeping the hold alive for the copy below.
  testing_support::ChildProcess running([this](testing_support::ParentLink& parent) {
    ScratchHold hold;
    parent.Send(hold.Take(Path(".copy.dbf.copy-running")) ? 'h' : 'n');
    parent.Wait();
    return 0;
  });
  char held = 0;
  // Waits up to the 10000 timeout for the child's one-byte answer before going on, so the copy
  // never starts before the hold is in place.
  ASSERT_TRUE(running.Receive(&held, 1, 10000));
  ASSERT_EQ(held, 'h');

  ASSERT_EQ(CopyWholeFile(Path("source.dbf"), Path("copy.dbf"), io_), CopyResult::kCopied);
  QStringList expected = others;
  // The killed run's file is gone from the expected list, while the held scratch file and every
  // near-miss name must stay.
  expected << u".copy.dbf.copy-running"_s << u"copy.dbf"_s << u"source.dbf"_s;
  expected.sort();
  EXPECT_EQ(FilesIn(Folder()), expected);
  // The copy in progress could not have its file taken from it.
  ScratchHold hold;
  // A second hold fails while the child still holds the file, so Take is exclusive across
  // processes.
  EXPECT_FALSE(hold.Take(Path(".copy.dbf.copy-running")));
  // Releases the child, and the wait confirms it exited, so its hold is gone before the final
  // removal.
  running.Send('x');
  EXPECT_TRUE(running.Wait(10000).exited);
  // Once that run is gone its file is a leftover too.
  RemoveLeftovers(Path("copy.dbf"), "copy");
  EXPECT_FALSE(QFile::exists(Path(".copy.dbf.copy-running")));
}

TEST_F(FileCopyTest, FilesThatCannotBeOpenedFailTheCopy) {
  WriteBytes(Path("source.dbf"), "abc");
  // Covers a missing source, a destination in a folder that does not exist, and a folder used as a
  // source; all three must fail.
  EXPECT_EQ(CopyWholeFile(Path("missing.dbf"), Path("copy.dbf"), io_), CopyResult::kFailed);
  EXPECT_EQ(CopyWholeFile(Path("source.dbf"), Path("no-such-folder/copy.dbf"), io_),
            CopyResult::kFailed);
  // A folder is no file to copy.
  QDir().mkpath(Path("folder.dbf"));
  EXPECT_EQ(CopyWholeFile(Path("folder.dbf"), Path("copy.dbf"), io_), CopyResult::kFailed);
  // None of the failed copies may leave a destination file behind.
  EXPECT_FALSE(QFile::exists(Path("copy.dbf")));
}

TEST_F(FileCopyTest, ACopyFromAReadOnlyFileCanBeWrittenAfterwards) {
  WriteBytes(Path("source.dbf"), "abc");
  // Owner read only, so a copy that kept the source's permissions as they are would not be
  // writable.
  QFile::setPermissions(Path("source.dbf"), QFile::ReadOwner);
  ASSERT_EQ(CopyWholeFile(Path("source.dbf"), Path("copy.dbf"), io_), CopyResult::kCopied);
  // The copy's owner must be able to write it even though the source could not be written.
  EXPECT_TRUE(QFile::permissions(Path("copy.dbf")) & QFile::WriteOwner);
}

TEST_F(FileCopyTest, TheFreeSpaceMustHoldTheWholeFileBesideAnyOlderCopy) {
  WriteBytes(Path("source.dbf"), QByteArray(1000, 'x'));
  struct Case {
    const char* name;
    std::optional<uint64_t> free;
    // With -1 the destination file is removed and not rewritten, so there is no older copy.
    qsizetype older;  // size of an older copy at the destination, -1 for none
    bool room;
  };
  const Case cases[] = {
      {"more free than the file", 1001, -1, true},
      {"exactly the file", 1000, -1, true},
      {"one byte short", 999, -1, false},
      // The older copy stays until the new one is complete, so it frees nothing.
      {"one byte short with an older copy", 999, 500, false},
      {"the free space unknown", std::nullopt, -1, true},
  };
  for (const Case& c : cases) {
    // Removing the copy first keeps an older copy from one case out of the next.
    QFile::remove(Path("copy.dbf"));
    if (c.older >= 0) WriteBytes(Path("copy.dbf"), QByteArray(c.older, 'o'));
    io_.free_space = c.free;
    // Without a free_space figure from the FaultIo, the check falls through to the real file
    // system.
    if (!c.free) {
      // The real statvfs answers here; the unknown case is a folder that does not exist.
      EXPECT_TRUE(HasRoomFor(Path("source.dbf"), Path("gone/copy.dbf"), io_)) << c.name;
      continue;
    }
    EXPECT_EQ(HasRoomFor(Path("source.dbf"), Path("copy.dbf"), io_), c.room) << c.name;
  }
}

// The links are made with POSIX link and symlink, so these cases depend on a file system that
// supports both.
TEST_F(FileCopyTest, SameFileSeesOneFileUnderEveryName) {
  WriteBytes(Path("a.dbf"), "a");
  WriteBytes(Path("b.dbf"), "b");
  QDir().mkpath(Path("sub"));
  ASSERT_EQ(::link(dir_.File("a.dbf").c_str(), dir_.File("sub/linked.dbf").c_str()), 0);
  // alias points at the whole temporary folder, so alias/x names the same place as x.
  ASSERT_EQ(::symlink(dir_.path().c_str(), dir_.File("alias").c_str()), 0);
  struct Case {
    const char* name;
    QString a, b;
    bool same;
  };
  const Case cases[] = {
      {"one path", Path("a.dbf"), Path("a.dbf"), true},
      {"through ..", Path("sub/../a.dbf"), Path("a.dbf"), true},
      {"a hard link", Path("sub/linked.dbf"), Path("a.dbf"), true},
      {"through a linked folder", Path("alias/a.dbf"), Path("a.dbf"), true},
      {"a missing file through a linked folder", Path("alias/new.dbf"), Path("new.dbf"), true},
      {"two files", Path("a.dbf"), Path("b.dbf"), false},
      {"names differing in case", Path("a.dbf"), Path("A.dbf"), false},
      {"a file and a missing one", Path("a.dbf"), Path("sub/a.dbf"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.name;
}

}  // namespace
}  // namespace backup
