// The blocks of an index file held in memory: a cache of the blocks read and of those
// changed but not yet written, and the writer that sends neighbouring blocks out in one
// write. Used by MdxFile, which knows what the blocks mean; these know only pages.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dbase/Env.h"

namespace dbase {
namespace mdx {

// Pointers count 512-byte pages; a block is two of them.
inline constexpr uint64_t kPageSize = 512;
inline constexpr size_t kBlockSize = 1024;
inline constexpr uint32_t kPagesPerBlock = 2;
// The most blocks one write carries (a run of neighbouring pages).
inline constexpr uint32_t kRunBlocks = 64;

}  // namespace mdx

// Gathers blocks bound for neighbouring pages into one write, so that writing out a tree
// costs a system call per run of blocks instead of one per block.
class RunWriter {
 public:
  explicit RunWriter(File* file) : file_(file), buffer_(mdx::kRunBlocks * mdx::kBlockSize) {}

  // Queues a block; what was queued before it goes out first unless `page` continues it.
  void Put(uint32_t page, const uint8_t* block) {
    if (count_ > 0 && (page != first_ + count_ * mdx::kPagesPerBlock || count_ == mdx::kRunBlocks))
      Drain();
    if (count_ == 0) first_ = page;
    std::memcpy(buffer_.data() + count_ * mdx::kBlockSize, block, mdx::kBlockSize);
    ++count_;
  }
  // How many queued blocks a failing Drain would leave unwritten.
  size_t queued() const { return count_; }

  void Drain() {
    if (count_ == 0) return;
    file_->WriteAt(uint64_t{first_} * mdx::kPageSize, buffer_.data(), count_ * mdx::kBlockSize);
    count_ = 0;
  }

 private:
  File* file_;
  std::vector<uint8_t> buffer_;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

// The blocks read from and bound for the file. Clean blocks are kept up to one limit.
// Changed blocks stay in memory until Flush, up to a second, larger limit, so that a bulk
// load or build writes most blocks once, in page order, instead of writing blocks early and
// reading them back; beyond that limit the oldest changed block is written early, which keeps
// the memory of any table within the engine's budget.
//
// Each kind sits on a list in the order it joined; a block used since it joined gets a
// second chance at the front when its turn to go comes. That is close to least recently
// used without the cost of relinking on every use, which touches two more blocks' worth of
// memory at random on every step of a descent.
class BlockCache {
 public:
  struct Entry {
    uint32_t page = 0;
    bool dirty = false;
    int pins = 0;
    uint64_t used = 0;      // when last handed out
    uint64_t queued = 0;    // when it last joined its list
    uint64_t saved_in = 0;  // the operation that saved this block's image for undoing
    Entry* newer = nullptr;
    Entry* older = nullptr;
    std::array<uint8_t, mdx::kBlockSize> data{};
  };

  // Keeps a block in the cache (no eviction) for as long as it lives.
  class Ref {
   public:
    Ref() = default;
    explicit Ref(Entry* e) : e_(e) { ++e_->pins; }
    Ref(Ref&& other) noexcept : e_(std::exchange(other.e_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
      if (this != &other) {
        Release();
        e_ = std::exchange(other.e_, nullptr);
      }
      return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Release(); }

    const uint8_t* data() const { return e_->data.data(); }
    uint32_t page() const { return e_->page; }
    Entry* entry() const { return e_; }

   private:
    void Release() {
      if (e_ != nullptr) --e_->pins;
      e_ = nullptr;
    }
    Entry* e_ = nullptr;
  };

  BlockCache(File* file, size_t clean_limit, size_t dirty_limit) : file_(file) {
    SetLimits(clean_limit, dirty_limit);
  }

  void SetLimits(size_t clean_limit, size_t dirty_limit);

  // Pages that are never written early, only by Flush(true): the tag headers that the
  // header on disk lists, which must not change before that header does.
  void SetHeld(std::vector<uint32_t> pages);
  bool Held(uint32_t page) const { return std::binary_search(held_.begin(), held_.end(), page); }

  Ref Get(uint32_t page);

  // A block that is about to be written whole: no need to read it first.
  Ref Fresh(uint32_t page);

  // Puts a block image back without evicting anything (used while undoing an operation,
  // which must not fail).
  void Restore(uint32_t page, const uint8_t* data);

  // The current contents of a block without adding it to the cache, so that long
  // scans do not push the tree's upper levels out.
  void Peek(uint32_t page, uint8_t* out);

  // Drops a block without writing it (it was freed: its contents go out apart).
  void Forget(uint32_t page);

  void MarkDirty(Entry* e);

  bool HasDirty() const { return dirty_.count > 0; }

  // Writes the changed blocks that are held (held = true) or all the others, in page order.
  // A failed write leaves its blocks and those after it changed, to go out on a retry.
  void Flush(bool held);

  // Lets go of clean blocks beyond the limit (after a Flush left many).
  void Trim();

  // Drops blocks at or beyond `first_page` (blocks appended by an operation being undone).
  void DiscardFrom(uint32_t first_page);

  void Clear();

 private:
  // Blocks in the order they joined, newest to oldest.
  struct List {
    Entry* newest = nullptr;
    Entry* oldest = nullptr;
    size_t count = 0;
  };

  Entry* Find(uint32_t page) const { return page < slots_.size() ? slots_[page].get() : nullptr; }

  void ReadBlock(uint32_t page, uint8_t* out);

  std::unique_ptr<Entry> NewEntry(uint32_t page);

  // Takes a new entry in as clean and newest.
  Entry* Adopt(std::unique_ptr<Entry> entry);

  void Evict(Entry* e);

  void MakeRoom();

  // The block that goes next from `list`: the oldest that is not pinned (nor held, for
  // changed blocks) and not used since it joined; those used go to the front instead. Null
  // when every block is pinned or held.
  Entry* NextVictim(List& list, bool skip_held);

  void MarkClean(Entry* e);

  // Blocks a Flush wrote join the clean list, the least recently used first.
  void Cleaned(std::vector<Entry*> written);

  void Touch(Entry* e) { e->used = ++clock_; }

  void PushNewest(List& list, Entry* e);
  void Unlink(List& list, Entry* e);

  File* file_;
  size_t clean_limit_ = 0;
  size_t dirty_limit_ = 0;
  // Every cached block, by page: pages are dense and few (the header bounds them by the
  // file's size), so a vector indexes them faster than any hash.
  std::vector<std::unique_ptr<Entry>> slots_;
  List clean_;
  List dirty_;
  uint64_t clock_ = 0;
  std::vector<uint32_t> held_;
  // Entries kept for reuse, to spare the allocator on every miss.
  std::vector<std::unique_ptr<Entry>> spare_;
};

}  // namespace dbase
