// A tag of an open index as its tree code sees it: what its header block says of it, the
// order of its keys, and the checks and faults that every walk of its tree shares. Used by
// MdxFile and TreeCheck.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/DatabaseError.h"
#include "dbase/Key.h"
#include "dbase/MdxFile.h"
#include "dbase/MdxNode.h"

namespace dbase {
namespace mdx {

// Far deeper than any tree of 2^32 entries gets with at least two children per node; a
// deeper walk means a damaged file.
inline constexpr int kMaxDepth = 40;

struct Tag {
  TagInfo info;
  Layout layout;
  uint32_t header_page = 0;
  uint32_t root = 0;
  uint32_t pages_used = 0;  // pages of the tree's nodes
  bool changed = false;     // since the last Flush: its header block needs updating
  // No entry has a larger record number (when known: after a build, or a Verify, and kept
  // up by Insert). Appended records exceed it, which spares a descent the walk down to the
  // last entry under an interior key equal to theirs.
  bool max_recno_known = false;
  uint32_t max_recno = 0;
};

// Compares keys in the tag's order (its direction included).
int CompareTagKeys(const Tag& tag, std::string_view a, std::string_view b);

// A key as a fault report shows it: as text, quoted, without trailing blanks.
std::string Printable(KeyType type, std::string_view key);

// Faults of the tag in the index at `path`; those found in the file are corruption unless
// said otherwise.
DatabaseError TagFault(const std::string& path, const Tag& tag, const std::string& what,
                       ErrorKind kind = ErrorKind::kCorrupt);
DatabaseError PageFault(const std::string& path, const Tag& tag, uint32_t page,
                        const std::string& what);

// Refuses a tree page that is no block inside a file of `pages` pages.
void CheckTreePage(const std::string& path, const Tag& tag, uint32_t page, uint32_t pages);
// Refuses a node holding more keys than fit.
void CheckCount(const std::string& path, const Tag& tag, uint32_t page, const uint8_t* d);

}  // namespace mdx
}  // namespace dbase
