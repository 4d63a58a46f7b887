// Writing a tag's tree in bulk from its keys in order: full leaves left to right, then each
// interior level from the one below. Used by MdxFile, which decides where the nodes go.
#pragma once

#include <cstdint>
#include <functional>

#include "dbase/KeySort.h"
#include "dbase/MdxNode.h"

namespace dbase {

// A tree written by a bulk build.
struct BuiltTree {
  uint32_t root = 0;
  uint32_t first_leaf = 0;
  uint32_t last_leaf = 0;
};

// Writes the entries, in their order, as nodes of `layout`; `store` puts each finished node
// somewhere and returns its page. Nodes of a level share the entries evenly, so no node is
// left nearly empty at the right edge. Throws DatabaseError, with the names `sort_spec`
// gives, when the entries run out before their count.
BuiltTree WriteTree(const mdx::Layout& layout, const SortSpec& sort_spec, SortedKeys& entries,
                    const std::function<uint32_t(const uint8_t* block)>& store);

}  // namespace dbase
