// The first four pages of an index file: the file header, with our stamp in bytes dBase
// leaves unused, and the tag table. Kept in memory as one image, read and written whole;
// used by MdxFile, which owns the tags' header blocks and trees.
//
// File header
//   0      1   version (2)
//   1      3   creation date: year - 1900, month, day
//   4     16   table name without extension, upper case, NUL-padded
//   20     2   pages per block (2)
//   22     2   block size in bytes (1024)
//   24     1   production index flag (1)
//   25     1   tag-table slots (48)
//   26     1   tag-table slot length (32)
//   28     2   tags in use (at most 47: a 48th slot would run into page 4)
//   30     1   next tag number
//   31     1   0x1B
//   32     4   pages in the file; new blocks are appended here
//   36     4   first page of the free-block list, 0 when empty
//   40     4   blocks available (kept as found)
//   44     3   date of last update: year - 1900, month, day
//   48    28   our stamp (dBase leaves these bytes unused):
//                48  4  "QCMX", which tells that a stamp is present
//                52  1  flags: 0x01 = a change to table and index is half done
//                53  3  zero
//                56  4  record count of the table the index covers
//                60  4  how many of those records are marked deleted
//                64  4  generation, bumped by every change
//                68  8  the .DBF's modification time (ns) when the index last matched it,
//                       so that a change made by another program is noticed
//   544  32n   tag table, one slot per tag in use
//
// Tag-table slot
//   0      4   page of the tag's header block
//   4     11   tag name, upper case, NUL-padded
//   15     1   key format (0x10)
//   16     1   left child  }  the slots also form a binary search tree of the names in
//   17     1   right child }  byte order, rooted at slot 1; links are 1-based slot numbers,
//   18     1   parent      }  0 for none
//   19     1   0x02
//   20     1   key type: 'C', 'N' or 'D'
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/BlockCache.h"
#include "dbase/Key.h"
#include "dbase/MdxFile.h"

namespace dbase {
namespace mdx {

// Marks the file header and each tag header block.
inline constexpr uint8_t kMarkerByte = 0x1B;
// The key format byte of a tag-table slot, and the base of a tag header's flags.
inline constexpr uint8_t kKeyFormat = 0x10;

}  // namespace mdx

// The header pages of an open index: the fields the index changes, the tag-table slots, and
// the checks a header read from a file must pass before anything relies on it.
class MdxHeader {
 public:
  static constexpr uint32_t kPages = 4;
  static constexpr size_t kSize = kPages * mdx::kPageSize;
  // Where our stamp lies, to be read and written apart from the rest.
  static constexpr size_t kStampOffset = 48;
  static constexpr size_t kStampLength = 28;

  // Whether `page` starts a block past the header, inside a file of `pages` pages.
  static bool IsBlockPage(uint64_t page, uint64_t pages) {
    return page >= kPages && page % mdx::kPagesPerBlock == 0 && page + mdx::kPagesPerBlock <= pages;
  }

  // The header of a new index without tags, for the table named `table_name`.
  static MdxHeader New(const std::string& table_name);

  static MdxStamp DecodeStamp(const uint8_t* s);
  static void EncodeStamp(const MdxStamp& stamp, uint8_t* s);

  uint8_t* data() { return image_.data(); }
  const uint8_t* data() const { return image_.data(); }

  // Checks a header read from a file of `file_size` bytes named `path`: the block geometry,
  // the tag table's shape, the page count, the free list's start and the tag count. Throws
  // DatabaseError naming the file.
  void Check(uint64_t file_size, const std::string& path) const;

  // Whether the image differs from the file. The setters below mark it so.
  bool dirty() const { return dirty_; }
  void set_dirty(bool dirty) { dirty_ = dirty; }

  uint32_t pages() const;
  void set_pages(uint32_t pages);
  uint32_t free_head() const;
  void set_free_head(uint32_t page);
  int tag_count() const;
  // Sets the date of last update to today.
  void Touch();
  // Puts a stamp already written to the file into the image.
  void PutStamp(const uint8_t* s);

  // A tag-table slot: the tag's header page, its name (trailing blanks dropped) and its key
  // type byte.
  uint32_t SlotHeaderPage(int slot) const;
  std::string SlotName(int slot) const;
  uint8_t SlotKeyType(int slot) const;

  // Fills the next slot for a new tag (its name upper case already) and counts the tag.
  void AddSlot(uint32_t header_page, std::string_view name, KeyType key_type);
  // Takes a slot out, moving the later ones up.
  void RemoveSlot(int slot);
  // Links the slots into a binary search tree of `names`, one a slot.
  void LinkNameTree(const std::vector<std::string_view>& names);

 private:
  static constexpr size_t kTagTable = 544;
  static constexpr size_t kSlotLength = 32;

  uint8_t* Slot(int slot) {
    return image_.data() + kTagTable + static_cast<size_t>(slot) * kSlotLength;
  }
  const uint8_t* Slot(int slot) const {
    return image_.data() + kTagTable + static_cast<size_t>(slot) * kSlotLength;
  }

  std::array<uint8_t, kSize> image_{};
  bool dirty_ = false;
};

}  // namespace dbase
