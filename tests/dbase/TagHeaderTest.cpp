/*
 * Tests the functions that write and read the header block of one tag in an MDX index:
 * InitTagHeader writes a tag's description into a zeroed block, SetTagTree, SetTagHasKeys and
 * SetTagLeaves update parts of it, and ReadTagHeader parses it back, checked against a key type
 * letter and a limit given by the caller.
 */
#include <gtest/gtest.h>

#include <array>

#include "dbase/DatabaseError.h"
#include "dbase/TagHeader.h"

namespace dbase {
namespace mdx {
namespace {

using Block = std::array<uint8_t, kBlockSize>;

Tag NameTag() {
  Tag tag;
  tag.info.name = "NAME";
  tag.info.expression = "UPPER(NAME)";
  tag.info.key_type = KeyType::kChar;
  tag.info.key_length = 10;
  tag.info.descending = true;
  tag.layout = MakeLayout(10, ItemLength(10), kNodeRoom / ItemLength(10));
  return tag;
}

TEST(TagHeaderTest, ANewTagReadsBackAsItWasMade) {
  const Tag made = NameTag();
  Block block{};
  InitTagHeader(made, block.data());
  SetTagTree(block.data(), 8, 2);

  Tag read;
  read.info.name = "NAME";
  // The caller gives the key type letter and 10 as the limit that the root must stay below.
  ReadTagHeader("coins.mdx", block.data(), 'C', 10, &read);
  EXPECT_EQ(read.info.key_type, KeyType::kChar);
  EXPECT_EQ(read.info.key_length, 10);
  EXPECT_TRUE(read.info.descending);
  EXPECT_FALSE(read.info.unique);
  EXPECT_EQ(read.info.expression, "UPPER(NAME)");
  EXPECT_EQ(read.info.filter, "");
  EXPECT_EQ(read.layout.item, made.layout.item);
  EXPECT_EQ(read.layout.capacity, made.layout.capacity);
  EXPECT_EQ(read.root, 8u);
  EXPECT_EQ(read.pages_used, 2u);
}

TEST(TagHeaderTest, EachChangeOfTheTreeBumpsTheSerialNumber) {
  Block block{};
  InitTagHeader(NameTag(), block.data());
  SetTagTree(block.data(), 8, 2);
  SetTagTree(block.data(), 10, 4);
  // Two SetTagTree calls leave 2 in byte 20.
  EXPECT_EQ(block[20], 2);
  SetTagHasKeys(block.data(), true);
  SetTagLeaves(block.data(), 6, 8);
  EXPECT_EQ(block[246], 1);
  EXPECT_EQ(block[248], 6);
  EXPECT_EQ(block[252], 8);
}

TEST(TagHeaderTest, ReadingRefusesWhatDoesNotFit) {
  Block block{};
  InitTagHeader(NameTag(), block.data());
  SetTagTree(block.data(), 8, 2);
  Tag read;
  read.info.name = "NAME";
  // The tag table says otherwise of the key type.
  EXPECT_THROW(ReadTagHeader("coins.mdx", block.data(), 'N', 10, &read), DatabaseError);
  // The root lies beyond the file.
  EXPECT_THROW(ReadTagHeader("coins.mdx", block.data(), 'C', 8, &read), DatabaseError);
}

}  // namespace
}  // namespace mdx
}  // namespace dbase
