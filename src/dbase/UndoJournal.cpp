/*
 * Keeps an undo record for one operation, from Begin until Commit or Abort. Before a block that
 * existed at Begin is first changed or freed, its image is copied here. A reused block gets a
 * marker with no image. Abort replays these newest first and then drops appended blocks.
 * BeforeChange compares each cache entry's saved_in with serial_, so a changed block is saved once
 * per operation. Image buffers go back to spare_ on both Commit and Abort.
 */
#include "dbase/UndoJournal.h"

#include <cstring>
#include <utility>

namespace dbase {

void UndoJournal::Begin(uint32_t file_pages) {
  active_ = true;
  // A new serial makes every entry's saved_in stale, so each block is saved again at its first
  // change in this operation.
  ++serial_;
  start_pages_ = file_pages;
}

void UndoJournal::Commit() {
  active_ = false;
  Recycle();
}

void UndoJournal::Abort() noexcept {
  active_ = false;
  // Newest first, so a block saved twice ends with its oldest image.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->image != nullptr) {
      cache_->Restore(it->page, it->image->data());
    } else {
      cache_->Forget(it->page);
    }
  }
  Recycle();
  // Runs after the images are put back; pages at or past start_pages_ were appended by the
  // operation and are dropped.
  cache_->DiscardFrom(start_pages_);
}

void UndoJournal::BeforeChange(BlockCache::Entry* e) {
  // Appended blocks (page >= start_pages_) need no image, as Abort's DiscardFrom drops them.
  if (active_ && e->page < start_pages_ && e->saved_in != serial_) {
    Save(e->page, e->data.data());
    e->saved_in = serial_;
  }
}

void UndoJournal::BeforeFree(uint32_t page) {
  // saved_in is not checked here, so a block changed and then freed is saved twice; Abort's
  // newest-first order leaves the older image in place.
  if (!active_ || page >= start_pages_) return;
  Image current;
  // Peek reads the contents without adding the block to the cache.
  cache_->Peek(page, current.data());
  Save(page, current.data());
}

void UndoJournal::Reused(BlockCache::Entry* e) {
  // The saved_in stamp is set even when no operation is active; it keeps BeforeChange from saving
  // an image of a block that is written whole.
  if (active_) saved_.push_back({e->page, nullptr});
  e->saved_in = serial_;
}

void UndoJournal::Save(uint32_t page, const uint8_t* data) {
  std::unique_ptr<Image> image;
  if (spare_.empty()) {
    image = std::make_unique<Image>();
  } else {
    image = std::move(spare_.back());
    spare_.pop_back();
  }
  std::memcpy(image->data(), data, mdx::kBlockSize);
  saved_.push_back({page, std::move(image)});
}

void UndoJournal::Recycle() {
  for (auto& saved : saved_) {
    // At most 64 images are kept spare; the others are released when saved_ is cleared.
    if (saved.image != nullptr && spare_.size() < 64) spare_.push_back(std::move(saved.image));
  }
  saved_.clear();
}

}  // namespace dbase
