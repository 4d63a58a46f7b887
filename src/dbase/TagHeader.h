// The header block of a tag: the description of the tag and of its tree that the file
// keeps beside the tree, read when the index opens and brought up to date as the tree
// changes. Used by MdxFile.
//
// Tag header block
//   0      4   root node page
//   4      4   pages taken by the tree's nodes
//   8      1   key format flags: 0x10, + 0x08 descending, + 0x40 unique
//   9      1   key type
//   11     1   0x1B
//   12     2   key length
//   14     2   keys per node = (1024 - 12) / key item length
//   16     2   secondary key type: 1 for dates, else 0
//   18     2   key item length = key length + 4, rounded up to a multiple of 4
//   20     1   serial number, bumped whenever the tag changes
//   23     1   unique flag
//   24   221   key expression, NUL-terminated
//   245    1   1 when the tag has a FOR condition
//   246    1   1 when the tag holds any key
//   248    4   page of the leftmost leaf
//   252    4   page of the rightmost leaf
//   257    3   creation date
//   762  262   FOR condition, NUL-terminated
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbase/MdxTag.h"

namespace dbase {
namespace mdx {

// The longest key expression a tag header holds.
inline constexpr size_t kMaxExpressionLength = 220;

// Reads a tag header block into `tag`, whose name and header page are set: key type,
// length and layout, root, size, direction, expression and FOR condition, each checked
// against a file of `pages` pages; `slot_key_type` is the tag table's word on the key type.
// Throws DatabaseError naming the file at `path` and the tag.
void ReadTagHeader(const std::string& path, const uint8_t* th, uint8_t slot_key_type,
                   uint32_t pages, Tag* tag);
// Fills the zeroed header block of a new tag (its tree follows).
void InitTagHeader(const Tag& tag, uint8_t* th);
// Records a changed tree: its root and size, and bumps the serial number other programs
// watch for changes.
void SetTagTree(uint8_t* th, uint32_t root, uint32_t pages_used);
void SetTagHasKeys(uint8_t* th, bool has_keys);
// Records the tree's outermost leaves.
void SetTagLeaves(uint8_t* th, uint32_t first_leaf, uint32_t last_leaf);

}  // namespace mdx
}  // namespace dbase
