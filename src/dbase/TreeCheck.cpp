/*
 * Checks an index file's structure by walking it. Every tree node and free-list page claims its
 * block in the shared `seen_` flags, so a block reached twice is reported as corruption. This
 * covers a loop in one tree, a node shared by two trees, or a block in both a tree and the free
 * list, as long as all are walked with the same object. Walk descends a tag recursively and checks
 * depth, even leaf level, record-number range, key order across the whole tag, and that each key
 * lies within the range its parent gives it. Leaf entries go to an optional visitor in tree order,
 * and the largest record number is stored on the tag.
 */
#include "dbase/TreeCheck.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"
#include "dbase/MdxHeader.h"

namespace dbase {

using mdx::CheckCount;
using mdx::CheckTreePage;
using mdx::CompareTagKeys;
using mdx::Count;
using mdx::IsLeaf;
using mdx::kBlockSize;
using mdx::KeyAt;
using mdx::kMaxDepth;
using mdx::kPagesPerBlock;
using mdx::Layout;
using mdx::PageFault;
using mdx::Printable;
using mdx::PtrAt;
using mdx::Tag;
using mdx::TagFault;

TreeCheck::TreeCheck(std::string path, BlockCache* cache, uint32_t pages, uint32_t max_recno)
    : path_(std::move(path)),
      cache_(cache),
      pages_(pages),
      max_recno_(max_recno),
      seen_(pages / kPagesPerBlock + 1) {}

void TreeCheck::Claim(uint32_t page, const std::string& owner) {
  if (!MdxHeader::IsBlockPage(page, pages_)) {
    throw FileError(path_, owner + " names page " + std::to_string(page) + ", outside the file",
                    ErrorKind::kCorrupt);
  }
  if (seen_[page / kPagesPerBlock]) {
    throw FileError(path_,
                    owner + " names page " + std::to_string(page) + ", which is already in use",
                    ErrorKind::kCorrupt);
  }
  seen_[page / kPagesPerBlock] = true;
}

size_t TreeCheck::Walk(Tag& tag, const MdxFile::EntryVisitor* visit) {
  TagWalk walk;
  walk.tag = &tag;
  walk.visit = visit;
  VerifyNode(walk, tag.root, 0, nullptr, nullptr);
  // Leaf entries reach the visitor and this maximum only when the whole walk succeeds without
  // throwing.
  tag.max_recno = walk.largest_recno;
  tag.max_recno_known = true;
  return walk.entries;
}

void TreeCheck::WalkFreeList(uint32_t head, const FreedBlocks& freed) {
  std::array<uint8_t, mdx::kBlockSize> block{};
  for (uint32_t page = head; page != 0;) {
    Claim(page, "the free list");
    // A link still pending in `freed` takes precedence over the one stored in the block. A cycle
    // in the list ends the loop, because Claim throws on the repeated page.
    if (auto link = freed.Next(page)) {
      page = *link;
    } else {
      cache_->Peek(page, block.data());
      page = Get32(block.data() + mdx::kNextFree);
    }
  }
}

void TreeCheck::VerifyNode(TagWalk& walk, uint32_t page, int depth, const std::string* low,
                           const std::string* high) {
  const Tag& tag = *walk.tag;
  const Layout& l = tag.layout;
  CheckTreePage(path_, tag, page, pages_);
  // The depth limit bounds the recursion.
  if (depth >= kMaxDepth) {
    throw TagFault(path_, tag, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  if (seen_[page / kPagesPerBlock]) {
    throw PageFault(path_, tag, page, "is reached twice (a loop or a shared node)");
  }
  seen_[page / kPagesPerBlock] = true;
  std::array<uint8_t, kBlockSize> block{};
  cache_->Peek(page, block.data());
  const uint8_t* d = block.data();
  CheckCount(path_, tag, page, d);
  const uint32_t n = Count(d);
  auto check_bounds = [&](std::string_view key, uint32_t i) {
    if ((low != nullptr && CompareTagKeys(tag, key, *low) < 0) ||
        (high != nullptr && CompareTagKeys(tag, key, *high) > 0)) {
      throw PageFault(path_, tag, page,
                      "key " + std::to_string(i + 1) + " " + Printable(tag.info.key_type, key) +
                          " lies outside the range its parent gives it");
    }
  };
  if (IsLeaf(l, d)) {
    // The first leaf reached fixes the depth that every other leaf must share.
    if (walk.leaf_depth < 0) walk.leaf_depth = depth;
    if (walk.leaf_depth != depth)
      throw PageFault(path_, tag, page, "is a leaf at another depth than the rest");
    for (uint32_t i = 0; i < n; ++i) {
      const std::string_view key = KeyAt(l, d, i);
      const uint32_t recno = PtrAt(l, d, i);
      if (recno == 0 || recno > max_recno_) {
        throw PageFault(
            path_, tag, page,
            "record number " + std::to_string(recno) + " outside 1.." + std::to_string(max_recno_));
      }
      check_bounds(key, i);
      // prev_key carries over from earlier leaves, so order is checked across the whole tag. Equal
      // keys need strictly rising record numbers.
      if (walk.entries > 0) {
        const int c = CompareTagKeys(tag, walk.prev_key, key);
        if (c > 0 || (c == 0 && walk.prev_recno >= recno)) {
          throw PageFault(path_, tag, page,
                          "entry " + Printable(tag.info.key_type, key) + " for record " +
                              std::to_string(recno) + " is out of order");
        }
      }
      walk.prev_key.assign(key);
      walk.prev_recno = recno;
      walk.largest_recno = std::max(walk.largest_recno, recno);
      ++walk.entries;
      if (walk.visit != nullptr) (*walk.visit)(key, recno);
    }
    return;
  }
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < n; ++i) {
    keys.emplace_back(KeyAt(l, d, i));
    check_bounds(keys.back(), i);
    // Interior keys may repeat; only a decrease is rejected.
    if (i > 0 && CompareTagKeys(tag, keys[i - 1], keys[i]) > 0) {
      throw PageFault(path_, tag, page,
                      "interior keys " + std::to_string(i) + " and " + std::to_string(i + 1) +
                          " are out of order");
    }
  }
  std::vector<uint32_t> children;
  for (uint32_t i = 0; i <= n; ++i) children.push_back(PtrAt(l, d, i));
  for (uint32_t i = 0; i <= n; ++i) {
    // Child i is bounded below by key i-1 (or the parent's low) and above by key i (or the
    // parent's high), both ends inclusive. For example, keys B and D give ranges up to B, B to D,
    // and D upward.
    VerifyNode(walk, children[i], depth + 1, i == 0 ? low : &keys[i - 1], i < n ? &keys[i] : high);
  }
}

}  // namespace dbase
