#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "dbase/BlockCache.h"
#include "dbase/Env.h"
#include "dbase/UndoJournal.h"

namespace dbase {
namespace {

using Block = std::array<uint8_t, mdx::kBlockSize>;

// A file of three blocks, each filled with its page number, behind a cache and a journal.
class UndoJournalTest : public ::testing::Test {
 protected:
  UndoJournalTest()
      : file_(Env::Default()->OpenTemporary()), cache_(file_.get(), 16, 16), journal_(&cache_) {
    for (uint32_t page = 0; page < kPages; page += mdx::kPagesPerBlock) {
      Block block;
      block.fill(static_cast<uint8_t>(page));
      file_->WriteAt(page * mdx::kPageSize, block.data(), block.size());
    }
  }

  // Changes a block as MdxFile does: the journal first, then the cache.
  void Change(uint32_t page, uint8_t fill) {
    BlockCache::Ref ref = cache_.Get(page);
    journal_.BeforeChange(ref.entry());
    cache_.MarkDirty(ref.entry());
    ref.entry()->data.fill(fill);
  }

  uint8_t FirstByte(uint32_t page) {
    Block block;
    cache_.Peek(page, block.data());
    return block[0];
  }

  static constexpr uint32_t kPages = 6;
  std::unique_ptr<File> file_;
  BlockCache cache_;
  UndoJournal journal_;
};

TEST_F(UndoJournalTest, AbortPutsBackWhatTheOperationChanged) {
  journal_.Begin(kPages);
  EXPECT_TRUE(journal_.active());
  EXPECT_EQ(journal_.start_pages(), kPages);
  Change(2, 0xA1);
  Change(2, 0xA2);  // a second change keeps the first image
  journal_.BeforeFree(4);
  cache_.Forget(4);
  {
    BlockCache::Ref appended = cache_.Fresh(kPages);  // beyond the file: dropped on undoing
    journal_.BeforeChange(appended.entry());
    cache_.MarkDirty(appended.entry());
  }
  journal_.Abort();

  EXPECT_FALSE(journal_.active());
  EXPECT_EQ(FirstByte(2), 2);
  EXPECT_EQ(FirstByte(4), 4);
  cache_.Flush(/*held=*/false);
  EXPECT_EQ(file_->Size(), kPages * mdx::kPageSize);
}

TEST_F(UndoJournalTest, AbortStopsAtTheLastCommit) {
  journal_.Begin(kPages);
  Change(2, 0xB1);
  journal_.Commit();
  EXPECT_FALSE(journal_.active());

  journal_.Begin(kPages);
  Change(2, 0xB2);
  journal_.Abort();
  EXPECT_EQ(FirstByte(2), 0xB1);
}

TEST_F(UndoJournalTest, ChangesOutsideAnOperationAreNotRecorded) {
  Change(2, 0xC1);
  journal_.Begin(kPages);
  journal_.Abort();
  EXPECT_EQ(FirstByte(2), 0xC1);
}

TEST_F(UndoJournalTest, AReusedBlockIsDroppedOnAbort) {
  // Freed by an earlier operation, and not yet written out as free.
  journal_.Begin(kPages);
  journal_.BeforeFree(4);
  cache_.Forget(4);
  journal_.Commit();

  journal_.Begin(kPages);
  {
    BlockCache::Ref reused = cache_.Fresh(4);
    journal_.Reused(reused.entry());
    journal_.BeforeChange(reused.entry());  // its changes need no image of their own
    cache_.MarkDirty(reused.entry());
    reused.entry()->data.fill(0xD1);
  }
  journal_.Abort();
  EXPECT_EQ(FirstByte(4), 4);  // the cache lets go of it: what the file holds shows again
}

}  // namespace
}  // namespace dbase
