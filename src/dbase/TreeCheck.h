// Checking the trees of an index whole: every node on a block inside the file and reached
// once, no more keys than fit, leaves at one depth, keys in order within and across nodes,
// record numbers in range; and, across a file, that no block has two owners. Used by
// MdxFile's Verify and CheckAll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/BlockCache.h"
#include "dbase/FreedBlocks.h"
#include "dbase/MdxFile.h"
#include "dbase/MdxTag.h"

namespace dbase {

// One check of an index file as it stands: the blocks claimed so far are remembered across
// the walks, so that a block two owners name is found. Reads blocks without adding them to
// the cache.
class TreeCheck {
 public:
  // `pages` is the file's page count; record numbers must lie in 1..max_recno.
  TreeCheck(std::string path, BlockCache* cache, uint32_t pages, uint32_t max_recno);

  // Claims a block for `owner` (a tag's header block, the free list), which names it.
  // Throws DatabaseError when it lies outside the file or is claimed already.
  void Claim(uint32_t page, const std::string& owner);
  // Walks a tag's tree, claiming its nodes and handing each entry to `visit` (null: the
  // entries are only checked) in tag order. Notes the largest record number in the tag;
  // returns the number of entries. Throws DatabaseError naming the tag and the fault.
  size_t Walk(mdx::Tag& tag, const MdxFile::EntryVisitor* visit);
  // Claims the blocks of the free list from `head`; the links of blocks freed but not yet
  // written come from `freed`.
  void WalkFreeList(uint32_t head, const FreedBlocks& freed);

 private:
  // What one walk has met so far.
  struct TagWalk {
    const mdx::Tag* tag = nullptr;
    const MdxFile::EntryVisitor* visit = nullptr;  // null: the entries are only checked
    int leaf_depth = -1;
    // The last entry met, for the order check, and what the walk found.
    std::string prev_key;
    uint32_t prev_recno = 0;
    uint32_t largest_recno = 0;
    size_t entries = 0;
  };

  // Checks the subtree at `page`, whose keys must lie within [low, high] (either may be
  // absent), handing its entries to walk.visit.
  void VerifyNode(TagWalk& walk, uint32_t page, int depth, const std::string* low,
                  const std::string* high);

  std::string path_;
  BlockCache* cache_;
  uint32_t pages_;
  uint32_t max_recno_;
  std::vector<bool> seen_;  // blocks claimed so far, by block number
};

}  // namespace dbase
