/*
 * Builds, checks and edits the in-memory image of an index's four header pages: file-header fields
 * at fixed offsets, our stamp at kStampOffset, and 32-byte tag-table slots from offset 544. New
 * fills a fresh image, while an image read from a file must pass Check before its page count, free
 * list or tag count are relied on. Setters and slot edits set dirty_ so the owner knows to write
 * the image back. Slot tree links are set only by LinkNameTree.
 */
#include "dbase/MdxHeader.h"

#include <algorithm>
#include <cstring>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

using mdx::kBlockSize;
using mdx::kPageSize;
using mdx::kPagesPerBlock;

// File header fields.
constexpr size_t kHdrVersion = 0;
constexpr size_t kHdrCreated = 1;
constexpr size_t kHdrTableName = 4;
constexpr size_t kHdrTableNameLength = 16;
constexpr size_t kHdrPagesPerBlock = 20;
constexpr size_t kHdrBlockSize = 22;
constexpr size_t kHdrProduction = 24;
constexpr size_t kHdrSlots = 25;
constexpr size_t kHdrSlotLength = 26;
constexpr size_t kHdrTagCount = 28;
constexpr size_t kHdrNextTag = 30;
constexpr size_t kHdrMarker = 31;
constexpr size_t kHdrPages = 32;
constexpr size_t kHdrFreeHead = 36;
constexpr size_t kHdrUpdated = 44;
constexpr uint8_t kVersion = 2;

// Our stamp, at MdxHeader::kStampOffset.
constexpr char kStampMagic[4] = {'Q', 'C', 'M', 'X'};
constexpr uint8_t kStampDirty = 0x01;

// Tag table.
constexpr int kTagSlots = 48;
constexpr size_t kEntHeaderPage = 0;
constexpr size_t kEntName = 4;
constexpr size_t kEntNameLength = 11;
constexpr size_t kEntKeyFormat = 15;
constexpr size_t kEntLeft = 16;
constexpr size_t kEntRight = 17;
constexpr size_t kEntParent = 18;
constexpr size_t kEntMarker = 19;
constexpr size_t kEntKeyType = 20;
constexpr uint8_t kEntMarkerByte = 0x02;

}  // namespace

// The image starts zeroed, so the tag count, free-list head and stamp bytes stay zero. DecodeStamp
// on a new header finds no magic and reports no stamp.
MdxHeader MdxHeader::New(const std::string& table_name) {
  MdxHeader header;
  uint8_t* h = header.data();
  h[kHdrVersion] = kVersion;
  Today(h + kHdrCreated);
  // A name of exactly 16 characters fills the field with no NUL after it. Shorter names are padded
  // by the zeroed image.
  const std::string name = Upper(table_name).substr(0, kHdrTableNameLength);
  std::memcpy(h + kHdrTableName, name.data(), name.size());
  Put16(h + kHdrPagesPerBlock, kPagesPerBlock);
  Put16(h + kHdrBlockSize, kBlockSize);
  h[kHdrProduction] = 1;
  h[kHdrSlots] = kTagSlots;
  h[kHdrSlotLength] = kSlotLength;
  h[kHdrNextTag] = 1;
  h[kHdrMarker] = mdx::kMarkerByte;
  Put32(h + kHdrPages, kPages);
  Today(h + kHdrUpdated);
  return header;
}

MdxStamp MdxHeader::DecodeStamp(const uint8_t* s) {
  MdxStamp stamp;
  // Without the four magic bytes the default stamp comes back: present false and every count zero.
  if (std::memcmp(s, kStampMagic, sizeof kStampMagic) != 0) return stamp;
  stamp.present = true;
  stamp.dirty = (s[4] & kStampDirty) != 0;
  stamp.records = Get32(s + 8);
  stamp.deleted = Get32(s + 12);
  stamp.generation = Get32(s + 16);
  // The two 32-bit halves are joined low word first: low 5 and high 1 give 2^32 + 5 = 4294967301.
  stamp.table_time =
      static_cast<int64_t>(Get32(s + 20) | static_cast<uint64_t>(Get32(s + 24)) << 32);
  return stamp;
}

void MdxHeader::EncodeStamp(const MdxStamp& stamp, uint8_t* s) {
  // Clearing all 28 bytes first leaves the three bytes after the flags, and any flag bits not set
  // here, zero. The magic is always written, whatever stamp.present says.
  std::memset(s, 0, kStampLength);
  std::memcpy(s, kStampMagic, sizeof kStampMagic);
  s[4] = stamp.dirty ? kStampDirty : 0;
  Put32(s + 8, stamp.records);
  Put32(s + 12, stamp.deleted);
  Put32(s + 16, stamp.generation);
  Put32(s + 20, static_cast<uint32_t>(stamp.table_time));
  // The high word is taken from the unsigned value, so a negative time keeps its bits and
  // DecodeStamp restores the same int64_t.
  Put32(s + 24, static_cast<uint32_t>(static_cast<uint64_t>(stamp.table_time) >> 32));
}

void MdxHeader::Check(uint64_t file_size, const std::string& path) const {
  const auto fault = [&](const std::string& what) {
    return FileError(path, what, ErrorKind::kCorrupt);
  };
  const uint8_t* h = image_.data();
  // Geometry is checked first, since the page arithmetic that follows assumes two 512-byte pages
  // per block.
  if (Get16(h + kHdrPagesPerBlock) != kPagesPerBlock || Get16(h + kHdrBlockSize) != kBlockSize) {
    throw fault("blocks of " + std::to_string(Get16(h + kHdrBlockSize)) + " bytes in " +
                std::to_string(Get16(h + kHdrPagesPerBlock)) +
                " pages; only 1024-byte blocks of two pages are supported");
  }
  if (h[kHdrSlots] != kTagSlots || h[kHdrSlotLength] != kSlotLength) {
    throw fault("tag table of " + std::to_string(h[kHdrSlots]) + " slots of " +
                std::to_string(h[kHdrSlotLength]) + " bytes; expected 48 of 32");
  }
  const uint32_t page_count = pages();
  if (page_count < kPages)
    throw fault("the header counts only " + std::to_string(page_count) + " pages");
  // Widened to 64 bits because a 32-bit page count times 512 overflows 32 bits. For example, a
  // 3000-byte file holds 5 whole pages, so a header claiming 6 (3072 bytes) is refused.
  if (uint64_t{page_count} * kPageSize > file_size) {
    throw fault("the header counts " + std::to_string(page_count) +
                " pages but the file holds only " + std::to_string(file_size / kPageSize) +
                " (truncated?)");
  }
  const uint32_t free_list = free_head();
  // Only the head of the free list is checked here. The rest of the list is not walked.
  if (free_list != 0 && !IsBlockPage(free_list, page_count)) {
    throw fault("the free list starts at page " + std::to_string(free_list) +
                ", outside the file's blocks");
  }
  // The count is a 16-bit field, and Slot(47) would already start at byte 2048, past the image.
  // Refusing more than 47 keeps every slot read within the image.
  if (tag_count() > kMaxTags) {
    throw fault("the header counts " + std::to_string(tag_count()) + " tags; at most 47 fit");
  }
}

uint32_t MdxHeader::pages() const { return Get32(image_.data() + kHdrPages); }
void MdxHeader::set_pages(uint32_t pages) {
  Put32(image_.data() + kHdrPages, pages);
  dirty_ = true;
}
uint32_t MdxHeader::free_head() const { return Get32(image_.data() + kHdrFreeHead); }
void MdxHeader::set_free_head(uint32_t page) {
  Put32(image_.data() + kHdrFreeHead, page);
  dirty_ = true;
}
int MdxHeader::tag_count() const { return Get16(image_.data() + kHdrTagCount); }

// The image is marked dirty only when the stored date differs, so further calls on the same day
// cause no write.
void MdxHeader::Touch() {
  uint8_t today[3];
  Today(today);
  if (std::memcmp(image_.data() + kHdrUpdated, today, 3) != 0) {
    std::memcpy(image_.data() + kHdrUpdated, today, 3);
    dirty_ = true;
  }
}

// dirty_ is left unchanged, because these bytes are already on disk.
void MdxHeader::PutStamp(const uint8_t* s) {
  std::memcpy(image_.data() + kStampOffset, s, kStampLength);
}

uint32_t MdxHeader::SlotHeaderPage(int slot) const { return Get32(Slot(slot) + kEntHeaderPage); }

std::string MdxHeader::SlotName(int slot) const {
  std::string name(reinterpret_cast<const char*>(Slot(slot) + kEntName), kEntNameLength);
  // The name is cut at the first NUL. With no NUL in all 11 bytes, find returns npos and std::min
  // keeps the whole field.
  name.resize(std::min(name.find('\0'), name.size()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

uint8_t MdxHeader::SlotKeyType(int slot) const { return Slot(slot)[kEntKeyType]; }

// The slot used is the one at index tag_count. The caller must keep the count below 47 and the
// name within 11 bytes.
void MdxHeader::AddSlot(uint32_t header_page, std::string_view name, KeyType key_type) {
  const int count = tag_count();
  uint8_t* e = Slot(count);
  std::memset(e, 0, kSlotLength);
  Put32(e + kEntHeaderPage, header_page);
  std::memcpy(e + kEntName, name.data(), name.size());
  e[kEntKeyFormat] = mdx::kKeyFormat;
  e[kEntMarker] = kEntMarkerByte;
  e[kEntKeyType] = static_cast<uint8_t>(key_type);
  Put16(image_.data() + kHdrTagCount, static_cast<uint16_t>(count + 1));
  // The next-tag byte rises by one per slot and wraps past 255.
  image_[kHdrNextTag] = static_cast<uint8_t>(image_[kHdrNextTag] + 1);
  dirty_ = true;
}

void MdxHeader::RemoveSlot(int slot) {
  const int count = tag_count();
  // Later slots move up one place. For example, removing slot 0 of 3 moves 64 bytes, clears slot 2
  // and leaves a count of 2.
  std::memmove(Slot(slot), Slot(slot + 1), static_cast<size_t>(count - slot - 1) * kSlotLength);
  std::memset(Slot(count - 1), 0, kSlotLength);
  Put16(image_.data() + kHdrTagCount, static_cast<uint16_t>(count - 1));
  // The next-tag number is never lowered below 1.
  if (image_[kHdrNextTag] > 1) --image_[kHdrNextTag];
  dirty_ = true;
}

// The tag table doubles as a binary search tree of the names (slot 1 its root, each later
// slot hung below by byte order), with 1-based left, right and parent links.
void MdxHeader::LinkNameTree(const std::vector<std::string_view>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    uint8_t* e = Slot(static_cast<int>(i));
    // Every named slot's links are cleared first, so links copied along by RemoveSlot cannot
    // survive into the new tree.
    e[kEntLeft] = e[kEntRight] = e[kEntParent] = 0;
  }
  for (size_t i = 1; i < names.size(); ++i) {
    size_t at = 0;
    for (;;) {
      uint8_t* e = Slot(static_cast<int>(at));
      // Each name descends from slot index 0, going left only when it is smaller in byte order. A
      // name equal to one above it therefore goes right.
      const bool left = names[i] < names[at];
      uint8_t& link = e[left ? kEntLeft : kEntRight];
      if (link == 0) {
        // Links are stored 1-based so that 0 can mean none. With names {"B","A","C"}, slot 1 gets
        // left link 2 and right link 3, and both of those get parent 1.
        link = static_cast<uint8_t>(i + 1);
        Slot(static_cast<int>(i))[kEntParent] = static_cast<uint8_t>(at + 1);
        break;
      }
      at = link - 1u;
    }
  }
}

}  // namespace dbase
