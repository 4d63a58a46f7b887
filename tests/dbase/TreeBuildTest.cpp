#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "dbase/Env.h"
#include "dbase/TreeBuild.h"

namespace dbase {
namespace {

using Block = std::array<uint8_t, mdx::kBlockSize>;

// Builds a tree of `count` character keys in nodes of three keys, stored in memory.
class TreeBuildTest : public ::testing::Test {
 protected:
  BuiltTree Build(uint32_t count) {
    KeyList keys(4);
    for (uint32_t i = count; i-- > 0;) {
      char key[8];
      std::snprintf(key, sizeof key, "k%03u", i);
      keys.Add(key, i + 1);
    }
    const SortSpec sort_spec{"coins.mdx", "NAME", KeyType::kChar, false, 4};
    SortedKeys sorted(Env::Default(), sort_spec, std::move(keys));
    return WriteTree(layout_, sort_spec, sorted, [&](const uint8_t* block) {
      const uint32_t page = next_page_;
      next_page_ += mdx::kPagesPerBlock;
      std::copy(block, block + mdx::kBlockSize, nodes_[page].begin());
      return page;
    });
  }

  const mdx::Layout layout_ = mdx::MakeLayout(4, mdx::ItemLength(4), 3);
  uint32_t next_page_ = 4;
  std::map<uint32_t, Block> nodes_;
};

TEST_F(TreeBuildTest, LeavesShareTheEntriesAndTheRootComesLast) {
  const BuiltTree built = Build(10);
  // Four leaves of 3, 3, 2 and 2 entries, then a root over them.
  ASSERT_EQ(nodes_.size(), 5u);
  EXPECT_EQ(built.first_leaf, 4u);
  EXPECT_EQ(built.last_leaf, 10u);
  EXPECT_EQ(built.root, 12u);
  const uint8_t* leaf = nodes_[8].data();
  EXPECT_TRUE(mdx::IsLeaf(layout_, leaf));
  EXPECT_EQ(mdx::Count(leaf), 2u);
  EXPECT_EQ(mdx::KeyAt(layout_, leaf, 0), "k006");
  EXPECT_EQ(mdx::PtrAt(layout_, leaf, 0), 7u);

  const uint8_t* root = nodes_[12].data();
  EXPECT_FALSE(mdx::IsLeaf(layout_, root));
  ASSERT_EQ(mdx::Count(root), 3u);
  // Each key is the highest under the child to its left; the last child has none.
  EXPECT_EQ(mdx::KeyAt(layout_, root, 0), "k002");
  EXPECT_EQ(mdx::KeyAt(layout_, root, 1), "k005");
  EXPECT_EQ(mdx::KeyAt(layout_, root, 2), "k007");
  EXPECT_EQ(mdx::PtrAt(layout_, root, 0), 4u);
  EXPECT_EQ(mdx::PtrAt(layout_, root, 3), 10u);
}

TEST_F(TreeBuildTest, NoEntriesMakeOneEmptyLeaf) {
  const BuiltTree built = Build(0);
  ASSERT_EQ(nodes_.size(), 1u);
  EXPECT_EQ(built.root, 4u);
  EXPECT_EQ(built.first_leaf, 4u);
  EXPECT_EQ(built.last_leaf, 4u);
  EXPECT_TRUE(mdx::IsLeaf(layout_, nodes_[4].data()));
  EXPECT_EQ(mdx::Count(nodes_[4].data()), 0u);
}

}  // namespace
}  // namespace dbase
