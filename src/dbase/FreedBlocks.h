// The blocks of an index file freed since its last flush and not yet written, with their
// free-list links, and the writing of them as free blocks. Used by MdxFile, which hands
// blocks out and takes them back; this only remembers them until they reach the file.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dbase/Env.h"

namespace dbase {

// A freed block is not written when it is freed: MdxFile writes it (zeroed, with its
// free-list link) only after the header that no longer refers to it, so a crash in between
// never leaves the header on disk naming a zeroed tag header or node. Freed blocks still form
// the front of the free list (their links are kept here), and are handed out again before
// older free blocks.
class FreedBlocks {
 public:
  // The free-list link of `page` when it is a freed block not yet written.
  std::optional<uint32_t> Next(uint32_t page) const {
    const auto it = links_.find(page);
    if (it == links_.end()) return std::nullopt;
    return it->second;
  }
  bool empty() const { return links_.empty(); }

  // Frees `page`, or changes its link when it is freed already.
  void Set(uint32_t page, uint32_t next);
  // Takes `page` back (it is handed out again); nothing when it is not freed.
  void Unset(uint32_t page);
  void Clear() { links_.clear(); }

  // Changes between Begin and Commit are recorded, so that Abort can undo them.
  void Begin() { recording_ = true; }
  void Commit();
  void Abort() noexcept;

  // Writes the blocks at or beyond `from_page` as free blocks, each with its link, in runs
  // of neighbouring pages, and forgets them. A failed write keeps those not yet written.
  void Write(File* file, uint32_t from_page);

 private:
  struct Change {
    uint32_t page;
    bool was_freed;
    uint32_t next;
  };

  std::unordered_map<uint32_t, uint32_t> links_;
  bool recording_ = false;
  std::vector<Change> log_;
};

}  // namespace dbase
