// Putting the keys of a tag in order for a bulk build within the engine's memory budget: key
// lists that spill to a scratch file beyond it, the sort of what a list holds in memory, and
// the merge of the sorted chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/Env.h"
#include "dbase/Key.h"

namespace dbase {

// The keys of a whole tag, gathered for a bulk build, in any order. Up to a memory budget
// they stay in memory; each time the budget is reached they go out as a chunk to a scratch
// file, so that a table of any size is indexed within a fixed amount of memory. The build
// sorts each chunk on its own and merges them.
class KeyList {
 public:
  // 8 MB of keys: a chunk, its sort and the cache of the index being built stay well within
  // the engine's 64 MB whatever the table size.
  static constexpr size_t kDefaultMemory = size_t{8} << 20;

  explicit KeyList(int length, size_t memory = kDefaultMemory, Env* env = Env::Default())
      : key_length(length), memory_(memory), env_(env) {}
  KeyList(KeyList&&) noexcept = default;
  KeyList& operator=(KeyList&&) noexcept = default;

  void Add(std::string_view key, uint32_t recno) {
    keys.append(key.data(), key.size());
    recnos.push_back(recno);
    if (keys.size() + recnos.size() * sizeof(uint32_t) >= memory_) Spill();
  }
  // Every entry, in memory or spilled.
  size_t size() const { return spilled_ + recnos.size(); }

  // Chunks written out so far; ReadChunk puts chunk i's entries into the two buffers.
  size_t chunk_count() const { return chunks_.size(); }
  void ReadChunk(size_t i, std::string* chunk_keys, std::vector<uint32_t>* chunk_recnos) const;

  int key_length;
  // The entries still in memory: key i is keys.substr(i * key_length, key_length).
  std::string keys;
  std::vector<uint32_t> recnos;

 private:
  void Spill();

  struct Chunk {
    uint64_t offset;
    size_t count;
  };
  size_t memory_;
  Env* env_;
  std::unique_ptr<File> scratch_;  // the spilled chunks, one after another
  uint64_t scratch_size_ = 0;
  std::vector<Chunk> chunks_;
  size_t spilled_ = 0;
};

// What a sort needs to know of its tag, and the names its errors give.
struct SortSpec {
  std::string index_path;
  std::string tag_name;
  KeyType key_type = KeyType::kChar;
  bool descending = false;
  size_t key_length = 0;
};

// Refuses a list whose keys are not of the tag's length, or that holds record number 0.
void CheckKeyList(const SortSpec& sort_spec, const KeyList& keys);
// The order of the entries a list holds in memory: by key in the tag's direction, then by
// record number. Throws DatabaseError when an entry is there twice.
std::vector<uint32_t> SortKeyOrder(const SortSpec& sort_spec, const KeyList& keys);

// A key list's entries in the tag's order, handed out one at a time to a bulk build. A list
// held in memory is sorted there; a spilled one has each chunk sorted into a run of a
// scratch file, and the runs are merged as the build takes the entries. The sorting is
// done on construction, so that a bad list (record number 0, an entry twice within a chunk)
// is refused before anything is written; an entry given twice across chunks shows only in
// the merge.
class SortedKeys {
 public:
  SortedKeys(Env* env, SortSpec sort_spec, KeyList keys);
  ~SortedKeys();
  SortedKeys(const SortedKeys&) = delete;
  SortedKeys& operator=(const SortedKeys&) = delete;

  size_t size() const;
  uint32_t max_recno() const;
  // The next entry; its key stays valid until the following call. False at the end.
  bool Next(std::string_view* key, uint32_t* recno);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace dbase
