#include "dbase/KeySort.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

DatabaseError Fault(const SortSpec& sort_spec, const std::string& what,
                    ErrorKind kind = ErrorKind::kCorrupt) {
  return FileError(sort_spec.index_path, "tag " + sort_spec.tag_name + ": " + what, kind);
}

int Compare(const SortSpec& sort_spec, std::string_view a, std::string_view b) {
  const int c = CompareKeys(sort_spec.key_type, a, b);
  return sort_spec.descending ? -c : c;
}

DatabaseError DuplicateEntry(const SortSpec& sort_spec, uint32_t recno) {
  return Fault(sort_spec,
               "the key list holds record " + std::to_string(recno) + " twice under one key",
               ErrorKind::kBadArgument);
}

uint64_t BigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

// Sorts items on their words w. A large run is first dealt into buckets by its top 16
// bits, in place, which halves the time std::sort alone takes on a million keys.
template <typename Item, typename Less>
void SortItems(Item* begin, Item* end, const Less& less) {
  const size_t n = static_cast<size_t>(end - begin);
  if (n < 4096) {
    std::sort(begin, end, less);
    return;
  }
  constexpr size_t kBuckets = 65536;
  auto bucket = [](const Item& item) { return static_cast<size_t>(item.w[0] >> 48); };
  std::vector<uint32_t> start(kBuckets + 1, 0);
  for (const Item* it = begin; it != end; ++it) ++start[bucket(*it) + 1];
  for (size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (size_t b = 0; b < kBuckets; ++b) {
    while (next[b] < start[b + 1]) {
      Item& item = begin[next[b]];
      const size_t home = bucket(item);
      if (home == b) {
        ++next[b];
      } else {
        std::swap(item, begin[next[home]++]);
      }
    }
  }
  for (size_t b = 0; b < kBuckets; ++b) {
    if (start[b + 1] - start[b] > 1) std::sort(begin + start[b], begin + start[b + 1], less);
  }
}

template <size_t kWords>
std::vector<uint32_t> SortCharKeysBy(const SortSpec& sort_spec, const KeyList& keys) {
  constexpr size_t kChunk = kWords * 8;
  struct Item {
    std::array<uint64_t, kWords> w;
    uint32_t index;
  };
  const size_t n = keys.recnos.size();
  const size_t length = sort_spec.key_length;
  const size_t total = length + 4;
  const bool invert = sort_spec.descending;
  const auto* base = reinterpret_cast<const uint8_t*>(keys.keys.data());
  auto load = [&](Item& item, size_t offset) {
    uint8_t bytes[kChunk] = {};
    size_t j = 0;
    if (offset < length) {
      j = std::min(kChunk, length - offset);
      std::memcpy(bytes, base + size_t{item.index} * length + offset, j);
      if (invert) {
        for (size_t k = 0; k < j; ++k) bytes[k] = static_cast<uint8_t>(~bytes[k]);
      }
    }
    const uint32_t recno = keys.recnos[item.index];
    for (; j < kChunk && offset + j < total; ++j) {
      bytes[j] = static_cast<uint8_t>(recno >> (8 * (3 - (offset + j - length))));
    }
    for (size_t k = 0; k < kWords; ++k) item.w[k] = BigEndian64(bytes + 8 * k);
  };
  auto less = [](const Item& a, const Item& b) {
    for (size_t k = 0; k + 1 < kWords; ++k) {
      if (a.w[k] != b.w[k]) return a.w[k] < b.w[k];
    }
    return a.w[kWords - 1] < b.w[kWords - 1];
  };

  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i].index = static_cast<uint32_t>(i);
    load(items[i], 0);
  }
  struct Range {
    size_t begin;
    size_t end;
    size_t offset;
  };
  std::vector<Range> ranges = {{0, n, 0}};
  while (!ranges.empty()) {
    const Range r = ranges.back();
    ranges.pop_back();
    if (r.offset > 0) {
      for (size_t i = r.begin; i < r.end; ++i) load(items[i], r.offset);
    }
    SortItems(items.data() + r.begin, items.data() + r.end, less);
    for (size_t i = r.begin; i < r.end;) {
      size_t j = i + 1;
      while (j < r.end && items[j].w == items[i].w) ++j;
      if (j - i > 1) {
        if (r.offset + kChunk >= total)
          throw DuplicateEntry(sort_spec, keys.recnos[items[i].index]);
        ranges.push_back({i, j, r.offset + kChunk});
      }
      i = j;
    }
  }
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].index;
  return order;
}

// Character keys order as their bytes do, so each entry is sorted as a string of bytes
// that memcmp orders as the tag wants: the key (inverted for a descending tag), then the
// record number big-endian. Up to 32 bytes of that string are held next to the entry's
// index as integers, so a comparison never reaches into the key list: a key of up to 28
// bytes sorts in one pass. A longer one is sorted by its first 32 bytes, then each run
// that ties there by the next 32, and so on; the key list is read again only for those.
std::vector<uint32_t> SortCharKeys(const SortSpec& sort_spec, const KeyList& keys) {
  return sort_spec.key_length + 4 <= 16 ? SortCharKeysBy<2>(sort_spec, keys)
                                        : SortCharKeysBy<4>(sort_spec, keys);
}

// Numeric and date keys have an order of their own, but are short: each entry is sorted
// with its whole key beside it.
std::vector<uint32_t> SortFixedKeys(const SortSpec& sort_spec, const KeyList& keys) {
  struct Item {
    std::array<char, kNumericKeyLength> key;
    uint32_t recno;
    uint32_t index;
  };
  const size_t n = keys.recnos.size();
  const size_t length = sort_spec.key_length;
  if (length > kNumericKeyLength)
    throw Fault(sort_spec, "keys too long for their type", ErrorKind::kBadArgument);
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i].key.fill(0);
    std::memcpy(items[i].key.data(), keys.keys.data() + i * length, length);
    items[i].recno = keys.recnos[i];
    items[i].index = static_cast<uint32_t>(i);
  }
  auto compare = [&](const Item& a, const Item& b) {
    const int c = Compare(sort_spec, {a.key.data(), length}, {b.key.data(), length});
    return c != 0 ? c : (a.recno < b.recno ? -1 : a.recno > b.recno ? 1 : 0);
  };
  std::sort(items.begin(), items.end(),
            [&](const Item& a, const Item& b) { return compare(a, b) < 0; });
  for (size_t i = 1; i < n; ++i) {
    if (compare(items[i - 1], items[i]) == 0) throw DuplicateEntry(sort_spec, items[i].recno);
  }
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].index;
  return order;
}

}  // namespace

void CheckKeyList(const SortSpec& sort_spec, const KeyList& keys) {
  if (static_cast<size_t>(keys.key_length) != sort_spec.key_length ||
      keys.keys.size() != keys.recnos.size() * sort_spec.key_length) {
    throw Fault(sort_spec,
                "the key list holds keys of " + std::to_string(keys.key_length) +
                    " bytes, where the tag's keys have " + std::to_string(sort_spec.key_length),
                ErrorKind::kBadArgument);
  }
  for (uint32_t recno : keys.recnos) {
    if (recno == 0)
      throw Fault(sort_spec, "record number 0 cannot be indexed", ErrorKind::kBadArgument);
  }
}

// The order of a key list for a bulk build: by key in the tag's direction, then by record
// number. Throws when an entry is there twice.
std::vector<uint32_t> SortKeyOrder(const SortSpec& sort_spec, const KeyList& keys) {
  return sort_spec.key_type == KeyType::kChar ? SortCharKeys(sort_spec, keys)
                                              : SortFixedKeys(sort_spec, keys);
}

void KeyList::Spill() {
  if (recnos.empty()) return;
  if (!scratch_) scratch_ = env_->OpenTemporary();
  const size_t recno_bytes = recnos.size() * sizeof(uint32_t);
  scratch_->WriteAt(scratch_size_, keys.data(), keys.size());
  scratch_->WriteAt(scratch_size_ + keys.size(), recnos.data(), recno_bytes);
  chunks_.push_back({scratch_size_, recnos.size()});
  scratch_size_ += keys.size() + recno_bytes;
  spilled_ += recnos.size();
  // The buffers keep their room for the next chunk.
  keys.clear();
  recnos.clear();
}

void KeyList::ReadChunk(size_t i, std::string* chunk_keys,
                        std::vector<uint32_t>* chunk_recnos) const {
  const Chunk& c = chunks_.at(i);
  const size_t key_bytes = c.count * static_cast<size_t>(key_length);
  const size_t recno_bytes = c.count * sizeof(uint32_t);
  chunk_keys->resize(key_bytes);
  chunk_recnos->resize(c.count);
  if (scratch_->ReadAt(c.offset, chunk_keys->data(), key_bytes) != key_bytes ||
      scratch_->ReadAt(c.offset + key_bytes, chunk_recnos->data(), recno_bytes) != recno_bytes) {
    throw FileError(scratch_->path(), "a chunk of index keys is truncated", ErrorKind::kIo);
  }
}

class SortedKeys::Impl {
 public:
  Impl(Env* env, SortSpec sort_spec, KeyList keys)
      : spec_(std::move(sort_spec)), length_(spec_.key_length), size_(keys.size()) {
    CheckKeyList(spec_, keys);
    if (keys.chunk_count() == 0) {
      order_ = SortKeyOrder(spec_, keys);
      for (uint32_t recno : keys.recnos) max_recno_ = std::max(max_recno_, recno);
      memory_ = std::move(keys);
      return;
    }
    const size_t item = length_ + sizeof(uint32_t);
    runs_file_ = env->OpenTemporary();
    uint64_t offset = 0;
    KeyList chunk(keys.key_length, SIZE_MAX);
    std::string out;
    for (size_t c = 0; c <= keys.chunk_count(); ++c) {
      if (c < keys.chunk_count()) {
        keys.ReadChunk(c, &chunk.keys, &chunk.recnos);
      } else {
        chunk.keys.swap(keys.keys);
        chunk.recnos.swap(keys.recnos);
      }
      if (chunk.recnos.empty()) continue;
      CheckKeyList(spec_, chunk);
      const std::vector<uint32_t> order = SortKeyOrder(spec_, chunk);
      Run run;
      run.offset = offset;
      run.count = order.size();
      runs_.push_back(std::move(run));
      for (uint32_t i : order) {
        out.append(chunk.keys, size_t{i} * length_, length_);
        const uint32_t recno = chunk.recnos[i];
        max_recno_ = std::max(max_recno_, recno);
        out.append(reinterpret_cast<const char*>(&recno), sizeof recno);
        if (out.size() >= kRunBuffer) {
          runs_file_->WriteAt(offset, out.data(), out.size());
          offset += out.size();
          out.clear();
        }
      }
      runs_file_->WriteAt(offset, out.data(), out.size());
      offset += out.size();
      out.clear();
    }
    for (Run& run : runs_) {
      run.buffer_entries = std::max<size_t>(1, kRunBuffer / runs_.size() / item);
      Refill(run);
      heap_.push_back(&run);
    }
    std::make_heap(heap_.begin(), heap_.end(), Later{this});
  }

  size_t size() const { return size_; }
  uint32_t max_recno() const { return max_recno_; }

  // The next entry; its key stays valid until the following call. False at the end.
  bool Next(std::string_view* key, uint32_t* recno) {
    if (runs_file_ == nullptr) {
      if (at_ >= order_.size()) return false;
      const uint32_t i = order_[at_++];
      *key = std::string_view(memory_.keys).substr(size_t{i} * length_, length_);
      *recno = memory_.recnos[i];
      return true;
    }
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), Later{this});
    Run* run = heap_.back();
    const std::string_view entry = run->Current(length_);
    uint32_t r;
    std::memcpy(&r, entry.data() + length_, sizeof r);
    if (!last_key_.empty() && r == last_recno_ && entry.substr(0, length_) == last_key_) {
      throw DuplicateEntry(spec_, r);
    }
    last_key_.assign(entry.substr(0, length_));
    last_recno_ = r;
    ++run->taken;
    ++run->at;
    if (run->taken == run->count) {
      heap_.pop_back();
      std::string().swap(run->buffer);
    } else {
      if (run->at == run->filled) Refill(*run);
      std::push_heap(heap_.begin(), heap_.end(), Later{this});
    }
    *key = last_key_;
    *recno = r;
    return true;
  }

 private:
  // Reading buffers of all runs together take about this much.
  static constexpr size_t kRunBuffer = size_t{1} << 20;

  struct Run {
    uint64_t offset = 0;
    size_t count = 0;
    size_t taken = 0;
    std::string buffer;
    size_t buffer_entries = 0;
    size_t at = 0;      // entry in the buffer
    size_t filled = 0;  // entries in the buffer
    std::string_view Current(size_t length) const {
      const size_t item = length + sizeof(uint32_t);
      return std::string_view(buffer).substr(at * item, item);
    }
  };
  void Refill(Run& run) {
    const size_t item = length_ + sizeof(uint32_t);
    const size_t n = std::min(run.buffer_entries, run.count - run.taken);
    run.buffer.resize(n * item);
    const uint64_t from = run.offset + uint64_t{run.taken} * item;
    if (runs_file_->ReadAt(from, run.buffer.data(), run.buffer.size()) != run.buffer.size()) {
      throw FileError(runs_file_->path(), "a run of sorted index keys is truncated",
                      ErrorKind::kIo);
    }
    run.at = 0;
    run.filled = n;
  }
  // Heap order: the run whose entry comes later in the tag sinks.
  struct Later {
    const Impl* self;
    bool operator()(const Run* a, const Run* b) const {
      const size_t length = self->length_;
      const std::string_view x = a->Current(length), y = b->Current(length);
      const int c = Compare(self->spec_, x.substr(0, length), y.substr(0, length));
      if (c != 0) return c > 0;
      uint32_t rx, ry;
      std::memcpy(&rx, x.data() + length, sizeof rx);
      std::memcpy(&ry, y.data() + length, sizeof ry);
      return rx > ry;
    }
  };

  SortSpec spec_;
  size_t length_;
  size_t size_;
  uint32_t max_recno_ = 0;
  // A list sorted in memory.
  KeyList memory_{0};
  std::vector<uint32_t> order_;
  size_t at_ = 0;
  // A spilled list: its sorted runs and their merge.
  std::unique_ptr<File> runs_file_;
  std::vector<Run> runs_;
  std::vector<Run*> heap_;
  std::string last_key_;
  uint32_t last_recno_ = 0;
};

SortedKeys::SortedKeys(Env* env, SortSpec sort_spec, KeyList keys)
    : impl_(std::make_unique<Impl>(env, std::move(sort_spec), std::move(keys))) {}
SortedKeys::~SortedKeys() = default;
size_t SortedKeys::size() const { return impl_->size(); }
uint32_t SortedKeys::max_recno() const { return impl_->max_recno(); }
bool SortedKeys::Next(std::string_view* key, uint32_t* recno) { return impl_->Next(key, recno); }

}  // namespace dbase
