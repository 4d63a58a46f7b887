/*
 * Tests FreedBlocks, which maps a freed block to the block it links to. Begin opens an operation:
 * Abort rolls back every Set and Unset made since, and Commit keeps them. Write sends each entry
 * from a given page on to the file and drops it from the map, keeping lower pages for later. Clear
 * empties the map.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "dbase/BlockCache.h"
#include "dbase/Bytes.h"
#include "dbase/Env.h"
#include "dbase/FreedBlocks.h"

namespace dbase {
namespace {

TEST(FreedBlocksTest, AbortUndoesWhatTheOperationFreedAndTookBack) {
  FreedBlocks freed;
  freed.Set(10, 0);
  freed.Set(12, 10);

  freed.Begin();
  freed.Set(14, 12);
  freed.Set(12, 0);  // a new link for a block freed before
  freed.Unset(10);
  freed.Abort();

  EXPECT_FALSE(freed.Next(14).has_value());
  EXPECT_EQ(freed.Next(12), 10u);
  EXPECT_EQ(freed.Next(10), 0u);
}

TEST(FreedBlocksTest, CommitKeepsTheChanges) {
  FreedBlocks freed;
  freed.Begin();
  freed.Set(10, 0);
  freed.Commit();
  freed.Begin();
  freed.Abort();
  EXPECT_EQ(freed.Next(10), 0u);
  EXPECT_FALSE(freed.empty());
  freed.Clear();
  EXPECT_TRUE(freed.empty());
}

TEST(FreedBlocksTest, WriteSendsOutTheBlocksFromAPageOn) {
  std::unique_ptr<File> file = Env::Default()->OpenTemporary();
  FreedBlocks freed;
  freed.Set(4, 0);
  freed.Set(8, 4);
  freed.Set(10, 8);

  // Pages 8 and 10 reach the file. Each written block holds its link in its second 32-bit word:
  // page 10 names 8, and page 8 names 4.
  freed.Write(file.get(), 8);
  EXPECT_EQ(freed.Next(4), 0u);  // below the page: kept for later
  EXPECT_FALSE(freed.Next(8).has_value());
  EXPECT_FALSE(freed.Next(10).has_value());
  std::array<uint8_t, mdx::kBlockSize> block{};
  ASSERT_EQ(file->ReadAt(10 * mdx::kPageSize, block.data(), block.size()), block.size());
  EXPECT_EQ(Get32(block.data()), 0u);
  EXPECT_EQ(Get32(block.data() + 4), 8u);
  ASSERT_EQ(file->ReadAt(8 * mdx::kPageSize, block.data(), block.size()), block.size());
  EXPECT_EQ(Get32(block.data() + 4), 4u);

  freed.Write(file.get(), 0);
  EXPECT_TRUE(freed.empty());
}

}  // namespace
}  // namespace dbase
