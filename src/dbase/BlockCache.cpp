/*
 * Keeps an index file's blocks in memory by page on two join-order lists, clean and dirty, sharing
 * one clock whose stamps (`used` when touched, `queued` when joined) give each block a second
 * chance before eviction. Get and Fresh call MakeRoom first, which evicts clean blocks or writes
 * the oldest unheld dirty ones straight to the file; Restore and Peek never evict. Otherwise dirty
 * blocks leave only through Flush, which batches them in page order through a RunWriter and then
 * hands them to Cleaned. Evicted entries go to a small spare pool that NewEntry reuses.
 */
#include "dbase/BlockCache.h"

#include <string>

#include "dbase/DatabaseError.h"

namespace dbase {

using mdx::kBlockSize;
using mdx::kPageSize;
using mdx::kPagesPerBlock;
using mdx::kRunBlocks;

void BlockCache::SetLimits(size_t clean_limit, size_t dirty_limit) {
  // A descent pins a block per level and a split a few more: far below these floors.
  clean_limit_ = std::max<size_t>(clean_limit, 64);
  dirty_limit_ = std::max<size_t>(dirty_limit, 64);
}

void BlockCache::SetHeld(std::vector<uint32_t> pages) {
  // Sorted so that Held can binary-search it.
  std::sort(pages.begin(), pages.end());
  held_ = std::move(pages);
}

BlockCache::Ref BlockCache::Get(uint32_t page) {
  if (Entry* e = Find(page)) {
    Touch(e);
    return Ref(e);
  }
  // Room is made before the new entry exists, so the entry can never be chosen as the victim.
  MakeRoom();
  std::unique_ptr<Entry> entry = NewEntry(page);
  ReadBlock(page, entry->data.data());
  // Adopt counts a block read on a miss as unused since it joined, so it has no second chance
  // until a later Get touches it.
  return Ref(Adopt(std::move(entry)));
}

BlockCache::Ref BlockCache::Fresh(uint32_t page) {
  Entry* e = Find(page);
  if (e != nullptr) {
    Touch(e);
  } else {
    MakeRoom();
    e = Adopt(NewEntry(page));
  }
  e->data.fill(0);
  MarkDirty(e);
  return Ref(e);
}

void BlockCache::Restore(uint32_t page, const uint8_t* data) {
  Entry* e = Find(page);
  if (e == nullptr) e = Adopt(NewEntry(page));
  std::memcpy(e->data.data(), data, kBlockSize);
  MarkDirty(e);
}

void BlockCache::Peek(uint32_t page, uint8_t* out) {
  if (const Entry* e = Find(page)) {
    std::memcpy(out, e->data.data(), kBlockSize);
  } else {
    ReadBlock(page, out);
  }
}

void BlockCache::Forget(uint32_t page) {
  Entry* e = Find(page);
  if (e == nullptr) return;
  if (e->pins == 0) {
    Evict(e);
    return;
  }
  // A pinned entry must stay in slots_ for its Ref, so it is blanked and moved to the clean list,
  // which keeps Flush and MakeRoom from writing the freed page.
  e->data.fill(0);
  if (e->dirty) MarkClean(e);
}

void BlockCache::MarkDirty(Entry* e) {
  if (e->dirty) return;
  Unlink(clean_, e);
  e->dirty = true;
  PushNewest(dirty_, e);
}

void BlockCache::Flush(bool held) {
  std::vector<Entry*> todo;
  for (Entry* e = dirty_.oldest; e != nullptr; e = e->newer) {
    if (Held(e->page) == held) todo.push_back(e);
  }
  if (todo.empty()) return;
  std::sort(todo.begin(), todo.end(),
            [](const Entry* a, const Entry* b) { return a->page < b->page; });
  RunWriter writer(file_);
  size_t written = 0;
  try {
    for (size_t i = 0; i < todo.size(); ++i) {
      // Mirrors the test inside RunWriter::Put but drains here first, so `written` knows blocks
      // 0..i-1 reached the file; e.g. pages 4, 6, 10: at 10 the run 4-6 drains and written becomes
      // 2.
      if (writer.queued() > 0 &&
          (todo[i]->page != todo[i - 1]->page + kPagesPerBlock || writer.queued() == kRunBlocks)) {
        writer.Drain();
        written = i;
      }
      writer.Put(todo[i]->page, todo[i]->data.data());
    }
    writer.Drain();
    written = todo.size();
  } catch (...) {
    Cleaned(std::vector<Entry*>(todo.begin(), todo.begin() + static_cast<long>(written)));
    throw;
  }
  Cleaned(std::move(todo));
}

void BlockCache::Trim() {
  while (clean_.count > clean_limit_) {
    Entry* victim = NextVictim(clean_, false);
    if (victim == nullptr) return;
    Evict(victim);
  }
}

void BlockCache::DiscardFrom(uint32_t first_page) {
  for (size_t p = first_page; p < slots_.size(); ++p) {
    Entry* e = slots_[p].get();
    // Pinned blocks stay, so a live Ref keeps pointing at its entry.
    if (e != nullptr && e->pins == 0) Evict(e);
  }
}

void BlockCache::Clear() {
  slots_.clear();
  clean_ = List{};
  dirty_ = List{};
}

void BlockCache::ReadBlock(uint32_t page, uint8_t* out) {
  const size_t got = file_->ReadAt(uint64_t{page} * kPageSize, out, kBlockSize);
  if (got != kBlockSize) {
    throw FileError(file_->path(),
                    "page " + std::to_string(page) + " lies beyond the end of the file",
                    ErrorKind::kCorrupt);
  }
}

std::unique_ptr<BlockCache::Entry> BlockCache::NewEntry(uint32_t page) {
  std::unique_ptr<Entry> e;
  if (spare_.empty()) {
    e = std::make_unique<Entry>();
  } else {
    e = std::move(spare_.back());
    spare_.pop_back();
  }
  e->page = page;
  e->dirty = false;
  e->pins = 0;
  e->saved_in = 0;
  return e;
}

BlockCache::Entry* BlockCache::Adopt(std::unique_ptr<Entry> entry) {
  Entry* e = entry.get();
  // Grows by at least half again, so adopting ever higher pages costs amortised constant time.
  if (e->page >= slots_.size()) slots_.resize(std::max<size_t>(e->page + 1, slots_.size() * 3 / 2));
  slots_[e->page] = std::move(entry);
  PushNewest(clean_, e);
  // PushNewest just stamped queued, so used equal to it means not touched since joining.
  e->used = e->queued;
  return e;
}

void BlockCache::Evict(Entry* e) {
  Unlink(e->dirty ? dirty_ : clean_, e);
  std::unique_ptr<Entry> owned = std::move(slots_[e->page]);
  if (spare_.size() < 64) spare_.push_back(std::move(owned));
}

void BlockCache::MakeRoom() {
  while (clean_.count >= clean_limit_) {
    Entry* victim = NextVictim(clean_, false);
    if (victim == nullptr) break;
    Evict(victim);
  }
  while (dirty_.count >= dirty_limit_) {
    Entry* victim = NextVictim(dirty_, true);
    if (victim == nullptr) break;
    // Written alone and at once rather than through Flush; NextVictim skips held pages here, so
    // they wait for Flush(true).
    file_->WriteAt(uint64_t{victim->page} * kPageSize, victim->data.data(), kBlockSize);
    MarkClean(victim);
    Evict(victim);
  }
}

BlockCache::Entry* BlockCache::NextVictim(List& list, bool skip_held) {
  Entry* e = list.oldest;
  size_t looked = 0;
  // Bounded by the starting count, so entries moved to the newest end are not revisited in this
  // pass.
  while (e != nullptr && looked++ < list.count) {
    Entry* newer = e->newer;
    if (e->pins == 0 && !(skip_held && Held(e->page))) {
      // used <= queued means no touch since joining: with queued 7, used 5 goes; used 9 moves to
      // the front with a new queued above 9, so it can go on a later call.
      if (e->used <= e->queued) return e;
      Unlink(list, e);
      PushNewest(list, e);
    }
    e = newer;
  }
  // Every block had its second chance: the oldest that may go, goes.
  for (e = list.oldest; e != nullptr; e = e->newer) {
    if (e->pins == 0 && !(skip_held && Held(e->page))) return e;
  }
  return nullptr;
}

void BlockCache::MarkClean(Entry* e) {
  Unlink(dirty_, e);
  e->dirty = false;
  PushNewest(clean_, e);
}

void BlockCache::Cleaned(std::vector<Entry*> written) {
  // PushNewest appends at the newest end, so ascending `used` leaves the most recently used block
  // newest.
  std::sort(written.begin(), written.end(),
            [](const Entry* a, const Entry* b) { return a->used < b->used; });
  for (Entry* e : written) MarkClean(e);
}

void BlockCache::PushNewest(List& list, Entry* e) {
  e->queued = ++clock_;
  e->older = list.newest;
  e->newer = nullptr;
  if (list.newest != nullptr) list.newest->newer = e;
  list.newest = e;
  if (list.oldest == nullptr) list.oldest = e;
  ++list.count;
}

void BlockCache::Unlink(List& list, Entry* e) {
  if (e->newer != nullptr) e->newer->older = e->older;
  if (e->older != nullptr) e->older->newer = e->newer;
  if (list.newest == e) list.newest = e->older;
  if (list.oldest == e) list.oldest = e->newer;
  e->newer = e->older = nullptr;
  --list.count;
}

}  // namespace dbase
