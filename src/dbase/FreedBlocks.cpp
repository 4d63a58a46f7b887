/*
 * Keeps the free-list links of freed, unwritten index blocks in a map, logs each change while
 * recording so that Abort can undo it, and writes the blocks out in sorted runs of adjacent pages,
 * forgetting each run only once it has been drained.
 */
#include "dbase/FreedBlocks.h"

#include <algorithm>
#include <array>

#include "dbase/BlockCache.h"
#include "dbase/Bytes.h"
#include "dbase/MdxNode.h"

namespace dbase {

void FreedBlocks::Set(uint32_t page, uint32_t next) {
  const auto it = links_.find(page);
  if (recording_) {
    // Logs the page's earlier state, whether it was already freed and with which link, for Abort
    // to restore.
    log_.push_back({page, it != links_.end(), it != links_.end() ? it->second : 0});
  }
  if (it != links_.end()) {
    it->second = next;
  } else {
    links_.emplace(page, next);
  }
}

void FreedBlocks::Unset(uint32_t page) {
  const auto it = links_.find(page);
  if (it == links_.end()) return;
  if (recording_) log_.push_back({page, true, it->second});
  links_.erase(it);
}

void FreedBlocks::Commit() {
  recording_ = false;
  log_.clear();
}

void FreedBlocks::Abort() noexcept {
  recording_ = false;
  // Replays newest first, so a page changed twice ends with its state from before Begin.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->was_freed) {
      links_[it->page] = it->next;
    } else {
      links_.erase(it->page);
    }
  }
  log_.clear();
}

void FreedBlocks::Write(File* file, uint32_t from_page) {
  std::vector<uint32_t> todo;
  for (const auto& [page, next] : links_) {
    if (page >= from_page) todo.push_back(page);
  }
  if (todo.empty()) return;
  std::sort(todo.begin(), todo.end());
  RunWriter writer(file);
  // Zeroed once; each block differs only in its link field.
  std::array<uint8_t, mdx::kBlockSize> block{};
  size_t written = 0;
  for (size_t i = 0; i < todo.size(); ++i) {
    // A run ends when the next page is not adjacent or the run is full; once it is drained, its
    // pages are forgotten.
    if (writer.queued() > 0 &&
        (todo[i] != todo[i - 1] + mdx::kPagesPerBlock || writer.queued() == mdx::kRunBlocks)) {
      writer.Drain();
      for (; written < i; ++written) links_.erase(todo[written]);
    }
    Put32(block.data() + mdx::kNextFree, links_.at(todo[i]));
    writer.Put(todo[i], block.data());
  }
  writer.Drain();
  for (const uint32_t page : todo) links_.erase(page);
}

}  // namespace dbase
