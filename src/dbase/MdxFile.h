// The dBase IV production index (.MDX): a file of up to 47 tags, each a B-tree of
// 1024-byte blocks (two 512-byte pages), kept in step with its table by the Table class.
//
// All numbers are little-endian. Pointers count 512-byte pages from the start of the file;
// a block is two pages. The first four pages hold the file header and the tag table.
//
// File header and tag table: see MdxHeader.h.
//
// Tag header blocks: see TagHeader.h.
//
// Nodes: see MdxNode.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/Env.h"
#include "dbase/Key.h"
#include "dbase/KeySort.h"

namespace dbase {

inline constexpr int kMaxTags = 47;

struct TagInfo {
  std::string name;  // upper case, at most 10 characters
  std::string expression;
  KeyType key_type = KeyType::kChar;
  int key_length = 0;
  bool descending = false;  // read from foreign files; tags we make are ascending
  bool unique = false;      // likewise; tags we make keep duplicates
  std::string filter;       // a foreign tag's FOR condition; tags we make have none
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;  // 1-based record number
};

// Our note, in the reserved part of the file header, of how far the index is known to
// match its table. An index written by another program has none.
struct MdxStamp {
  bool present = false;
  bool dirty = false;       // set while a change to table and index is half done
  uint32_t records = 0;     // the table's record count the index covers
  uint32_t deleted = 0;     // how many of those records carry the deletion flag
  uint32_t generation = 0;  // bumped by every change, so that other opens notice
  int64_t table_time = 0;   // the table's modification time when the index last matched it
};

// Why an index with this stamp cannot be taken to match a table of `records` records last
// changed at `table_time`, in words for a report; empty when it matches. An index without a
// stamp was written by another program, which may have changed the table after it.
std::string StampFault(const MdxStamp& stamp, uint32_t records, int64_t table_time);

class MdxFile {
 public:
  // Opens an existing index; checks the file header and the tag table (not the trees).
  // Throws DatabaseError naming the file on anything foreign, truncated or corrupt.
  static std::unique_ptr<MdxFile> Open(Env* env, const std::string& path, bool writable);
  // Creates an empty index (no tags) for the table named `table_name`, replacing any file.
  static std::unique_ptr<MdxFile> Create(Env* env, const std::string& path,
                                         const std::string& table_name);
  // An index in a scratch file of its own (Env::OpenTemporary), for an order that serves one
  // open and is never written beside the table.
  static std::unique_ptr<MdxFile> CreateTemporary(Env* env, const std::string& table_name);
  ~MdxFile();

  const std::string& path() const;
  int tag_count() const;
  const TagInfo& tag(int i) const;
  // Index of the tag named `name` without regard to case, or -1.
  int FindTag(std::string_view name) const;

  // Adds a tag and builds it in bulk from `keys` (any order): sorted, then written bottom-up.
  // Throws on a 48th tag, an existing name, or a key longer than kMaxKeyLength.
  int AddTag(const TagInfo& info, KeyList keys);
  void DeleteTag(int tag);
  // Throws away a tag's tree and builds it again in bulk (freeing the old tree's nodes,
  // which it walks for that).
  void RebuildTag(int tag, KeyList keys);
  // Throws away every tag's tree and builds them all again in bulk, keys[i] for tag i,
  // without reading the old trees (they may be damaged). Writes the file itself, in an order
  // that leaves it able to open with the same tags should the process die at any write:
  // new nodes, the header, the tag headers, and the file is cut to its new size. The old
  // free list is dropped; the new one holds only blocks left between the new trees and the
  // last tag header. After a failure midway every use but Reload throws until a Reload.
  void RebuildAllTags(std::vector<KeyList> keys);

  // Incremental upkeep. Remove throws DatabaseError when the entry is not there.
  void Insert(int tag, std::string_view key, uint32_t recno);
  void Remove(int tag, std::string_view key, uint32_t recno);
  // Inserts many entries at once, in the tag's order (a spilled list within the memory
  // budget), so that neighbouring keys meet the same blocks.
  void InsertSorted(int tag, KeyList keys);

  // Walking a tag in order of (key, record number). Each returns false at the end.
  bool First(int tag, IndexEntry* out);
  bool Last(int tag, IndexEntry* out);
  bool Next(int tag, const IndexEntry& after, IndexEntry* out);    // smallest entry > after
  bool Prior(int tag, const IndexEntry& before, IndexEntry* out);  // largest entry < before
  // First entry whose key is >= `key` (a shorter character key compares as a prefix).
  bool Seek(int tag, std::string_view key, IndexEntry* out);
  // Every record number in tag order, fast; stops early when `visit` returns false.
  void ForEach(int tag, const std::function<bool(uint32_t recno)>& visit);

  // Walks a tag's whole tree and checks it: pages inside the file, no page reached twice,
  // entry counts within a node's capacity, keys in order within and across nodes, record
  // numbers within 1..max_recno. Returns the entries in tag order; throws DatabaseError
  // naming the tag and the fault.
  std::vector<IndexEntry> Verify(int tag, uint32_t max_recno);
  // Verify without keeping the entries: each is handed to `visit` as the walk meets it, in
  // tag order, so that a tag of any size is checked in little memory.
  using EntryVisitor = std::function<void(std::string_view key, uint32_t recno)>;
  void VerifyEach(int tag, uint32_t max_recno, const EntryVisitor& visit);
  // Checks every tag as Verify does, keeping nothing, and the free list with them: no block
  // has two owners (two trees, a tree and the free list, a loop in the list). Returns the
  // number of entries of each tag; throws DatabaseError naming the fault.
  std::vector<size_t> CheckAll(uint32_t max_recno);

  MdxStamp ReadStamp();
  void WriteStamp(const MdxStamp& stamp);

  // Writes every changed block and the header to the file, in an order that leaves it able
  // to open with the old or the new tags should the process die at any write.
  void Flush();
  // How many blocks the cache keeps: `clean` unchanged ones for reading (4096 by default),
  // and up to `dirty` changed ones held back until Flush (16384 by default) before the
  // oldest is written early. 1024 bytes each.
  void SetCacheBlocks(size_t clean, size_t dirty);
  // Forgets cached blocks and reads the header and tag table again (another open changed
  // the file).
  void Reload();

  class Impl;

 private:
  explicit MdxFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dbase
