// The tree nodes of an index file, one block each: where a tag's nodes put their items and
// how many fit, reading and writing items in place, and a node taken apart and put back
// together. Used by MdxFile, which walks and changes the trees; this knows one node at a time.
//
// Node (one block)
//   0      4   number of keys n
//   4      4   in a free block: page of the next free block (0 ends the list); else 0
//   8    n*L   n items of L = key item length bytes: a 4-byte pointer, then the key,
//              zero-padded to L
//   8+n*L  4   interior node: the pointer to the last child; leaf: 0
//   A leaf's pointers are 1-based record numbers, its items in (key, record number)
//   order. An interior node's pointers are child node pages; each key is the highest key
//   found under the child to its left, and the last child has no key. The non-zero
//   pointer after the last key is what marks a node as interior.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/BlockCache.h"
#include "dbase/Bytes.h"

namespace dbase {
namespace mdx {

inline constexpr size_t kItemsStart = 8;
inline constexpr size_t kNextFree = 4;
inline constexpr size_t kNodeRoom = kBlockSize - kItemsStart - 4;  // keys + the extra pointer

// Where a tag's nodes put their items, and how many fit.
struct Layout {
  size_t key_length = 0;
  size_t item = 0;        // pointer + key, rounded up to a multiple of 4
  uint32_t capacity = 0;  // keys per node
  // A node that falls below this many keys is merged with a neighbour when they fit in one.
  uint32_t merge_below = 0;

  size_t At(uint32_t i) const { return kItemsStart + static_cast<size_t>(i) * item; }
};

// The key item length we give keys of `key_length` bytes: pointer and key, rounded up to a
// multiple of 4. Other programs may pack items tighter, never looser.
inline size_t ItemLength(size_t key_length) { return (key_length + 4 + 3) / 4 * 4; }

Layout MakeLayout(size_t key_length, size_t item, uint32_t capacity);

inline uint32_t Count(const uint8_t* d) { return Get32(d); }
inline uint32_t PtrAt(const Layout& l, const uint8_t* d, uint32_t i) { return Get32(d + l.At(i)); }
inline std::string_view KeyAt(const Layout& l, const uint8_t* d, uint32_t i) {
  return {reinterpret_cast<const char*>(d + l.At(i) + 4), l.key_length};
}
// Leaves and interior nodes look alike; only an interior node has a pointer after its
// last key (every reader of the format tells them apart this way).
inline bool IsLeaf(const Layout& l, const uint8_t* d) { return PtrAt(l, d, Count(d)) == 0; }

inline void PutItem(const Layout& l, uint8_t* d, uint32_t i, uint32_t ptr, std::string_view key) {
  uint8_t* p = d + l.At(i);
  Put32(p, ptr);
  std::memcpy(p + 4, key.data(), l.key_length);
  std::memset(p + 4 + l.key_length, 0, l.item - 4 - l.key_length);
}

// A node taken apart, for the rarer changes (splits, merges, dropped children).
struct NodeImage {
  bool leaf = true;
  std::vector<uint32_t> ptrs;  // leaf: a record number per key; interior: keys + 1 children
  std::string keys;            // key_length bytes each

  size_t KeyCount(const Layout& l) const { return keys.size() / l.key_length; }
  std::string_view Key(const Layout& l, size_t i) const {
    return std::string_view(keys).substr(i * l.key_length, l.key_length);
  }
};

NodeImage Decode(const Layout& l, const uint8_t* d);
// Writes the whole block: what lies beyond the node's items is zeroed.
void Encode(const Layout& l, const NodeImage& node, uint8_t* d);

}  // namespace mdx
}  // namespace dbase
