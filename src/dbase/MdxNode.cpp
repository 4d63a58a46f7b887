/*
 * Sizes a tag's nodes and converts a block to and from a NodeImage for splits and merges.
 */
#include "dbase/MdxNode.h"

#include <algorithm>

namespace dbase {
namespace mdx {

Layout MakeLayout(size_t key_length, size_t item, uint32_t capacity) {
  Layout l;
  l.key_length = key_length;
  l.item = item;
  l.capacity = capacity;
  // A quarter of the capacity, but at least 1: capacity 30 gives 7, capacity 3 gives 1.
  l.merge_below = std::max<uint32_t>(1, capacity / 4);
  return l;
}

NodeImage Decode(const Layout& l, const uint8_t* d) {
  NodeImage node;
  const uint32_t n = Count(d);
  node.leaf = IsLeaf(l, d);
  for (uint32_t i = 0; i < n; ++i) {
    node.ptrs.push_back(PtrAt(l, d, i));
    node.keys.append(KeyAt(l, d, i));
  }
  // Only an interior node has n + 1 pointers. The last one is read from the item slot after the
  // n-th key.
  if (!node.leaf) node.ptrs.push_back(PtrAt(l, d, n));
  return node;
}

void Encode(const Layout& l, const NodeImage& node, uint8_t* d) {
  std::memset(d, 0, kBlockSize);
  const auto n = static_cast<uint32_t>(node.KeyCount(l));
  Put32(d, n);
  for (uint32_t i = 0; i < n; ++i) PutItem(l, d, i, node.ptrs[i], node.Key(l, i));
  if (!node.leaf) Put32(d + l.At(n), node.ptrs[n]);
}

}  // namespace mdx
}  // namespace dbase
