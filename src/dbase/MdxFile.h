// The dBase IV production index (.MDX): a file of up to 47 tags, each a B-tree of
// 1024-byte blocks (two 512-byte pages), kept in step with its table by the Table class.
//
// (The byte-offset tables of the file header, tag table, tag header and nodes follow.)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/Env.h"
#include "dbase/Key.h"

namespace dbase {

inline constexpr int kMaxTags = 47;

struct TagInfo {
  std::string name;  // upper case, at most 10 characters
  std::string expression;
  KeyType key_type = KeyType::kChar;
  int key_length = 0;
  bool descending = false;  // read from foreign files; tags we make are ascending
  bool unique = false;      // likewise; tags we make keep duplicates
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;  // 1-based record number
};

// The keys of a whole tag, gathered for a bulk build: key i is
// keys.substr(i * key_length, key_length).
struct KeyList {
  explicit KeyList(int length) : key_length(length) {}
  void Add(std::string_view key, uint32_t recno) {
    keys.append(key.data(), key.size());
    recnos.push_back(recno);
  }
  size_t size() const { return recnos.size(); }

  int key_length;
  std::string keys;
  std::vector<uint32_t> recnos;
};

// Our note, in the reserved part of the file header, of how far the index is known to
// match its table. An index written by another program has none.
struct MdxStamp {
  bool present = false;
  bool dirty = false;        // set while a change to table and index is half done
  uint32_t records = 0;      // the table's record count the index covers
  uint32_t deleted = 0;      // how many of those records carry the deletion flag
  uint32_t generation = 0;   // bumped by every change, so that other opens notice
};

class MdxFile {
 public:
  // Opens an existing index; checks the file header and the tag table (not the trees).
  // Throws DatabaseError naming the file on anything foreign, truncated or corrupt.
  static std::unique_ptr<MdxFile> Open(Env* env, const std::string& path, bool writable);
  // Creates an empty index (no tags) for the table named `table_name`, replacing any file.
  static std::unique_ptr<MdxFile> Create(Env* env, const std::string& path,
                                         const std::string& table_name);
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
  // Throws away a tag's tree and builds it again in bulk.
  void RebuildTag(int tag, KeyList keys);

  // Incremental upkeep. Remove throws DatabaseError when the entry is not there.
  void Insert(int tag, std::string_view key, uint32_t recno);
  void Remove(int tag, std::string_view key, uint32_t recno);

  // Walking a tag in order of (key, record number). Each returns false at the end.
  bool First(int tag, IndexEntry* out);
  bool Last(int tag, IndexEntry* out);
  bool Next(int tag, const IndexEntry& after, IndexEntry* out);   // smallest entry > after
  bool Prior(int tag, const IndexEntry& before, IndexEntry* out); // largest entry < before
  // First entry whose key is >= `key` (a shorter character key compares as a prefix).
  bool Seek(int tag, std::string_view key, IndexEntry* out);
  // Every record number in tag order, fast; stops early when `visit` returns false.
  void ForEach(int tag, const std::function<bool(uint32_t recno)>& visit);

  // Walks a tag's whole tree and checks it: pages inside the file, no page reached twice,
  // entry counts within a node's capacity, keys in order within and across nodes, record
  // numbers within 1..max_recno. Returns the entries in tag order; throws DatabaseError
  // naming the tag and the fault.
  std::vector<IndexEntry> Verify(int tag, uint32_t max_recno);

  MdxStamp ReadStamp();
  void WriteStamp(const MdxStamp& stamp);

  // Writes every changed block to the file.
  void Flush();
  // Forgets cached blocks and reads the header and tag table again (another open changed
  // the file).
  void Reload();

  class Impl;

 private:
  explicit MdxFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dbase
