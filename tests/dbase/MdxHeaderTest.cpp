/*
 * Exercises MdxHeader end to end: a fresh header's defaults and name field, Check's refusal of
 * page counts the file cannot hold and of a misaligned free-list head, the stamp encoding's round
 * trip, and slot addition, removal and tree linking. Slot bytes are read straight from data() to
 * pin down the on-disk layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/MdxHeader.h"

namespace dbase {
namespace {

// Slot i begins at kSlot1 + i * kSlotLength, so slot 2 starts at 544 + 64 = 608.
constexpr size_t kSlot1 = 544;  // the tag table's first slot
constexpr size_t kSlotLength = 32;

TEST(MdxHeaderTest, ANewHeaderPassesItsChecks) {
  const MdxHeader header = MdxHeader::New("coins");
  EXPECT_EQ(header.pages(), MdxHeader::kPages);
  EXPECT_EQ(header.free_head(), 0u);
  EXPECT_EQ(header.tag_count(), 0);
  EXPECT_FALSE(header.dirty());
  // The name is read as a NUL-terminated string at byte 4 and is expected upper-cased.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + 4)), "COINS");
  EXPECT_NO_THROW(header.Check(MdxHeader::kSize, "coins.mdx"));
}

TEST(MdxHeaderTest, CheckRefusesAHeaderCountingMorePagesThanTheFileHolds) {
  MdxHeader header = MdxHeader::New("coins");
  header.set_pages(8);
  EXPECT_TRUE(header.dirty());
  EXPECT_THROW(header.Check(MdxHeader::kSize, "coins.mdx"), DatabaseError);
  // Eight pages fit exactly in a file of eight pages, so only the earlier, too-short size fails.
  EXPECT_NO_THROW(header.Check(8 * mdx::kPageSize, "coins.mdx"));
  header.set_free_head(5);  // not on a block boundary
  EXPECT_THROW(header.Check(8 * mdx::kPageSize, "coins.mdx"), DatabaseError);
}

TEST(MdxHeaderTest, StampRoundTrips) {
  MdxStamp stamp;
  stamp.present = true;
  stamp.dirty = true;
  stamp.records = 1234;
  stamp.deleted = 5;
  stamp.generation = 77;
  // Setting bit 40 makes the time need more than 32 bits, so the round trip shows the encoding
  // keeps the high bits.
  stamp.table_time = int64_t{1} << 40 | 99;
  uint8_t bytes[MdxHeader::kStampLength];
  MdxHeader::EncodeStamp(stamp, bytes);
  const MdxStamp back = MdxHeader::DecodeStamp(bytes);
  EXPECT_TRUE(back.present);
  EXPECT_TRUE(back.dirty);
  EXPECT_EQ(back.records, 1234u);
  EXPECT_EQ(back.deleted, 5u);
  EXPECT_EQ(back.generation, 77u);
  EXPECT_EQ(back.table_time, stamp.table_time);

  // Bytes another program left there are no stamp.
  const MdxHeader fresh = MdxHeader::New("coins");
  EXPECT_FALSE(MdxHeader::DecodeStamp(fresh.data() + MdxHeader::kStampOffset).present);
}

TEST(MdxHeaderTest, SlotsComeAndGoInOrder) {
  MdxHeader header = MdxHeader::New("coins");
  header.AddSlot(4, "YEAR", KeyType::kNumeric);
  header.AddSlot(6, "NAME", KeyType::kChar);
  header.AddSlot(8, "STRUCK", KeyType::kDate);
  EXPECT_EQ(header.tag_count(), 3);
  EXPECT_EQ(header.SlotName(1), "NAME");
  EXPECT_EQ(header.SlotHeaderPage(2), 8u);
  EXPECT_EQ(header.SlotKeyType(0), 'N');

  // Removing slot 0 shifts each later slot down by one, keeping its header page.
  header.RemoveSlot(0);
  EXPECT_EQ(header.tag_count(), 2);
  EXPECT_EQ(header.SlotName(0), "NAME");
  EXPECT_EQ(header.SlotName(1), "STRUCK");
  EXPECT_EQ(header.SlotHeaderPage(1), 8u);
  EXPECT_EQ(header.SlotName(2), "");  // the freed slot is cleared
}

TEST(MdxHeaderTest, SlotsFormATreeOfTheNames) {
  MdxHeader header = MdxHeader::New("coins");
  const std::vector<std::string_view> names = {"MINT", "DATE", "YEAR", "NAME"};
  for (size_t i = 0; i < names.size(); ++i) {
    header.AddSlot(static_cast<uint32_t>(4 + 2 * i), names[i], KeyType::kChar);
  }
  // The expected shape is what inserting the names in slot order into a binary search tree gives:
  // DATE and NAME sort before MINT and YEAR.
  header.LinkNameTree(names);
  auto link = [&](size_t slot, size_t field) {
    return header.data()[kSlot1 + slot * kSlotLength + field];
  };
  // MINT at the root; DATE to its left, YEAR to its right; NAME left of YEAR.
  EXPECT_EQ(link(0, 16), 2);
  EXPECT_EQ(link(0, 17), 3);
  EXPECT_EQ(link(0, 18), 0);
  EXPECT_EQ(link(1, 18), 1);
  EXPECT_EQ(link(2, 16), 4);
  EXPECT_EQ(link(2, 18), 1);
  EXPECT_EQ(link(3, 18), 3);
}

}  // namespace
}  // namespace dbase
