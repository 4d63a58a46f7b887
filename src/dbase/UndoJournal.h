// The undo record of one change to an index file: the images of the cached blocks an
// operation changed, so that a failure midway puts the blocks back as the last completed
// operation left them. Used by MdxFile, which saves what else an operation changes (header
// fields, tags, blocks freed but not yet written) beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dbase/BlockCache.h"

namespace dbase {

// Blocks that existed before the operation began (pages below the file's size then) have
// their image saved at their first change; blocks appended by the operation are simply
// dropped on undoing it.
class UndoJournal {
 public:
  explicit UndoJournal(BlockCache* cache) : cache_(cache) {}
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // Starts an operation on a file of `file_pages` pages.
  void Begin(uint32_t file_pages);
  // Forgets the record: the operation is complete.
  void Commit();
  // Puts back every block the operation changed and drops those it appended. Must not fail.
  void Abort() noexcept;

  bool active() const { return active_; }
  // The file's page count when the operation began.
  uint32_t start_pages() const { return start_pages_; }

  // Called before the operation changes a cached block: its first change saves its image.
  void BeforeChange(BlockCache::Entry* e);
  // Called before the operation frees a block (which leaves the cache): saves its contents.
  void BeforeFree(uint32_t page);
  // A block freed earlier in the operation and handed out again, about to be written whole:
  // undoing drops it from the cache, and its changes need no image.
  void Reused(BlockCache::Entry* e);

 private:
  using Image = std::array<uint8_t, mdx::kBlockSize>;
  struct Saved {
    uint32_t page;
    std::unique_ptr<Image> image;  // none: the block is dropped on undoing
  };

  void Save(uint32_t page, const uint8_t* data);
  void Recycle();

  BlockCache* cache_;
  bool active_ = false;
  uint64_t serial_ = 0;  // numbers the operations, for BlockCache::Entry::saved_in
  uint32_t start_pages_ = 0;
  std::vector<Saved> saved_;  // oldest first
  // Images kept for reuse, to spare the allocator on every operation.
  std::vector<std::unique_ptr<Image>> spare_;
};

}  // namespace dbase
