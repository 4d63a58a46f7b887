/*
 * Checks the fixed-size index node block: each item's length padded to four bytes, the layout
 * derived from that length, and agreement between Encode/Decode and the single-item accessors on
 * the bytes they read and write. A leaf holds one pointer per key and an interior node holds one
 * more. The tests also check that padding and unused space are left zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dbase/MdxNode.h"

namespace dbase {
namespace mdx {
namespace {

// A layout with the item padded beyond the key, as for 6-byte keys.
Layout SixByteKeys() { return MakeLayout(6, ItemLength(6), kNodeRoom / ItemLength(6)); }

// Each item is a 4-byte pointer followed by the key, rounded up to four bytes. A 6-byte key gives
// 4 + 6 = 10, padded to 12, and an 8-byte key fills 12 exactly.
TEST(MdxNodeTest, ItemsArePaddedToAMultipleOfFour) {
  EXPECT_EQ(ItemLength(1), 8u);
  EXPECT_EQ(ItemLength(4), 8u);
  EXPECT_EQ(ItemLength(6), 12u);
  EXPECT_EQ(ItemLength(8), 12u);
  const Layout l = SixByteKeys();
  // 84 is kNodeRoom / 12 from the layout above, and merge_below is expected at 21, a quarter of
  // 84.
  EXPECT_EQ(l.capacity, 84u);
  EXPECT_EQ(l.merge_below, 21u);
  EXPECT_EQ(l.At(0), kItemsStart);
  // Item 2 starts two 12-byte items, that is 24 bytes, after item 0.
  EXPECT_EQ(l.At(2), kItemsStart + 24);
}

TEST(MdxNodeTest, LeafRoundTrips) {
  const Layout l = SixByteKeys();
  NodeImage leaf;
  leaf.ptrs = {7, 3, 12};
  leaf.keys = std::string("apple1") + "apple1" + "pear00";
  std::array<uint8_t, kBlockSize> block;
  // Filling with 0xEE lets the checks below show that Encode writes zeros, rather than leaving
  // stale bytes behind.
  block.fill(0xEE);
  Encode(l, leaf, block.data());

  EXPECT_EQ(Count(block.data()), 3u);
  EXPECT_TRUE(IsLeaf(l, block.data()));
  EXPECT_EQ(PtrAt(l, block.data(), 1), 3u);
  EXPECT_EQ(KeyAt(l, block.data(), 2), "pear00");
  // The padding after each key and everything past the items is zero.
  EXPECT_EQ(block[l.At(0) + 4 + 6], 0);
  // Bytes 10 and 11 of the item are the two padding bytes that follow the 4-byte pointer and the
  // 6-byte key.
  EXPECT_EQ(block[l.At(0) + 4 + 7], 0);
  for (size_t i = l.At(3); i < kBlockSize; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;

  const NodeImage back = Decode(l, block.data());
  EXPECT_TRUE(back.leaf);
  EXPECT_EQ(back.ptrs, leaf.ptrs);
  EXPECT_EQ(back.keys, leaf.keys);
  EXPECT_EQ(back.KeyCount(l), 3u);
  EXPECT_EQ(back.Key(l, 1), "apple1");
}

TEST(MdxNodeTest, InteriorNodeKeepsItsLastChild) {
  const Layout l = SixByteKeys();
  NodeImage node;
  node.leaf = false;
  node.ptrs = {4, 6, 8};
  node.keys = std::string("bbbbbb") + "dddddd";
  std::array<uint8_t, kBlockSize> block{};
  Encode(l, node, block.data());

  EXPECT_EQ(Count(block.data()), 2u);
  EXPECT_FALSE(IsLeaf(l, block.data()));
  // Three pointers with two keys: Count reports only the keys, yet the third pointer, the last
  // child, still reads back at index 2.
  EXPECT_EQ(PtrAt(l, block.data(), 2), 8u);

  const NodeImage back = Decode(l, block.data());
  EXPECT_FALSE(back.leaf);
  EXPECT_EQ(back.ptrs, node.ptrs);
  EXPECT_EQ(back.keys, node.keys);
}

TEST(MdxNodeTest, AnInteriorNodeWithoutKeysIsNoLeaf) {
  const Layout l = SixByteKeys();
  NodeImage node;
  node.leaf = false;
  node.ptrs = {10};
  std::array<uint8_t, kBlockSize> block{};
  Encode(l, node, block.data());
  // Count is zero here just as for the empty leaf below, yet the node reads as interior, so IsLeaf
  // does not rely on the key count alone.
  EXPECT_FALSE(IsLeaf(l, block.data()));
  const NodeImage back = Decode(l, block.data());
  EXPECT_FALSE(back.leaf);
  EXPECT_EQ(back.ptrs, std::vector<uint32_t>{10});

  // A default NodeImage encodes as an empty leaf.
  Encode(l, NodeImage{}, block.data());
  EXPECT_TRUE(IsLeaf(l, block.data()));
  EXPECT_EQ(Count(block.data()), 0u);
}

TEST(MdxNodeTest, PutItemWritesInPlace) {
  const Layout l = SixByteKeys();
  std::array<uint8_t, kBlockSize> block;
  block.fill(0xEE);
  // Only item 1's bytes change, its padding included; the neighbouring items keep their 0xEE
  // filler.
  PutItem(l, block.data(), 1, 42, "zzzzzz");
  EXPECT_EQ(PtrAt(l, block.data(), 1), 42u);
  EXPECT_EQ(KeyAt(l, block.data(), 1), "zzzzzz");
  EXPECT_EQ(block[l.At(2) - 1], 0);     // the item's padding
  EXPECT_EQ(block[l.At(1) - 1], 0xEE);  // the item before is untouched
  EXPECT_EQ(block[l.At(2)], 0xEE);      // so is the one after
}

}  // namespace
}  // namespace mdx
}  // namespace dbase
