/*
 * Tests MdxFile, a file of B-tree tags, against in-memory models. Each tag's model is a std::set
 * of (key, record number) pairs ordered as CompareKeys orders keys. Every read path (Verify,
 * ForEach, First/Next, Last/Prior, Seek) is checked against the model after random, bulk, spilled,
 * sorted and appended changes. Raw helpers read the file image at fixed offsets to check tree
 * shape, tag header fields, the free list and that every block has one owner. FaultEnv makes
 * writes fail, come up short or crash mid-change, and LoggingEnv records the order of writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/MdxFile.h"
#include "support/FaultEnv.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::FaultEnv;
using testing_support::TempDir;

constexpr uint32_t kAnyRecno = 0xFFFFFFF0;  // Verify's record bound when records do not matter

// ---- Keys, tags and a model of a tag's order ------------------------------------------------

std::string CKey(const std::string& text, int length) {
  // Shorthands for the three key kinds. Only character keys take a length; the other two are made
  // with 0.
  return MakeKey(Value::Text(text), KeyType::kChar, length);
}
std::string NKey(double v) { return MakeKey(Value::Number(v), KeyType::kNumeric, 0); }
std::string DKey(int32_t jdn) { return MakeKey(Value::Date(jdn), KeyType::kDate, 0); }

// A tag whose key expression is just its name. Every other field keeps TagInfo's default, so
// callers set descending, unique or filter themselves.
TagInfo MakeTag(const std::string& name, KeyType type, int length) {
  TagInfo info;
  info.name = name;
  info.expression = name;
  info.key_type = type;
  info.key_length = length;
  return info;
}

using Entry = std::pair<std::string, uint32_t>;

// Orders pairs as a tag does: by CompareKeys with the sign flipped for a descending tag, then by
// rising record number. For example, in a descending tag with keys 5 and 7, compare(5, 7) gives a
// negative value, and times -1 it becomes positive, so 7 sorts first. Equal keys stay in record
// order in both directions.
struct EntryLess {
  KeyType type;
  bool descending = false;  // keys in reverse, record numbers still rising
  bool operator()(const Entry& a, const Entry& b) const {
    const int c = CompareKeys(type, a.first, b.first) * (descending ? -1 : 1);
    return c != 0 ? c < 0 : a.second < b.second;
  }
};
using Model = std::set<Entry, EntryLess>;

// Reduces index entries and models to plain pair vectors, so that EXPECT_EQ can compare them in
// order and print both sides.
std::vector<Entry> Pairs(const std::vector<IndexEntry>& entries) {
  std::vector<Entry> out;
  for (const auto& e : entries) out.emplace_back(e.key, e.recno);
  return out;
}
std::vector<Entry> Pairs(const Model& model) { return {model.begin(), model.end()}; }

// Builds the key list that AddTag, RebuildTag and InsertSorted take, in the order given. Callers
// often shuffle first, so the list arrives unsorted.
KeyList ToKeyList(int key_length, const std::vector<Entry>& entries) {
  KeyList keys(key_length);
  for (const auto& [key, recno] : entries) keys.Add(key, recno);
  return keys;
}

// ---- Raw access to the file, at the documented offsets ---------------------------------------

std::string ReadAll(const std::string& path) {
  // Reads the file as it stands on disk, so the checks see only what was written and nothing that
  // is still cached in an open MdxFile.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Little-endian readers and writers of the image. b.at throws std::out_of_range on an offset past
// a short image instead of reading beyond it.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(b.at(at + i))} << (8 * i);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1))
                                                                    << 8);
}
void SetU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(v >> (8 * i));
}
void SetU16(std::string& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<char>(v);
  b.at(at + 1) = static_cast<char>(v >> 8);
}

// The tag table's slots are 32 bytes each, starting at byte 544. A slot's first four bytes name
// its tag header page, and its name starts at byte 4.
size_t SlotAt(int slot) { return 544 + 32 * static_cast<size_t>(slot); }
// File offsets are counted in 512-byte pages. A block is 1024 bytes, or two pages, so blocks start
// at even pages from 4 on, and a count of pages halves into a count of blocks.
size_t PageAt(uint32_t page) { return size_t{page} * 512; }
uint32_t TagHeaderPage(const std::string& b, int slot) { return U32(b, SlotAt(slot)); }
// The first word of a tag header is the tag's root page.
uint32_t RootPage(const std::string& b, int slot) { return U32(b, PageAt(TagHeaderPage(b, slot))); }
// A node starts with its key count. Items begin 8 bytes in, each a 4-byte pointer (a child page or
// a record number) followed by the key.
uint32_t NodeCount(const std::string& b, uint32_t page) { return U32(b, PageAt(page)); }
// Pointer i of a node whose items are `item` bytes long (the last child of an interior
// node is pointer number `count`).
uint32_t NodePtr(const std::string& b, uint32_t page, size_t item, uint32_t i) {
  return U32(b, PageAt(page) + 8 + i * item);
}
std::string NodeKey(const std::string& b, uint32_t page, size_t item, size_t key_length,
                    uint32_t i) {
  return b.substr(PageAt(page) + 8 + i * item + 4, key_length);
}
// A leaf leaves the pointer after its last item at 0, while an interior node keeps its extra child
// there. This reads item number count, so it relies on the count fitting in the block.
bool IsInteriorNode(const std::string& b, uint32_t page, size_t item) {
  return NodePtr(b, page, item, NodeCount(b, page)) != 0;
}

// ---- Checking a tag against the model, through every way of reading it -------------------------

void ExpectMatchesModel(MdxFile& mdx, int tag, const Model& model, int key_length, bool walk_all,
                        std::mt19937& rng) {
  // Verify returns every entry in order. It is asserted first, so that a wrong tree stops here
  // before the slower walks.
  const std::vector<Entry> expected = Pairs(model);
  ASSERT_EQ(Pairs(mdx.Verify(tag, kAnyRecno)), expected);

  std::vector<uint32_t> recnos;
  // ForEach must hand out record numbers in entry order; returning true asks for the next one.
  mdx.ForEach(tag, [&](uint32_t r) {
    recnos.push_back(r);
    return true;
  });
  std::vector<uint32_t> expected_recnos;
  for (const auto& e : expected) expected_recnos.push_back(e.second);
  ASSERT_EQ(recnos, expected_recnos);

  // Full walks in both directions cost the most, so callers ask for them only at some checkpoints.
  // Each step passes the previous entry back in. The size check ends a walk that loops instead of
  // letting it run forever.
  if (walk_all) {
    std::vector<Entry> forward;
    IndexEntry cur;
    IndexEntry next;
    for (bool more = mdx.First(tag, &cur); more; more = mdx.Next(tag, cur, &next), cur = next) {
      forward.emplace_back(cur.key, cur.recno);
      ASSERT_LE(forward.size(), expected.size());
    }
    ASSERT_EQ(forward, expected);
    std::vector<Entry> backward;
    for (bool more = mdx.Last(tag, &cur); more; more = mdx.Prior(tag, cur, &next), cur = next) {
      backward.emplace_back(cur.key, cur.recno);
      ASSERT_LE(backward.size(), expected.size());
    }
    // Reversed so the backward walk can be compared with the same ascending list.
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, expected);
  }

  // Probes at entries, between them, past both ends, and (for characters) by prefix.
  const KeyType type = mdx.tag(tag).key_type;
  // With an empty model the distribution is 0 to 0 and is never drawn from; probes then use a
  // blank key with record 1.
  std::uniform_int_distribution<size_t> pick(0, expected.empty() ? 0 : expected.size() - 1);
  for (int i = 0; i < 60; ++i) {
    Entry probe = expected.empty() ? Entry{std::string(static_cast<size_t>(key_length), ' '), 1}
                                   : expected[pick(rng)];
    // Adding -1, 0 or +1 to the record number puts the probe just before an entry, on it, or just
    // after it within its key's run. A record number of 1 can become 0, below every real record.
    probe.second = static_cast<uint32_t>(probe.second + static_cast<int>(rng() % 3) - 1);
    IndexEntry got;
    // Next must give the first entry strictly after the probe, which is the model's upper_bound.
    // Prior must give the last entry strictly before it, the one ahead of lower_bound. Both must
    // return false when there is none.
    const auto after = model.upper_bound(probe);
    ASSERT_EQ(mdx.Next(tag, {probe.first, probe.second}, &got), after != model.end());
    if (after != model.end()) {
      ASSERT_EQ(Entry(got.key, got.recno), *after);
    }
    const auto before = model.lower_bound(probe);
    ASSERT_EQ(mdx.Prior(tag, {probe.first, probe.second}, &got), before != model.begin());
    if (before != model.begin()) {
      ASSERT_EQ(Entry(got.key, got.recno), *std::prev(before));
    }

    // For character tags Seek takes a prefix of 1 to key_length bytes. The expected hit is the
    // first entry at or after the prefix padded with NUL bytes, the lowest byte value, paired with
    // record 0 so that every record of an equal key qualifies.
    std::string seek = probe.first;
    if (type == KeyType::kChar) seek.resize(1 + rng() % static_cast<size_t>(key_length));
    std::string padded = seek;
    if (type == KeyType::kChar) padded.resize(static_cast<size_t>(key_length), '\0');
    const auto first = model.lower_bound({padded, 0});
    ASSERT_EQ(mdx.Seek(tag, seek, &got), first != model.end());
    if (first != model.end()) {
      ASSERT_EQ(Entry(got.key, got.recno), *first);
    }
  }
}

// ---- (a) Random operations against a model ------------------------------------------------------

struct RandomCase {
  const char* name;
  KeyType type;
  int key_length;
  // Keys are drawn from this many values, so a smaller number gives longer runs of equal keys.
  int distinct_keys;
  int operations;
  size_t cache_blocks = 0;  // clean and dirty limits when not the defaults
};

// Maps a draw k to a key of the case's type. Character keys are "K" followed by k * 7919 mod
// 100000. Numeric keys are quarters centred on zero: with 300 values, k = 0 gives (0 - 150) / 4 =
// -37.5. For dates, k = 0 gives the blank date.
std::string RandomKey(const RandomCase& c, std::mt19937& rng) {
  const int k = static_cast<int>(rng() % static_cast<unsigned>(c.distinct_keys));
  switch (c.type) {
    case KeyType::kChar:
      return CKey("K" + std::to_string(k * 7919 % 100000), c.key_length);
    case KeyType::kNumeric:
      return NKey((k - c.distinct_keys / 2) / 4.0);
    case KeyType::kDate:
      return DKey(k == 0 ? 0 : JulianDay(1990, 1, 1) + k);
  }
  return {};
}

TEST(MdxFileTest, RandomInsertsAndRemovesMatchAModel) {
  const std::vector<RandomCase> cases = {
      {"long keys with heavy duplicates make deep trees", KeyType::kChar, 100, 40, 24000},
      {"short keys with few duplicates make wide nodes", KeyType::kChar, 5, 4000, 24000},
      {"numeric keys of both signs", KeyType::kNumeric, 12, 300, 16000},
      {"date keys including the blank date", KeyType::kDate, 8, 200, 12000},
      // Blocks leave the cache between flushes, changed or not, and are read back.
      {"a cache far smaller than the tree", KeyType::kChar, 60, 400, 16000, 64},
  };
  // Each case runs twice: once on one handle, and once closing and reopening at every checkpoint,
  // so that the state must also hold up when read back from disk.
  for (const auto& c : cases) {
    for (bool reopen : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reopen ? ", closed and reopened" : ", kept open"));
      TempDir dir;
      const std::string path = dir.File("RANDOM.MDX");
      auto mdx = MdxFile::Create(Env::Default(), path, "RANDOM");
      if (c.cache_blocks != 0) mdx->SetCacheBlocks(c.cache_blocks, c.cache_blocks);
      mdx->AddTag(MakeTag("SUBJECT", c.type, c.key_length), KeyList(c.key_length));
      Model model{EntryLess{c.type}};
      // The seed depends on the case and the run, so each run repeats exactly while the two runs
      // do different operations.
      std::mt19937 rng(static_cast<unsigned>(c.operations + (reopen ? 1 : 0)));
      const int checkpoints = 6;
      for (int op = 1; op <= c.operations; ++op) {
        // Mostly inserts for the first 60%, then mostly removes, so trees grow and shrink.
        const bool growing = op < c.operations * 6 / 10;
        // An empty model forces an insert, since there is nothing to remove. Inserts make up 75%
        // of the operations while growing and 25% afterwards.
        const bool insert = model.empty() || rng() % 100 < (growing ? 75u : 25u);
        if (insert) {
          Entry e{RandomKey(c, rng), 1 + static_cast<uint32_t>(rng() % 30000)};
          // A pair already present would be refused. The draw is skipped with continue, which also
          // skips this op's Flush and checkpoint.
          if (model.count(e) != 0) continue;
          mdx->Insert(0, e.first, e.second);
          model.insert(e);
        } else {
          auto it = model.begin();
          // Removes a uniformly chosen pair that is present; advancing a set iterator is linear in
          // the distance.
          std::advance(it, static_cast<long>(rng() % model.size()));
          mdx->Remove(0, it->first, it->second);
          model.erase(it);
        }
        // A flush after every operation means a reopen at any checkpoint finds everything done so
        // far.
        mdx->Flush();
        // Six checkpoints per run; for example, 24000 operations are checked every 4000.
        if (op % (c.operations / checkpoints) == 0) {
          if (reopen) {
            // The old handle is closed before the file opens again. The cache limits belong to the
            // handle, so they are set again.
            mdx.reset();
            mdx = MdxFile::Open(Env::Default(), path, true);
            if (c.cache_blocks != 0) mdx->SetCacheBlocks(c.cache_blocks, c.cache_blocks);
          }
          // Every third checkpoint also walks the whole tag in both directions.
          const bool walk_all = (op / (c.operations / checkpoints)) % 3 == 0;
          ExpectMatchesModel(*mdx, 0, model, c.key_length, walk_all, rng);
          // A fatal ASSERT inside the helper returns only from the helper, so this ends the test
          // at the first such failure.
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// ---- (b) The shape of a tree: splits, collapse, the free list
// --------------------------------------

// Every block of the file is a tag header, a node of a tag's tree, or on the free list.
void ExpectNoBlockLost(const std::string& path, const std::vector<size_t>& tree_blocks_per_tag) {
  // The page count is at byte 32 and the head of the free list at byte 36. Each free block names
  // the next one at byte 4 of its first page, and 0 ends the list.
  const std::string b = ReadAll(path);
  const uint32_t pages = U32(b, 32);
  size_t free_blocks = 0;
  std::set<uint32_t> seen;
  for (uint32_t p = U32(b, 36); p != 0; p = U32(b, PageAt(p) + 4)) {
    // A page seen twice means the list loops; the assertion ends the walk instead of spinning.
    ASSERT_TRUE(seen.insert(p).second) << "the free list loops at page " << p;
    ASSERT_LT(p, pages);
    ++free_blocks;
  }
  size_t used = 0;
  // Each tag owns its tree nodes plus one header block, hence n + 1.
  for (size_t n : tree_blocks_per_tag) used += n + 1;
  // Blocks begin after the four header pages; for example, 10 pages hold (10 - 4) / 2 = 3 blocks,
  // and each must be a tree node, a tag header or free.
  EXPECT_EQ((pages - 4) / 2, used + free_blocks);
}

TEST(MdxFileTest, ARootSplitsWhenFullAndCollapsesWhenEmptied) {
  TempDir dir;
  const std::string path = dir.File("SHAPE.MDX");
  const int kl = 100;
  const size_t item = 104;  // 100 + 4, already a multiple of 4
  // 1012 / 104 is 9.73, so nine keys fill a leaf and the tenth forces a split.
  const uint32_t capacity = (1024 - 12) / item;
  ASSERT_EQ(capacity, 9u);
  auto mdx = MdxFile::Create(Env::Default(), path, "SHAPE");
  mdx->AddTag(MakeTag("NAME", KeyType::kChar, kl), KeyList(kl));
  auto key = [&](int i) { return CKey("K" + std::to_string(100 + i), kl); };

  // Nine inserts fill the root leaf exactly, without a split.
  for (int i = 1; i <= 9; ++i) mdx->Insert(0, key(i), static_cast<uint32_t>(i));
  mdx->Flush();
  std::string b = ReadAll(path);
  const uint32_t first_root = RootPage(b, 0);
  EXPECT_FALSE(IsInteriorNode(b, first_root, item));
  EXPECT_EQ(NodeCount(b, first_root), 9u);

  // The tenth key splits the full root: the old root becomes the left leaf, and a new block
  // becomes the root.
  mdx->Insert(0, key(10), 10);
  mdx->Flush();
  b = ReadAll(path);
  const uint32_t root = RootPage(b, 0);
  ASSERT_NE(root, first_root);
  ASSERT_TRUE(IsInteriorNode(b, root, item));
  // An interior root with one key has two children, pointers 0 and 1.
  ASSERT_EQ(NodeCount(b, root), 1u);
  const uint32_t left = NodePtr(b, root, item, 0);
  const uint32_t right = NodePtr(b, root, item, 1);
  EXPECT_EQ(left, first_root);  // the old root keeps the lower half
  EXPECT_FALSE(IsInteriorNode(b, left, item));
  EXPECT_FALSE(IsInteriorNode(b, right, item));
  EXPECT_EQ(NodeCount(b, left) + NodeCount(b, right), 10u);
  // The interior key is the highest key of the child on its left.
  EXPECT_EQ(NodeKey(b, root, item, kl, 0), NodeKey(b, left, item, kl, NodeCount(b, left) - 1));
  // The tag header follows the tree: root, leftmost and rightmost leaf, pages used.
  const size_t th = PageAt(TagHeaderPage(b, 0));
  EXPECT_EQ(U32(b, th + 248), left);
  EXPECT_EQ(U32(b, th + 252), right);
  // Six pages make three blocks: two leaves and the root.
  EXPECT_EQ(U32(b, th + 4), 6u);
  EXPECT_EQ(b.at(th + 246), 1);

  // Emptying the right leaf drops it; the root, left with one child, hands over to it.
  for (uint32_t i = NodeCount(b, left) + 1; i <= 10; ++i)
    mdx->Remove(0, key(static_cast<int>(i)), i);
  // Keys went in ascending, so the right leaf holds exactly the keys numbered above the left
  // leaf's count, and the loop above removes all of them.
  mdx->Flush();
  b = ReadAll(path);
  EXPECT_EQ(RootPage(b, 0), left);
  EXPECT_FALSE(IsInteriorNode(b, left, item));
  // One tree block is left; the dropped leaf and the old root must both be on the free list.
  ExpectNoBlockLost(path, {1});

  // Freed blocks are used again before the file grows: nine more keys need a second leaf
  // and a root again, which the two freed blocks provide.
  const uint32_t pages = U32(b, 32);
  ASSERT_EQ(NodeCount(b, left), 9u);
  // Nine more keys make 18, two full leaves, so the tree splits again.
  for (int i = 20; i < 29; ++i) mdx->Insert(0, key(i), static_cast<uint32_t>(i));
  mdx->Flush();
  EXPECT_EQ(U32(ReadAll(path), 32), pages);
  EXPECT_EQ(mdx->Verify(0, kAnyRecno).size(), 18u);
  // Three tree blocks: two leaves and a root.
  ExpectNoBlockLost(path, {3});
}

TEST(MdxFileTest, RemovingEverythingReturnsEveryNodeToTheFreeList) {
  TempDir dir;
  const std::string path = dir.File("DRAIN.MDX");
  auto mdx = MdxFile::Create(Env::Default(), path, "DRAIN");
  mdx->AddTag(MakeTag("A", KeyType::kChar, 100), KeyList(100));
  mdx->AddTag(MakeTag("B", KeyType::kNumeric, 12), KeyList(12));
  std::mt19937 rng(3);
  std::vector<Entry> a;
  std::vector<Entry> n;
  // Two tags over the same 3000 records. Tag 0 has only 50 distinct 100-byte keys, so each key's
  // run spans many leaves.
  for (uint32_t r = 1; r <= 3000; ++r) {
    a.emplace_back(CKey("K" + std::to_string(rng() % 50), 100), r);
    n.emplace_back(NKey(static_cast<double>(rng() % 1000)), r);
    mdx->Insert(0, a.back().first, r);
    mdx->Insert(1, n.back().first, r);
  }
  mdx->Flush();
  // Removing in shuffled order empties leaves throughout the tree, not only at one edge.
  std::shuffle(a.begin(), a.end(), rng);
  for (const auto& [k, r] : a) mdx->Remove(0, k, r);
  mdx->Flush();
  EXPECT_TRUE(mdx->Verify(0, kAnyRecno).empty());
  // Tag 1 is untouched by tag 0's removals.
  EXPECT_EQ(mdx->Verify(1, kAnyRecno).size(), 3000u);
  const std::string b = ReadAll(path);
  EXPECT_EQ(U32(b, PageAt(TagHeaderPage(b, 0)) + 4), 2u);  // just the root leaf
  EXPECT_EQ(b.at(PageAt(TagHeaderPage(b, 0)) + 246), 0);   // and it holds no key
  // Half of tag 1's page count is its number of nodes, whatever shape its tree has.
  const size_t nodes_b = U32(b, PageAt(TagHeaderPage(b, 1)) + 4) / 2;
  ExpectNoBlockLost(path, {1, nodes_b});
}

// ---- (c) Building in bulk
// ------------------------------------------------------------------------

TEST(MdxFileTest, ABulkBuildHoldsWhatOneByOneInsertsHold) {
  struct SizeCase {
    const char* name;
    size_t entries;
    int distinct_keys;
  };
  // Sizes around a nine-key leaf: nine fill one leaf, ten need two, and 90 fill ten leaves of
  // nine.
  const std::vector<SizeCase> cases = {
      {"no keys at all", 0, 1},
      {"one key", 1, 1},
      {"exactly one full leaf", 9, 9},
      {"one key more than a leaf holds", 10, 10},
      {"exactly a full second level", 90, 90},
      {"thousands of keys, mostly duplicates", 5000, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("BULK.MDX");
    // Seeding with the size makes each case's entries the same on every run.
    std::mt19937 rng(static_cast<unsigned>(c.entries));
    std::vector<Entry> entries;
    for (size_t i = 0; i < c.entries; ++i) {
      entries.emplace_back(
          CKey("K" + std::to_string(rng() % static_cast<unsigned>(c.distinct_keys)), 100),
          static_cast<uint32_t>(i + 1));
    }
    std::shuffle(entries.begin(), entries.end(), rng);
    Model model{EntryLess{KeyType::kChar}};
    model.insert(entries.begin(), entries.end());
    {
      auto mdx = MdxFile::Create(Env::Default(), path, "BULK");
      mdx->AddTag(MakeTag("BULK", KeyType::kChar, 100), ToKeyList(100, entries));
      mdx->AddTag(MakeTag("ONEBYONE", KeyType::kChar, 100), KeyList(100));
      for (const auto& [k, r] : entries) mdx->Insert(1, k, r);
    }
    auto mdx = MdxFile::Open(Env::Default(), path, true);
    EXPECT_EQ(Pairs(mdx->Verify(0, kAnyRecno)), Pairs(model));
    EXPECT_EQ(Pairs(mdx->Verify(1, kAnyRecno)), Pairs(model));
    // Leaves are written full: barely more nodes than the keys need.
    const std::string b = ReadAll(path);
    const size_t nodes = U32(b, PageAt(TagHeaderPage(b, 0)) + 4) / 2;
    // Full leaves needed, at least one. For example, 5000 entries need (5000 + 8) / 9 = 556
    // leaves, and at most 556 + 69 + 2 = 627 nodes pass.
    const size_t leaves = std::max<size_t>(1, (c.entries + 8) / 9);
    EXPECT_LE(nodes, leaves + leaves / 8 + 2);
    // A bulk-built tag takes incremental changes like any other.
    std::mt19937 probe_rng(1);
    // Record 999999 is above every record in the list, so the entry lands at the end of K0's run.
    mdx->Insert(0, CKey("K0", 100), 999999);
    model.insert({CKey("K0", 100), 999999});
    ExpectMatchesModel(*mdx, 0, model, 100, true, probe_rng);
  }
}

// A key list beyond its memory budget goes out in chunks to a scratch file; the build sorts
// each and merges them. Small budgets here give many chunks of a few hundred entries.
TEST(MdxFileTest, KeyListsThatSpillInChunksBuildTheSameTags) {
  struct Case {
    const char* name;
    KeyType type;
    int length;
    bool descending;
    size_t memory;  // the key list's budget in bytes
  };
  const std::vector<Case> cases = {
      {"character keys in many chunks", KeyType::kChar, 20, false, 4096},
      {"character keys, descending", KeyType::kChar, 20, true, 4096},
      {"numeric keys", KeyType::kNumeric, 12, false, 2048},
      {"chunks of one entry", KeyType::kChar, 20, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::mt19937 rng(7);
    std::vector<Entry> entries;
    for (uint32_t r = 1; r <= 3000; ++r) {
      // Many duplicates, so that equal keys meet across chunks.
      const unsigned k = rng() % 200;
      entries.emplace_back(c.type == KeyType::kChar ? CKey("K" + std::to_string(k), c.length)
                                                    : NKey(static_cast<double>(k) - 100),
                           r);
    }
    std::shuffle(entries.begin(), entries.end(), rng);
    // Each call gets a fresh list, checked to have spilled into more than one chunk and to count
    // every entry added.
    const auto list = [&](const std::vector<Entry>& from) {
      KeyList keys(c.length, c.memory);
      for (const auto& [k, r] : from) keys.Add(k, r);
      EXPECT_GT(keys.chunk_count(), 1u);
      EXPECT_EQ(keys.size(), from.size());
      return keys;
    };
    // The model takes the tag's direction, so equal keys still order by rising record number in
    // both.
    Model model{EntryLess{c.type, c.descending}};
    model.insert(entries.begin(), entries.end());
    TagInfo info = MakeTag("SPILLED", c.type, c.length);
    info.descending = c.descending;

    auto mdx = MdxFile::Create(Env::Default(), dir.File("SPILL.MDX"), "SPILL");
    mdx->AddTag(info, list(entries));
    // 3000 is the record bound, the highest record number added.
    EXPECT_EQ(Pairs(mdx->Verify(0, 3000)), Pairs(model)) << "added";
    mdx->RebuildTag(0, list(entries));
    EXPECT_EQ(Pairs(mdx->Verify(0, 3000)), Pairs(model)) << "rebuilt";
    std::vector<KeyList> all;
    all.push_back(list(entries));
    mdx->RebuildAllTags(std::move(all));
    EXPECT_EQ(Pairs(mdx->Verify(0, 3000)), Pairs(model)) << "rebuilt with every tag";

    // An entry given twice, in two chunks, is refused.
    std::vector<Entry> twice = entries;
    // The copy goes after the shuffled original, so with these budgets the two copies fall in
    // different chunks and meet only in the merge.
    twice.push_back(entries.front());
    EXPECT_THROW(mdx->AddTag(MakeTag("TWICE", c.type, c.length), list(twice)), DatabaseError);
    // The refused build adds no tag and leaves the existing one as it was.
    EXPECT_EQ(mdx->tag_count(), 1);
    EXPECT_EQ(Pairs(mdx->Verify(0, 3000)), Pairs(model)) << "after the refusal";
  }
}

// Appended records with equal keys go in one after another at the end of their key's run.
// Inserted in order, the runs fill the leaves they grow in instead of leaving a trail of
// half-empty ones behind.
TEST(MdxFileTest, SortedInsertsOfRunsOfEqualKeysFillTheirLeaves) {
  TempDir dir;
  const std::string path = dir.File("RUNS.MDX");
  std::vector<Entry> base, added;
  // 600 base records over 300 keys, two each.
  for (uint32_t r = 1; r <= 600; ++r)
    base.emplace_back(CKey("K" + std::to_string(r % 300), 100), r);
  // 900 added records over 20 keys (K0, K15, ..., K285), 45 each. All of their record numbers
  // exceed the base's, so each goes to the end of its key's run.
  for (uint32_t r = 601; r <= 1500; ++r) {
    added.emplace_back(CKey("K" + std::to_string(r % 20 * 15), 100), r);
  }
  auto mdx = MdxFile::Create(Env::Default(), path, "RUNS");
  mdx->AddTag(MakeTag("NAME", KeyType::kChar, 100), ToKeyList(100, base));
  // The list is handed to InsertSorted unsorted.
  std::shuffle(added.begin(), added.end(), std::mt19937(3));
  mdx->InsertSorted(0, ToKeyList(100, added));
  mdx->Flush();
  Model model{EntryLess{KeyType::kChar}};
  model.insert(base.begin(), base.end());
  model.insert(added.begin(), added.end());
  EXPECT_EQ(Pairs(mdx->Verify(0, 1500)), Pairs(model));
  const std::string b = ReadAll(path);
  // 1500 entries need (1500 + 8) / 9 = 167 full leaves, so at most 167 + 55 = 222 nodes pass.
  const size_t nodes = U32(b, PageAt(TagHeaderPage(b, 0)) + 4) / 2;
  const size_t full = (model.size() + 8) / 9;  // 9 keys of 100 bytes to a leaf
  // Beside the full leaves: the one each of the 20 runs started in, and the interior nodes.
  // Leaves split in halves come to over 290 nodes.
  EXPECT_LE(nodes, full + full / 3) << "leaves of " << model.size() << " entries";
}

TEST(MdxFileTest, RebuildingATagReplacesItsEntriesAndReusesItsBlocks) {
  TempDir dir;
  const std::string path = dir.File("REBUILD.MDX");
  auto mdx = MdxFile::Create(Env::Default(), path, "REBUILD");
  std::vector<Entry> first;
  std::vector<Entry> second;
  for (uint32_t r = 1; r <= 2000; ++r) {
    // 2000 entries over 37 keys become 2000 over 11. With the same count, the rebuilt tree must
    // fit in the blocks the old one gave up.
    first.emplace_back(NKey(r % 37), r);
    second.emplace_back(NKey(-static_cast<double>(r % 11)), r);
  }
  mdx->AddTag(MakeTag("N", KeyType::kNumeric, 12), ToKeyList(12, first));
  mdx->Flush();
  const uint32_t pages = U32(ReadAll(path), 32);
  mdx->RebuildTag(0, ToKeyList(12, second));
  mdx->Flush();
  Model model{EntryLess{KeyType::kNumeric}};
  model.insert(second.begin(), second.end());
  EXPECT_EQ(Pairs(mdx->Verify(0, 2000)), Pairs(model));
  // An unchanged page count means the rebuild used freed blocks instead of growing the file.
  EXPECT_EQ(U32(ReadAll(path), 32), pages);
}

// ---- (d) Several tags in one file
// ----------------------------------------------------------------

TEST(MdxFileTest, AFileHoldsUpTo47TagsFoundByNameInAnyCase) {
  TempDir dir;
  const std::string path = dir.File("TAGS.MDX");
  auto mdx = MdxFile::Create(Env::Default(), path, "TAGS");
  std::vector<std::string> names;
  for (int i = 0; i < kMaxTags; ++i) {
    // Names out of order, so the name tree gets both branches.
    names.push_back("T" + std::to_string((i * 17) % kMaxTags));
    // Each tag gets 50 entries over 7 keys, all starting with the tag's own name, so a mix-up
    // between tags shows in the keys.
    KeyList keys(10);
    for (uint32_t r = 1; r <= 50; ++r)
      keys.Add(CKey(names.back() + "-" + std::to_string(r % 7), 10), r);
    // AddTag returns the new tag's number, here its place in creation order.
    EXPECT_EQ(mdx->AddTag(MakeTag(names.back(), KeyType::kChar, 10), std::move(keys)), i);
  }
  // A tag beyond kMaxTags is refused.
  EXPECT_THROW(mdx->AddTag(MakeTag("ONEMORE", KeyType::kChar, 10), KeyList(10)), DatabaseError);
  mdx->DeleteTag(mdx->FindTag("t17"));
  names.erase(std::find(names.begin(), names.end(), "T17"));
  // Deleting T17 moves every later tag down one number. The new tag takes the last number, which
  // is the order names now holds, and reads back upper-cased as LATE_ONE.
  mdx->AddTag(MakeTag("late_one", KeyType::kDate, 8), KeyList(8));
  names.push_back("LATE_ONE");
  mdx.reset();

  // Opened without write access; the checks below only read.
  mdx = MdxFile::Open(Env::Default(), path, false);
  ASSERT_EQ(mdx->tag_count(), kMaxTags);
  for (int i = 0; i < kMaxTags; ++i) {
    EXPECT_EQ(mdx->tag(i).name, names[static_cast<size_t>(i)]);
    std::string lower = names[static_cast<size_t>(i)];
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(mdx->FindTag(lower), i);
    // LATE_ONE holds no entries, so only the original tags are checked for their 50.
    if (names[static_cast<size_t>(i)] != "LATE_ONE") {
      const auto entries = mdx->Verify(i, 50);
      ASSERT_EQ(entries.size(), 50u);
      EXPECT_EQ(entries.front().key.substr(0, names[static_cast<size_t>(i)].size()),
                names[static_cast<size_t>(i)]);
    }
  }
  EXPECT_EQ(mdx->FindTag("T17"), -1);
  EXPECT_EQ(mdx->tag(mdx->FindTag("LATE_ONE")).key_type, KeyType::kDate);

  // The slots' left/right/parent links form a search tree of the names.
  const std::string b = ReadAll(path);
  // Byte 28 of the file holds the tag count.
  EXPECT_EQ(U16(b, 28), kMaxTags);
  // Slot names are 11 bytes and NUL-padded; c_str cuts the name at the first NUL.
  auto name_at = [&](int slot) { return std::string(b.substr(SlotAt(slot) + 4, 11).c_str()); };
  EXPECT_EQ(b.at(SlotAt(0) + 18), 0);  // slot 1 is the root
  // Slot bytes 16, 17 and 18 are the left, right and parent links, as 1-based slot numbers with 0
  // for none. Each child must order against its parent as in a search tree and must point back to
  // it.
  for (int s = 0; s < kMaxTags; ++s) {
    const int left = b.at(SlotAt(s) + 16);
    const int right = b.at(SlotAt(s) + 17);
    if (left != 0) {
      EXPECT_LT(name_at(left - 1), name_at(s));
      EXPECT_EQ(b.at(SlotAt(left - 1) + 18), s + 1);
    }
    if (right != 0) {
      EXPECT_GT(name_at(right - 1), name_at(s));
      EXPECT_EQ(b.at(SlotAt(right - 1) + 18), s + 1);
    }
  }
}

TEST(MdxFileTest, TagDefinitionsThatCannotBeStoredAreRefused) {
  TempDir dir;
  auto mdx = MdxFile::Create(Env::Default(), dir.File("BAD.MDX"), "BAD");
  mdx->AddTag(MakeTag("NAME", KeyType::kChar, 10), KeyList(10));
  struct Refusal {
    const char* name;
    TagInfo info;
    int key_list_length;
  };
  TagInfo unique = MakeTag("U", KeyType::kChar, 10);
  unique.unique = true;
  TagInfo no_expression = MakeTag("E", KeyType::kChar, 10);
  no_expression.expression.clear();
  TagInfo long_expression = MakeTag("E", KeyType::kChar, 10);
  // 221 characters, one past the limit.
  long_expression.expression = std::string(221, 'X');
  const std::vector<Refusal> refusals = {
      {"a name already taken, in another case", MakeTag("name", KeyType::kChar, 10), 10},
      {"an empty name", MakeTag("", KeyType::kChar, 10), 10},
      {"a name of eleven characters", MakeTag("ABCDEFGHIJK", KeyType::kChar, 10), 10},
      {"a name starting with a digit", MakeTag("1ABC", KeyType::kChar, 10), 10},
      {"a name with a blank", MakeTag("A B", KeyType::kChar, 10), 10},
      {"a character key of 101 bytes", MakeTag("LONG", KeyType::kChar, 101), 101},
      {"a character key of no bytes", MakeTag("NONE", KeyType::kChar, 0), 0},
      {"a numeric key that is not 12 bytes", MakeTag("NUM", KeyType::kNumeric, 8), 8},
      {"a key list of another key length", MakeTag("MISMATCH", KeyType::kChar, 10), 12},
      {"a unique tag", unique, 10},
      {"an empty key expression", no_expression, 10},
      {"a key expression over 220 characters", long_expression, 10},
  };
  // Each definition must be refused before anything is stored, so NAME stays the only tag.
  for (const auto& r : refusals) {
    EXPECT_THROW(mdx->AddTag(r.info, KeyList(r.key_list_length)), DatabaseError) << r.name;
  }
  EXPECT_EQ(mdx->tag_count(), 1);
  // A list holding the same entry twice, or one with record number 0, is refused as a whole.
  KeyList twice(10);
  twice.Add(CKey("A", 10), 1);
  twice.Add(CKey("A", 10), 1);
  EXPECT_THROW(mdx->AddTag(MakeTag("TWICE", KeyType::kChar, 10), std::move(twice)), DatabaseError);
  KeyList zero(10);
  zero.Add(CKey("A", 10), 0);
  EXPECT_THROW(mdx->AddTag(MakeTag("ZERO", KeyType::kChar, 10), std::move(zero)), DatabaseError);
  EXPECT_EQ(mdx->tag_count(), 1);
}

// ---- Refused changes leave the tag as it was
// -----------------------------------------------------

TEST(MdxFileTest, RefusedChangesNameTheFileAndChangeNothing) {
  TempDir dir;
  const std::string path = dir.File("REFUSE.MDX");
  auto mdx = MdxFile::Create(Env::Default(), path, "REFUSE");
  std::vector<Entry> entries;
  for (uint32_t r = 1; r <= 500; ++r)
    entries.emplace_back(CKey("K" + std::to_string(r % 20), 100), r);
  mdx->AddTag(MakeTag("NAME", KeyType::kChar, 100), ToKeyList(100, entries));
  Model model{EntryLess{KeyType::kChar}};
  model.insert(entries.begin(), entries.end());
  // K3 holds records 3, 23, 43, ..., 483; record 4 has the key K4, so (K3, 4) is not in the tag.
  const std::string present = CKey("K3", 100);
  struct Refusal {
    const char* name;
    std::function<void()> change;
  };
  // Every refusal must name the file in its message. The tag's entries are checked once all of
  // them have run.
  const std::vector<Refusal> refusals = {
      {"removing a record the key does not hold", [&] { mdx->Remove(0, present, 4); }},
      {"removing a key that is absent", [&] { mdx->Remove(0, CKey("NOPE", 100), 3); }},
      {"inserting an entry that is present", [&] { mdx->Insert(0, present, 3); }},
      {"inserting record number 0", [&] { mdx->Insert(0, present, 0); }},
      {"a key of the wrong length", [&] { mdx->Insert(0, "K3", 501); }},
      {"a tag number out of range", [&] { mdx->Insert(1, present, 501); }},
      {"a negative tag number", [&] { mdx->Remove(-1, present, 3); }},
      {"rebuilding every tag without a key list for each", [&] { mdx->RebuildAllTags({}); }},
      {"rebuilding every tag with keys of another length",
       [&] {
         std::vector<KeyList> lists;
         // A list of 12-byte keys for a tag of 100-byte keys.
         lists.emplace_back(12);
         mdx->RebuildAllTags(std::move(lists));
       }},
      {"rebuilding every tag with an entry given twice",
       [&] {
         std::vector<KeyList> lists;
         lists.push_back(ToKeyList(100, {{present, 3}, {CKey("K4", 100), 4}, {present, 3}}));
         mdx->RebuildAllTags(std::move(lists));
       }},
  };
  for (const auto& r : refusals) {
    try {
      r.change();
      // Reached only when the change did not throw.
      ADD_FAILURE() << r.name << " was accepted";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << r.name << ": " << e.what();
    }
  }
  mdx->Flush();
  EXPECT_EQ(Pairs(mdx->Verify(0, 500)), Pairs(model));

  // A handle opened without write access refuses every change, the stamp included.
  auto reader = MdxFile::Open(Env::Default(), path, false);
  EXPECT_THROW(reader->Insert(0, CKey("NEW", 100), 900), DatabaseError);
  EXPECT_THROW(reader->DeleteTag(0), DatabaseError);
  EXPECT_THROW(reader->WriteStamp(MdxStamp{}), DatabaseError);
}

// ---- (e) Damaged files
// -----------------------------------------------------------------------------

// A file with one tag of 100-byte keys, three levels deep.
std::string MakeGoodFile(const std::string& path) {
  // 300 entries of 100-byte keys take 34 leaves of nine, more than a single root's ten children
  // reach, hence three levels.
  auto mdx = MdxFile::Create(Env::Default(), path, "GOOD");
  KeyList keys(100);
  for (uint32_t r = 1; r <= 300; ++r) keys.Add(CKey("K" + std::to_string(1000 + r), 100), r);
  mdx->AddTag(MakeTag("NAME", KeyType::kChar, 100), std::move(keys));
  mdx->Flush();
  // Closed before reading, so the image holds everything.
  mdx.reset();
  return ReadAll(path);
}

// Every use of a damaged tag either works or throws DatabaseError: no crash, no hang.
void UseDamagedTag(MdxFile& mdx) {
  // Swallows DatabaseError alone. Any other exception, a crash or an endless loop still fails the
  // test.
  auto attempt = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const DatabaseError&) {
    }
  };
  IndexEntry e;
  IndexEntry next;
  const std::string key = CKey("K1150", 100);
  attempt([&] { mdx.Verify(0, 300); });
  attempt([&] { mdx.First(0, &e); });
  attempt([&] { mdx.Last(0, &e); });
  attempt([&] { mdx.Seek(0, "K12", &e); });
  attempt([&] {
    long n = 0;
    // ForEach stops after 100000 records, far beyond the 300 a sound tree holds, so a looping tree
    // cannot hang the test.
    mdx.ForEach(0, [&](uint32_t) { return ++n < 100000; });
  });
  attempt([&] {
    if (!mdx.First(0, &e)) return;
    // Walks are bounded at 400 steps for the same reason.
    for (int i = 0; i < 400 && mdx.Next(0, e, &next); ++i) e = next;
  });
  attempt([&] {
    if (!mdx.Last(0, &e)) return;
    for (int i = 0; i < 400 && mdx.Prior(0, e, &next); ++i) e = next;
  });
  attempt([&] { mdx.Insert(0, key, 9999); });
  attempt([&] { mdx.Remove(0, key, 150); });
  // Forty removals, and forty inserts below, in a row reach merges and splits, touching more of
  // the damaged tree.
  attempt([&] {
    for (uint32_t r = 1; r <= 40; ++r) mdx.Remove(0, CKey("K" + std::to_string(1000 + r), 100), r);
  });
  attempt([&] {
    for (uint32_t r = 0; r < 40; ++r) mdx.Insert(0, CKey("K1", 100), 5000 + r);
  });
  attempt([&] { mdx.Flush(); });
  attempt([&] { mdx.DeleteTag(0); });
}

TEST(MdxFileTest, DamagedFilesAreReportedNotFollowed) {
  TempDir dir;
  const std::string good = MakeGoodFile(dir.File("GOOD.MDX"));
  // Every position below is taken from the intact file: the root, its first child, and that
  // child's first child, a leaf.
  const size_t item = 104;
  const uint32_t root = RootPage(good, 0);
  const uint32_t middle = NodePtr(good, root, item, 0);
  const uint32_t leaf = NodePtr(good, middle, item, 0);
  ASSERT_TRUE(IsInteriorNode(good, root, item));
  ASSERT_TRUE(IsInteriorNode(good, middle, item));
  ASSERT_FALSE(IsInteriorNode(good, leaf, item));
  const size_t th = PageAt(TagHeaderPage(good, 0));
  const uint32_t pages = U32(good, 32);

  // Damage to the header or a tag header must be refused by Open; damage inside the tree only once
  // Verify walks it.
  enum class FailsAt { kOpen, kVerify };
  struct Damage {
    const char* name;
    FailsAt fails_at;
    std::function<void(std::string&)> apply;
  };
  // Each damage edits a copy of the good image at the offsets the helpers above read.
  const std::vector<Damage> damages = {
      {"a file cut short inside the header", FailsAt::kOpen,
       [](std::string& b) { b.resize(1000); }},
      {"a file cut short inside its nodes", FailsAt::kOpen,
       [&](std::string& b) { b.resize(b.size() - 1024); }},
      {"a header counting pages the file does not have", FailsAt::kOpen,
       [&](std::string& b) { SetU32(b, 32, pages + 200); }},
      {"a block size other than 1024", FailsAt::kOpen, [](std::string& b) { SetU16(b, 22, 512); }},
      {"a tag table of other slots", FailsAt::kOpen, [](std::string& b) { b[26] = 16; }},
      {"a tag count beyond 47", FailsAt::kOpen, [](std::string& b) { SetU16(b, 28, 48); }},
      {"a free list starting outside the file", FailsAt::kOpen,
       [&](std::string& b) { SetU32(b, 36, pages + 2); }},
      {"a tag header page beyond the file", FailsAt::kOpen,
       [&](std::string& b) { SetU32(b, SlotAt(0), pages + 10); }},
      {"a tag header page inside the file header", FailsAt::kOpen,
       [](std::string& b) { SetU32(b, SlotAt(0), 2); }},
      {"a key length of zero", FailsAt::kOpen, [&](std::string& b) { SetU16(b, th + 12, 0); }},
      {"a key length of 101", FailsAt::kOpen, [&](std::string& b) { SetU16(b, th + 12, 101); }},
      {"a key item length too short for the key", FailsAt::kOpen,
       [&](std::string& b) { SetU16(b, th + 18, 100); }},
      {"more keys per node than a block holds", FailsAt::kOpen,
       [&](std::string& b) { SetU16(b, th + 14, 10); }},
      {"an unknown key type", FailsAt::kOpen, [&](std::string& b) { b[th + 9] = 'X'; }},
      {"a root page beyond the file", FailsAt::kOpen,
       [&](std::string& b) { SetU32(b, th, pages + 4); }},
      {"a node that points to itself", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(middle) + 8, middle); }},
      {"a node that points to its parent", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(middle) + 8, root); }},
      {"two children that are one node", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(middle) + 8 + item, leaf); }},
      {"a child on no block boundary", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(middle) + 8, leaf + 1); }},
      {"a child beyond the file", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(root) + 8, pages + 8); }},
      {"a child inside the file header", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(root) + 8, 0); }},
      {"a leaf counting more keys than fit", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(leaf), 200); }},
      {"an interior node counting a huge number of keys", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(root), 0xFFFFFFFF); }},
      {"leaf keys out of order", FailsAt::kVerify,
       [&](std::string& b) { b[PageAt(leaf) + 8 + 4 + 1] = 'Z'; }},
      {"a record number of zero", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(leaf) + 8, 0); }},
      {"a record number beyond the table", FailsAt::kVerify,
       [&](std::string& b) { SetU32(b, PageAt(leaf) + 8, 301); }},
      {"an interior key below the keys of its child", FailsAt::kVerify,
       [&](std::string& b) { b[PageAt(root) + 8 + 4 + 1] = '0'; }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.File("DAMAGED.MDX");
    std::string bytes = good;
    d.apply(bytes);
    WriteAll(path, bytes);
    // Open must throw with the path in its message; a handle that opens is a failure.
    if (d.fails_at == FailsAt::kOpen) {
      try {
        MdxFile::Open(Env::Default(), path, true);
        ADD_FAILURE() << "opened";
      } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
      continue;
    }
    // Tree damage: Open succeeds, Verify throws naming both the file and the tag, and every other
    // use must then work or throw.
    auto mdx = MdxFile::Open(Env::Default(), path, true);
    try {
      mdx->Verify(0, 300);
      ADD_FAILURE() << "verified";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("NAME"), std::string::npos) << e.what();
    }
    UseDamagedTag(*mdx);
  }
}

TEST(MdxFileTest, RandomlyDamagedFilesNeverCrashOrHang) {
  TempDir dir;
  const std::string good = MakeGoodFile(dir.File("GOOD.MDX"));
  const uint32_t pages = U32(good, 32);
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    // One to four bytes are overwritten per round.
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) {
      size_t at;
      // Hits land in the file header and tag table, in the tag header's first 24 bytes, or in the
      // first 64 bytes of a random block.
      switch (rng() % 4) {
        case 0:
          at = rng() % 2048;
          break;  // header, tag table
        case 1:
          at = PageAt(TagHeaderPage(good, 0)) + rng() % 24;
          break;  // tag header
        default:
          // 4 + 2 * i is a block's first page, for i below the number of blocks.
          at = PageAt(4 + 2 * (rng() % ((pages - 4) / 2))) + rng() % 64;
          break;  // nodes
      }
      // Edge values 0, 1, 2 and 0xFF, a random byte, and the low byte of the page count.
      const uint8_t values[] = {
          0, 1, 2, 0xFF, static_cast<uint8_t>(rng()), static_cast<uint8_t>(pages)};
      bytes[at] = static_cast<char>(values[rng() % 6]);
    }
    const std::string path = dir.File("FUZZ.MDX");
    WriteAll(path, bytes);
    std::unique_ptr<MdxFile> mdx;
    try {
      mdx = MdxFile::Open(Env::Default(), path, true);
    } catch (const DatabaseError&) {
      continue;
    }
    UseDamagedTag(*mdx);
  }
}

// ---- Failing writes
// -------------------------------------------------------------------------------

TEST(MdxFileTest, AFailedFlushLosesNothingAndCanBeRepeated) {
  for (bool short_write : {false, true}) {
    SCOPED_TRACE(short_write ? "a write cut short" : "a write that fails");
    TempDir dir;
    const std::string path = dir.File("FLUSH.MDX");
    FaultEnv env;
    auto mdx = MdxFile::Create(&env, path, "FLUSH");
    mdx->AddTag(MakeTag("NAME", KeyType::kChar, 20), KeyList(20));
    // The empty tag is flushed first, so only the inserts are pending when the write goes wrong.
    mdx->Flush();
    Model model{EntryLess{KeyType::kChar}};
    for (uint32_t r = 1; r <= 400; ++r) {
      model.insert({CKey("N" + std::to_string(r * 37 % 101), 20), r});
      mdx->Insert(0, CKey("N" + std::to_string(r * 37 % 101), 20), r);
    }
    if (short_write) {
      // The fault is armed at write 3, and the flush must then throw with the path in its message.
      env.ShortWrite(3);
    } else {
      env.FailWrite(3);
    }
    try {
      mdx->Flush();
      ADD_FAILURE() << "the flush went through";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    // With the fault cleared, the same flush is repeated and must write out everything still
    // pending, so the reopened file holds all 400 entries.
    env.Clear();
    mdx->Flush();
    mdx.reset();
    auto reopened = MdxFile::Open(Env::Default(), path, false);
    EXPECT_EQ(Pairs(reopened->Verify(0, 400)), Pairs(model));
  }
}

TEST(MdxFileTest, AnOperationThatFailsMidwayLeavesTheIndexAsItWas) {
  TempDir dir;
  const std::string path = dir.File("UNDO.MDX");
  FaultEnv env;
  auto mdx = MdxFile::Create(&env, path, "UNDO");
  std::vector<Entry> small;
  for (uint32_t r = 1; r <= 100; ++r) small.emplace_back(NKey(r % 9), r);
  mdx->AddTag(MakeTag("SMALL", KeyType::kNumeric, 12), ToKeyList(12, small));
  mdx->Flush();
  const uint32_t pages = U32(ReadAll(path), 32);

  // Far more blocks than the cache may hold, so the build writes some before it ends; one of
  // those writes fails.
  mdx->SetCacheBlocks(64, 64);
  KeyList big(100);
  for (uint32_t r = 1; r <= 6000; ++r) big.Add(CKey("B" + std::to_string(r), 100), r);
  // The 50th write fails partway through the bulk build.
  env.FailWrite(50);
  EXPECT_THROW(mdx->AddTag(MakeTag("BIG", KeyType::kChar, 100), std::move(big)), DatabaseError);
  env.Clear();
  // The failed AddTag leaves no tag behind and SMALL unchanged.
  EXPECT_EQ(mdx->tag_count(), 1);
  EXPECT_EQ(mdx->FindTag("BIG"), -1);
  Model model{EntryLess{KeyType::kNumeric}};
  model.insert(small.begin(), small.end());
  EXPECT_EQ(Pairs(mdx->Verify(0, 100)), Pairs(model));
  mdx->Flush();
  EXPECT_EQ(U32(ReadAll(path), 32), pages);  // the header does not count the abandoned blocks

  // And the same operation goes through once writes succeed.
  KeyList again(100);
  for (uint32_t r = 1; r <= 100; ++r) again.Add(CKey("B" + std::to_string(r), 100), r);
  // The retry gets tag number 1, the number the failed build did not keep.
  EXPECT_EQ(mdx->AddTag(MakeTag("BIG", KeyType::kChar, 100), std::move(again)), 1);
  mdx.reset();
  auto reopened = MdxFile::Open(Env::Default(), path, false);
  EXPECT_EQ(reopened->tag_count(), 2);
  EXPECT_EQ(Pairs(reopened->Verify(0, 100)), Pairs(model));
  EXPECT_EQ(reopened->Verify(1, 100).size(), 100u);
}

TEST(MdxFileTest, ARemoveThatMeetsDamageHalfWayIsUndone) {
  TempDir dir;
  const std::string path = dir.File("HALF.MDX");
  auto key = [](int i) { return CKey("K" + std::to_string(10 + i), 100); };
  {
    auto mdx = MdxFile::Create(Env::Default(), path, "HALF");
    KeyList keys(100);
    // 27 keys of 100 bytes fill exactly three leaves of nine.
    for (int i = 0; i < 27; ++i) keys.Add(key(i), static_cast<uint32_t>(i + 1));
    mdx->AddTag(MakeTag("NAME", KeyType::kChar, 100), std::move(keys));  // three full leaves
  }
  std::string b = ReadAll(path);
  const uint32_t root = RootPage(b, 0);
  ASSERT_EQ(NodeCount(b, root), 2u);
  // The root's second pointer, to the middle leaf, is set 100 pages past the end of the file.
  SetU32(b, PageAt(root) + 8 + 104, U32(b, 32) + 100);  // the middle leaf is lost
  WriteAll(path, b);

  auto mdx = MdxFile::Open(Env::Default(), path, true);
  // Removing keys 0 to 6 touches only the first leaf.
  for (int i = 0; i < 7; ++i) mdx->Remove(0, key(i), static_cast<uint32_t>(i + 1));
  // Two keys are left in the first leaf; taking one more makes it merge with the lost one.
  EXPECT_THROW(mdx->Remove(0, key(7), 8), DatabaseError);
  IndexEntry e;
  // The failed removal was undone: key 7 with record 8 is still the first entry, both in memory
  // and after a flush and reopen.
  ASSERT_TRUE(mdx->First(0, &e));
  EXPECT_EQ(e.key, key(7));
  EXPECT_EQ(e.recno, 8u);
  mdx->Flush();
  mdx.reset();
  mdx = MdxFile::Open(Env::Default(), path, false);
  ASSERT_TRUE(mdx->First(0, &e));
  EXPECT_EQ(e.recno, 8u);
}

// ---- Stamp and reloading
// ---------------------------------------------------------------------------

TEST(MdxFileTest, TheStampGoesStraightToTheFileAndEveryHeaderWriteCarriesTheLatest) {
  TempDir dir;
  const std::string path = dir.File("STAMP.MDX");
  auto writer = MdxFile::Create(Env::Default(), path, "STAMP");
  writer->AddTag(MakeTag("NAME", KeyType::kChar, 10), KeyList(10));
  writer->Flush();
  // A new file carries no stamp.
  EXPECT_FALSE(writer->ReadStamp().present);

  // A second handle on the same file sees WriteStamp at once, without any flush.
  auto other = MdxFile::Open(Env::Default(), path, true);
  // The fields are present, dirty, records, deleted and generation, in that order, as the checks
  // below read them.
  writer->WriteStamp({true, true, 10, 2, 7});
  MdxStamp seen = other->ReadStamp();
  EXPECT_TRUE(seen.present);
  EXPECT_TRUE(seen.dirty);
  EXPECT_EQ(seen.records, 10u);
  EXPECT_EQ(seen.deleted, 2u);
  EXPECT_EQ(seen.generation, 7u);
  // The stamp's four-byte marker sits at byte 48.
  EXPECT_EQ(ReadAll(path).substr(48, 4), "QCMX");

  // A flush writes the header whole, stamp included: the stamp this open wrote last...
  for (uint32_t r = 1; r <= 200; ++r) writer->Insert(0, CKey("N" + std::to_string(r), 10), r);
  writer->Flush();
  seen = other->ReadStamp();
  EXPECT_TRUE(seen.dirty);
  EXPECT_EQ(seen.generation, 7u);

  // ... or, once it has reloaded, the one another open wrote (a table reloads whenever the
  // stamp's generation is not the one it last saw, before it changes anything).
  other->WriteStamp({true, false, 11, 2, 8});
  // Reload picks up the stamp the other handle wrote, so the next flush writes generation 8 and 11
  // records instead of this handle's older stamp.
  writer->Reload();
  writer->Insert(0, CKey("LATE", 10), 500);
  writer->Flush();
  seen = writer->ReadStamp();
  EXPECT_FALSE(seen.dirty);
  EXPECT_EQ(seen.records, 11u);
  EXPECT_EQ(seen.generation, 8u);
}

TEST(MdxFileTest, ReloadPicksUpChangesMadeThroughAnotherOpen) {
  TempDir dir;
  const std::string path = dir.File("SHARED.MDX");
  auto writer = MdxFile::Create(Env::Default(), path, "SHARED");
  writer->AddTag(MakeTag("NAME", KeyType::kChar, 10), KeyList(10));
  writer->Flush();
  // The reader opens before any entries exist and sees the empty tag until it reloads.
  auto reader = MdxFile::Open(Env::Default(), path, false);
  IndexEntry e;
  EXPECT_FALSE(reader->First(0, &e));

  for (uint32_t r = 1; r <= 500; ++r) writer->Insert(0, CKey("N" + std::to_string(r % 50), 10), r);
  writer->AddTag(MakeTag("PRICE", KeyType::kNumeric, 12), KeyList(12));
  writer->Flush();
  reader->Reload();
  EXPECT_EQ(reader->tag_count(), 2);
  // After Reload the reader sees the new tag and all 500 entries the writer flushed.
  EXPECT_EQ(Pairs(reader->Verify(0, 500)), Pairs(writer->Verify(0, 500)));

  // A file that went bad is reported on reload, and again on every use until a reload works.
  const std::string bytes = ReadAll(path);
  WriteAll(path, bytes.substr(0, 100));
  EXPECT_THROW(reader->Reload(), DatabaseError);
  // The failed reload leaves the handle refusing reads. Restoring the bytes and reloading makes it
  // usable again.
  EXPECT_THROW(reader->First(0, &e), DatabaseError);
  WriteAll(path, bytes);
  reader->Reload();
  EXPECT_TRUE(reader->First(0, &e));
}

// ---- (g) Sorting for a bulk build
// ----------------------------------------------------------------

TEST(MdxFileTest, ABulkBuildOrdersEveryKindOfKeyAsCompareKeysDoes) {
  struct SortCase {
    const char* name;
    KeyType type;
    int length;
    bool descending;
    std::function<std::string(std::mt19937&)> key;
  };
  // Makes a generator of character keys: the prefix and one of `choices` numbers, padded to the
  // length.
  auto text = [](const std::string& prefix, int length, int choices) {
    return [=](std::mt19937& rng) {
      return CKey(prefix + std::to_string(rng() % static_cast<unsigned>(choices)), length);
    };
  };
  // Both zeros, tiny values of both signs, and numbers with shared digits such as 7, 70 and 700
  // check the sort's numeric order.
  const std::vector<double> numbers = {-0.0,   0.0,  1e-30, -1e-30, 0.5,  -0.5,  2.5,
                                       -2.5,   12,   -12,   120,    1e15, -1e15, 99.99,
                                       -99.99, 1e-5, 7,     70,     700,  -7,    -70};
  const std::vector<SortCase> cases = {
      {"one-byte keys", KeyType::kChar, 1, false, text("", 1, 10)},
      {"keys short enough to sort in two words", KeyType::kChar, 12, false, text("K", 12, 50)},
      {"keys that with the record number fill 32 bytes", KeyType::kChar, 28, false,
       text("SAME START OF TWENTY ", 28, 40)},
      {"keys a byte longer, tying across the first 32 bytes", KeyType::kChar, 29, false,
       text("SAME START OF TWENTY ", 29, 40)},
      {"long keys alike in their first 90 bytes", KeyType::kChar, 100, false,
       text(std::string(90, 'Q'), 100, 30)},
      {"long keys alike in their first 90 bytes, descending", KeyType::kChar, 100, true,
       text(std::string(90, 'Q'), 100, 30)},
      {"short keys, descending", KeyType::kChar, 5, true, text("D", 5, 60)},
      {"bytes above 0x7F", KeyType::kChar, 6, false,
       [](std::mt19937& rng) {
         // Bytes above 0x7F, and 0x01 below the blank, check that the sort orders bytes as
         // CompareKeys does.
         const char* words[] = {"Zebra", "\xC9t\xE9", "apple", "\xFF\xFF", "Apple", "\x01"};
         return CKey(words[rng() % 6], 6);
       }},
      {"numbers of both signs, zero of both signs", KeyType::kNumeric, 12, false,
       [&](std::mt19937& rng) { return NKey(numbers[rng() % numbers.size()]); }},
      {"numbers, descending", KeyType::kNumeric, 12, true,
       [&](std::mt19937& rng) { return NKey(numbers[rng() % numbers.size()]); }},
      {"dates with the blank date", KeyType::kDate, 8, false,
       [](std::mt19937& rng) {
         // About one date in five is the blank date 0.
         return DKey(rng() % 5 == 0 ? 0 : JulianDay(1900, 1, 1) + static_cast<int>(rng() % 60000));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto mdx = MdxFile::Create(Env::Default(), dir.File("SORT.MDX"), "SORT");
    // The seed comes from length and direction, so that each case draws its own keys; the two
    // 100-byte cases differ by the added 7.
    std::mt19937 rng(static_cast<unsigned>(c.length * 31 + (c.descending ? 7 : 0)));
    // Record numbers out of order and spread over all four bytes, so the order cannot come
    // from the list's order.
    std::vector<Entry> entries;
    // Record numbers are 1 + i * 1299709; i = 2999 gives 3897827292, so all four bytes of the
    // number vary.
    for (uint32_t i = 0; i < 3000; ++i)
      entries.emplace_back(c.key(rng), 1 + i * 1299709u % 4000000000u);
    std::shuffle(entries.begin(), entries.end(), rng);
    Model model{EntryLess{c.type, c.descending}};
    model.insert(entries.begin(), entries.end());
    // Every record number is distinct, so every pair is distinct too.
    ASSERT_EQ(model.size(), entries.size());
    TagInfo info = MakeTag("SORTED", c.type, c.length);
    info.descending = c.descending;
    mdx->AddTag(info, ToKeyList(c.length, entries));
    EXPECT_EQ(Pairs(mdx->Verify(0, kAnyRecno)), Pairs(model));

    // One entry given twice, the copies far apart in the list, is refused.
    std::vector<Entry> twice = entries;
    // A copy of the entry a third of the way in is swapped to the front, so the two copies stand a
    // third of the list apart.
    twice.push_back(entries[entries.size() / 3]);
    std::swap(twice.front(), twice.back());
    info.name = "TWICE";
    EXPECT_THROW(mdx->AddTag(info, ToKeyList(c.length, twice)), DatabaseError);
    EXPECT_EQ(mdx->tag_count(), 1);
  }
}

// ---- (h) Appends
// -------------------------------------------------------------------------------------

TEST(MdxFileTest, AppendedRecordsLandAfterEveryEntryOfTheirKey) {
  // Three keys over 1800 records: each key's entries fill many leaves, so interior keys
  // equal the new key and (key, record number) order must hold across their leaves.
  const int kl = 20;
  // Each key holds 600 of the 1800 built records.
  auto key = [&](uint32_t r) { return CKey("KEY" + std::to_string(r % 3), kl); };
  struct AppendCase {
    const char* name;
    // Runs between the build and the appends; may add entries to the model.
    std::function<void(std::unique_ptr<MdxFile>&, const std::string&, Model&)> between;
  };
  const std::vector<AppendCase> cases = {
      {"onto a tag just built", [](auto&, const std::string&, Model&) {}},
      {"onto a tag opened from its file",
       [](std::unique_ptr<MdxFile>& mdx, const std::string& path, Model&) {
         mdx.reset();
         mdx = MdxFile::Open(Env::Default(), path, true);
       }},
      // Another open appended records 1801..2400 and took the even ones out again; this
      // open reloads and puts those back: they are not past every record number any more.
      {"after another open appended further",
       [&](std::unique_ptr<MdxFile>& mdx, const std::string& path, Model& model) {
         // Flushed so the other open reads everything this one built.
         mdx->Flush();
         auto other = MdxFile::Open(Env::Default(), path, true);
         for (uint32_t r = 1801; r <= 2400; ++r) {
           other->Insert(0, key(r), r);
           // Only the odd records stay in the model, since the even ones are removed again just
           // below.
           if (r % 2 == 1) model.insert({key(r), r});
         }
         for (uint32_t r = 1802; r <= 2400; r += 2) other->Remove(0, key(r), r);
         other->Flush();
         mdx->Reload();
         for (uint32_t r = 1802; r <= 2400; r += 2) {
           mdx->Insert(0, key(r), r);
           model.insert({key(r), r});
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("APPEND.MDX");
    auto mdx = MdxFile::Create(Env::Default(), path, "APPEND");
    Model model{EntryLess{KeyType::kChar}};
    KeyList keys(kl);
    for (uint32_t r = 1; r <= 1800; ++r) {
      keys.Add(key(r), r);
      model.insert({key(r), r});
    }
    mdx->AddTag(MakeTag("NAME", KeyType::kChar, kl), std::move(keys));
    // between may reopen the file, so it takes the handle by reference.
    c.between(mdx, path, model);
    // The odd records first, then the even ones between them: those are past every record
    // number the tag had before the appends, but not past the odd ones.
    for (uint32_t r = 2401; r <= 3600; r += 2) {
      mdx->Insert(0, key(r), r);
      model.insert({key(r), r});
    }
    for (uint32_t r = 2402; r <= 3600; r += 2) {
      mdx->Insert(0, key(r), r);
      model.insert({key(r), r});
    }
    std::mt19937 rng(9);
    // Checked in memory first, then after a flush and reopen.
    ExpectMatchesModel(*mdx, 0, model, kl, true, rng);
    mdx->Flush();
    mdx.reset();
    auto reopened = MdxFile::Open(Env::Default(), path, false);
    EXPECT_EQ(Pairs(reopened->Verify(0, 3600)), Pairs(model));
  }
}

// ---- (i) Crashes and rebuilds
// ------------------------------------------------------------------------

std::string SlotName(const std::string& b, int slot) {
  // The slot's name, cut at its first NUL.
  return b.substr(SlotAt(slot) + 4, 11).c_str();
}

// Every block of the file has exactly one owner: a tag header, a node of one tag's tree,
// or the free list. Returns what is wrong, or nothing.
std::string BlockOwners(const std::string& b) {
  const uint32_t pages = U32(b, 32);
  // An image shorter than its page count is reported first, before any read is attempted.
  if (size_t{pages} * 512 > b.size()) return "the header counts more pages than the file has";
  std::map<uint32_t, std::string> owner;
  auto claim = [&](uint32_t page, const std::string& who) -> std::string {
    // A block must start on an even page from 4 on and end within the page count; with 20 pages,
    // page 18 is the last block, since 18 + 2 = 20.
    if (page < 4 || page % 2 != 0 || page + 2 > pages) {
      return who + " uses page " + std::to_string(page) + ", which is no block of the file";
    }
    // emplace fails when the page already has an owner, and the message then names both.
    const auto [it, fresh] = owner.emplace(page, who);
    return fresh ? ""
                 : "page " + std::to_string(page) + " is used by " + it->second + " and " + who;
  };
  for (int slot = 0; slot < U16(b, 28); ++slot) {
    const std::string name = SlotName(b, slot);
    const uint32_t header = TagHeaderPage(b, slot);
    if (std::string f = claim(header, "the header of tag " + name); !f.empty()) return f;
    // The item length at byte 18 of the tag header sizes this tag's nodes.
    const size_t item = U16(b, PageAt(header) + 18);
    // A depth-first walk with an explicit stack. A node reached twice is a second claim, which
    // also stops a loop.
    std::vector<uint32_t> pending = {RootPage(b, slot)};
    while (!pending.empty()) {
      const uint32_t page = pending.back();
      pending.pop_back();
      if (std::string f = claim(page, "tag " + name); !f.empty()) return f;
      // A count over the capacity would send the child loop past the end of the block.
      if (NodeCount(b, page) > (1024 - 12) / item) {
        return "page " + std::to_string(page) + " of tag " + name + " holds too many keys";
      }
      if (!IsInteriorNode(b, page, item)) continue;
      // An interior node has count + 1 children, so the loop runs up to i == count.
      for (uint32_t i = 0; i <= NodeCount(b, page); ++i)
        pending.push_back(NodePtr(b, page, item, i));
    }
  }
  // Free blocks must be claimed afresh: a list that loops, or runs into a tree, makes a second
  // claim.
  for (uint32_t p = U32(b, 36); p != 0; p = U32(b, PageAt(p) + 4)) {
    if (std::string f = claim(p, "the free list"); !f.empty()) return f;
  }
  // A block that is still unclaimed is lost.
  for (uint32_t p = 4; p < pages; p += 2) {
    if (owner.count(p) == 0) return "page " + std::to_string(p) + " belongs to nothing";
  }
  return {};
}

// The definition goes with the entries, so that a model can be found by name and turned into key
// lists for a rebuild.
struct TagModel {
  TagInfo info;
  Model entries;
};
using IndexModel = std::vector<TagModel>;  // in the index's tag order

std::vector<std::string> TagNames(const IndexModel& model) {
  std::vector<std::string> names;
  for (const TagModel& t : model) names.push_back(t.info.name);
  return names;
}
std::vector<std::string> TagNames(const MdxFile& mdx) {
  std::vector<std::string> names;
  for (int i = 0; i < mdx.tag_count(); ++i) names.push_back(mdx.tag(i).name);
  return names;
}
std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
  return "{" + s + "}";
}
// A name the model lacks throws std::logic_error, which no test here catches.
const TagModel& ModelOf(const IndexModel& model, const std::string& name) {
  for (const TagModel& t : model) {
    if (t.info.name == name) return t;
  }
  throw std::logic_error("no tag " + name + " in the model");
}

// The key lists for a rebuild of every tag of `mdx`, from the model.
std::vector<KeyList> KeysFor(const MdxFile& mdx, const IndexModel& model) {
  // The lists follow the file's tag order rather than the model's, because RebuildAllTags takes
  // one list per tag number.
  std::vector<KeyList> all;
  for (int i = 0; i < mdx.tag_count(); ++i) {
    const TagModel& t = ModelOf(model, mdx.tag(i).name);
    all.push_back(ToKeyList(t.info.key_length, Pairs(t.entries)));
  }
  return all;
}

// Names and their order are checked first, then each tag's entries, then, after a flush, that each
// block on disk has one owner.
void ExpectIndexMatches(MdxFile& mdx, const std::string& path, const IndexModel& model) {
  ASSERT_EQ(TagNames(mdx), TagNames(model));
  for (int i = 0; i < mdx.tag_count(); ++i) {
    EXPECT_EQ(Pairs(mdx.Verify(i, kAnyRecno)), Pairs(ModelOf(model, mdx.tag(i).name).entries))
        << "tag " << mdx.tag(i).name;
  }
  mdx.Flush();
  EXPECT_EQ(BlockOwners(ReadAll(path)), "");
}

// Tags of every kind. Keys of NAME share their first 27 bytes, so sorting them goes past
// the first 32 bytes; TITLE is descending; LATE holds no entry in the seed, so its tree is a
// single leaf, and comes last, so that what is added to it goes where nothing was before.
std::vector<TagInfo> SeedTags() {
  TagInfo title = MakeTag("TITLE", KeyType::kChar, 12);
  title.descending = true;
  return {MakeTag("NAME", KeyType::kChar, 30), MakeTag("PRICE", KeyType::kNumeric, 12),
          MakeTag("BOUGHT", KeyType::kDate, 8), title, MakeTag("LATE", KeyType::kChar, 10)};
}
// Keys depend on the record and a version, so a new version changes every key. For example, r = 2
// and version 0 give v = 14: NAME ends in 14, and PRICE is (14 - 25) * 1.25 = -13.75.
std::string SeedKey(const TagInfo& info, uint32_t r, uint32_t version) {
  const uint32_t v = r * 7 + version * 13;
  if (info.name == "NAME") return CKey("COLLECTION OF COINS NUMBER " + std::to_string(v % 97), 30);
  if (info.name == "PRICE") return NKey((static_cast<double>(v % 50) - 25) * 1.25);
  if (info.name == "BOUGHT")
    return DKey(v % 11 == 0 ? 0 : JulianDay(1980, 1, 1) + static_cast<int>(v % 400));
  if (info.name == "TITLE") return CKey("T" + std::to_string(v % 37), 12);
  // Any other name, LATE included, gets "L" keys of 10 bytes.
  return CKey("L" + std::to_string(v % 500), 10);
}

// An index of the seed tags over `records` records, built half in bulk and half one by one,
// then a third of the records taken out again: its trees have split and merged nodes, and
// its free list holds blocks.
IndexModel SeedIndex(const std::string& path, uint32_t records) {
  IndexModel model;
  auto mdx = MdxFile::Create(Env::Default(), path, "SEED");
  // filled counts the first four tags, those before LATE.
  const int filled = static_cast<int>(SeedTags().size()) - 1;  // all but LATE
  for (const TagInfo& info : SeedTags()) {
    model.push_back({info, Model{EntryLess{info.key_type, info.descending}}});
    KeyList keys(info.key_length);
    // When LATE's model is pushed, model.size() is 5, which exceeds filled, so its key list stays
    // empty.
    for (uint32_t r = 1; r <= records / 2 && model.size() <= static_cast<size_t>(filled); ++r) {
      keys.Add(SeedKey(info, r, 0), r);
      model.back().entries.insert({SeedKey(info, r, 0), r});
    }
    mdx->AddTag(info, std::move(keys));
  }
  // The second half of the records goes in one by one, splitting nodes.
  for (uint32_t r = records / 2 + 1; r <= records; ++r) {
    for (int t = 0; t < filled; ++t) {
      mdx->Insert(t, SeedKey(model[t].info, r, 0), r);
      model[t].entries.insert({SeedKey(model[t].info, r, 0), r});
    }
  }
  // Records 1, 4, 7, ... are removed from every filled tag, merging nodes and putting blocks on
  // the free list.
  for (uint32_t r = 1; r <= records; r += 3) {
    for (int t = 0; t < filled; ++t) {
      mdx->Remove(t, SeedKey(model[t].info, r, 0), r);
      model[t].entries.erase({SeedKey(model[t].info, r, 0), r});
    }
  }
  mdx->Flush();
  return model;
}

// A change to the index. Each brings the model to its outcome first, then makes the change
// through the index; a Flush follows.
struct IndexChange {
  const char* name;
  std::function<void(MdxFile&, IndexModel&)> run;
  std::function<void(std::string&)> damage = nullptr;  // done to the file before the change
};

std::vector<IndexChange> IndexChanges() {
  // Every record present gets the key of `version`, and records up to `records` are present.
  auto reshape = [](IndexModel& model, uint32_t records, uint32_t version) {
    for (TagModel& t : model) {
      t.entries.clear();
      for (uint32_t r = 1; r <= records; ++r) {
        // Every fifth record is left out: 5, 10, 15, ...
        if (r % 5 != 0) t.entries.insert({SeedKey(t.info, r, version), r});
      }
    }
  };
  // The model is brought to the outcome before the index changes, so when a crash stops the index
  // partway, the model already holds what the finished change would give.
  auto insert = [](MdxFile& mdx, IndexModel& model, uint32_t from, uint32_t to) {
    for (TagModel& t : model) {
      for (uint32_t r = from; r <= to; ++r) t.entries.insert({SeedKey(t.info, r, 0), r});
    }
    for (int i = 0; i < mdx.tag_count(); ++i) {
      // Each tag's key comes from the index's own definition of that tag.
      for (uint32_t r = from; r <= to; ++r) mdx.Insert(i, SeedKey(mdx.tag(i), r, 0), r);
    }
  };
  auto add_tag = [](MdxFile& mdx, IndexModel& model, const TagInfo& info) {
    model.push_back({info, Model{EntryLess{info.key_type, info.descending}}});
    // 500 entries over 41 keys, padded to the new tag's key length.
    for (uint32_t r = 1; r <= 500; ++r)
      model.back().entries.insert({CKey("ADDED " + std::to_string(r % 41), info.key_length), r});
    mdx.AddTag(info, ToKeyList(info.key_length, Pairs(model.back().entries)));
  };
  auto delete_tag = [](MdxFile& mdx, IndexModel& model, const std::string& name) {
    // The model entry is erased by name, then the tag is deleted by the number FindTag gives.
    model.erase(std::find_if(model.begin(), model.end(),
                             [&](const TagModel& t) { return t.info.name == name; }));
    mdx.DeleteTag(mdx.FindTag(name));
  };
  return {
      {"rebuilding every tag with the entries it has",
       [](MdxFile& mdx, IndexModel& model) { mdx.RebuildAllTags(KeysFor(mdx, model)); }},
      {"rebuilding every tag with far fewer entries, so the file shrinks",
       [=](MdxFile& mdx, IndexModel& model) {
         // Version 1 changes every key, and 150 records leave far fewer entries than the seed's
         // 1200.
         reshape(model, 150, 1);
         mdx.RebuildAllTags(KeysFor(mdx, model));
       }},
      {"rebuilding every tag with many more entries, so the file grows",
       [=](MdxFile& mdx, IndexModel& model) {
         // 3000 records at version 2, more than twice the seed's.
         reshape(model, 3000, 2);
         mdx.RebuildAllTags(KeysFor(mdx, model));
       }},
      {"adding a tag",
       [=](MdxFile& mdx, IndexModel& model) {
         add_tag(mdx, model, MakeTag("ADDED", KeyType::kChar, 16));
       }},
      {"deleting a tag", [=](MdxFile& mdx, IndexModel& model) { delete_tag(mdx, model, "PRICE"); }},
      // The added tag needs more blocks than the deleted tree frees, so it could reach the
      // deleted tag's header block on the free list.
      {"deleting a tag and adding another before a flush",
       [=](MdxFile& mdx, IndexModel& model) {
         delete_tag(mdx, model, "LATE");
         add_tag(mdx, model, MakeTag("ADDED", KeyType::kChar, 40));
       }},
      // Deleting a tag whose tree cannot be walked frees only its header block, which an
      // added tag would then take first for its own header.
      {"deleting a tag whose tree cannot be walked and adding another before a flush",
       [=](MdxFile& mdx, IndexModel& model) {
         // The damage below sets the key count of LATE's root (slot 4) to 5000, so its tree cannot
         // be walked.
         delete_tag(mdx, model, "LATE");
         add_tag(mdx, model, MakeTag("ADDED", KeyType::kChar, 40));
       },
       [](std::string& b) { SetU32(b, PageAt(RootPage(b, 4)), 5000); }},
      {"deleting a large tag and adding another before a flush",
       [=](MdxFile& mdx, IndexModel& model) {
         // NAME has the longest keys of the seed tags, so its tree frees the most blocks.
         delete_tag(mdx, model, "NAME");
         add_tag(mdx, model, MakeTag("ADDED", KeyType::kChar, 40));
       }},
      // LATE's root splits after the free list has run out: into a page only the new
      // header counts.
      {"inserting until roots split",
       [=](MdxFile& mdx, IndexModel& model) { insert(mdx, model, 1201, 2400); }},
      {"removing until nodes merge and drop",
       [](MdxFile& mdx, IndexModel& model) {
         // Removed pairs are collected per tag in model order, which matches the index's tag order
         // for the seed's tags.
         std::vector<std::vector<Entry>> gone;
         for (TagModel& t : model) {
           gone.emplace_back();
           for (uint32_t r = 1; r <= 1000; ++r) {
             // Only pairs still present are removed; the seed already took out every third record.
             if (t.entries.erase({SeedKey(t.info, r, 0), r}) != 0)
               gone.back().emplace_back(SeedKey(t.info, r, 0), r);
           }
         }
         for (int i = 0; i < mdx.tag_count(); ++i) {
           for (const auto& [key, recno] : gone[static_cast<size_t>(i)]) mdx.Remove(i, key, recno);
         }
       }},
  };
}

TEST(MdxFileTest, ACrashAtAnyWriteLeavesAnIndexThatOpensWithTheOldOrTheNewTags) {
  TempDir dir;
  const std::string path = dir.File("CRASH.MDX");
  const IndexModel seeded = SeedIndex(path, 1200);
  const std::string seed = ReadAll(path);
  // The changes must meet a free list that holds blocks.
  ASSERT_NE(U32(seed, 36), 0u) << "the seed has no free list";
  for (const IndexChange& change : IndexChanges()) {
    SCOPED_TRACE(change.name);
    // Each change starts from the seed, damaged first if the change asks for it.
    std::string start = seed;
    if (change.damage) change.damage(start);
    // n = 1, 2, ... puts the crash at each write in turn, until a run ends without crashing, which
    // means every write of the change and its flush has been tried.
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 1000) << "the change never gets through";
      WriteAll(path, start);
      IndexModel model = seeded;
      FaultEnv env;
      {
        auto mdx = MdxFile::Open(&env, path, true);
        // Armed after the open, so the crash falls inside the change or its flush.
        env.CrashAt(n);
        try {
          change.run(*mdx, model);
          mdx->Flush();
        } catch (const DatabaseError& e) {
          // A DatabaseError is allowed only when the crash caused it.
          ASSERT_TRUE(env.crashed()) << "failed by itself: " << e.what();
        }
      }  // a dead process writes nothing more, not even while closing
      std::unique_ptr<MdxFile> mdx;
      try {
        // Reopened with the real environment; the file must open whichever write the crash hit.
        mdx = MdxFile::Open(Env::Default(), path, true);
      } catch (const DatabaseError& e) {
        FAIL() << "after a crash at write " << n << " the index does not open: " << e.what();
      }
      const std::vector<std::string> names = TagNames(*mdx);
      // The tags must be either the change's outcome or the seed's, since the model already holds
      // the outcome.
      const IndexModel* outcome = names == TagNames(model)    ? &model
                                  : names == TagNames(seeded) ? &seeded
                                                              : nullptr;
      ASSERT_NE(outcome, nullptr) << "after a crash at write " << n << " the index holds tags "
                                  << Join(names) << ", not " << Join(TagNames(seeded)) << " or "
                                  << Join(TagNames(model));
      // A table finds its stamp dirty after such a crash and rebuilds every tag.
      mdx->RebuildAllTags(KeysFor(*mdx, *outcome));
      ExpectIndexMatches(*mdx, path, *outcome);
      if (HasFailure()) {
        ADD_FAILURE() << "after a crash at write " << n;
        return;
      }
      // A run the crash never reached means n is past the change's last write.
      if (!env.crashed()) break;
    }
  }
}

TEST(MdxFileTest, ARebuildCutShortByAFailedWriteIsNotUsedUntilReloaded) {
  TempDir dir;
  const std::string path = dir.File("FAILED.MDX");
  const IndexModel seeded = SeedIndex(path, 1200);
  const std::string seed = ReadAll(path);
  IndexModel rebuilt = seeded;
  // The target: odd records up to 1999, with version 3 keys.
  for (TagModel& t : rebuilt) {
    t.entries.clear();
    for (uint32_t r = 1; r <= 2000; r += 2) t.entries.insert({SeedKey(t.info, r, 3), r});
  }
  for (const bool short_write : {false, true}) {
    SCOPED_TRACE(short_write ? "a write cut short" : "a write that fails");
    // Each n fails the nth write of the rebuild, until a rebuild goes through without the fault
    // firing.
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 1000) << "the rebuild never gets through";
      WriteAll(path, seed);
      FaultEnv env;
      auto mdx = MdxFile::Open(&env, path, true);
      if (short_write) {
        env.ShortWrite(n);
      } else {
        env.FailWrite(n);
      }
      try {
        mdx->RebuildAllTags(KeysFor(*mdx, rebuilt));
      } catch (const DatabaseError&) {
        // A throw without the fault having fired would be a real failure.
        ASSERT_TRUE(env.fired());
      }
      const bool failed = env.fired();
      env.Clear();
      if (failed) {
        // Its trees are half old, half new: it refuses to read them...
        for (int i = 0; i < mdx->tag_count(); ++i) {
          EXPECT_THROW(mdx->Verify(i, kAnyRecno), DatabaseError) << "tag " << i;
        }
        // ... until it has read the file again, which opens with the same tags.
        mdx->Reload();
        ASSERT_EQ(TagNames(*mdx), TagNames(seeded)) << "after write " << n << " failed";
        mdx->RebuildAllTags(KeysFor(*mdx, rebuilt));
      }
      ExpectIndexMatches(*mdx, path, rebuilt);
      if (HasFailure()) {
        ADD_FAILURE() << "after write " << n << " failed";
        return;
      }
      if (!failed) break;
    }
  }
}

TEST(MdxFileTest, ChangesUndoneHalfWayLeaveEveryBlockWithOneOwner) {
  // With a cache of 64 blocks, changes write blocks early; one of those writes fails, and
  // whatever change it hit is undone: blocks it freed, blocks it took from the free list,
  // blocks it changed. The file must then hold exactly the changes that went through.
  TempDir dir;
  const std::string path = dir.File("UNDONE.MDX");
  const IndexModel seeded = SeedIndex(path, 1200);
  const std::string seed = ReadAll(path);
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 5000) << "the changes never get through";
    WriteAll(path, seed);
    IndexModel model = seeded;
    FaultEnv env;
    auto mdx = MdxFile::Open(&env, path, true);
    mdx->SetCacheBlocks(64, 64);
    env.FailWrite(n);
    // Each change on its own, so that the model takes exactly those that went through.
    auto attempt = [&](const std::function<void()>& change) {
      try {
        change();
        return true;
      } catch (const DatabaseError&) {
        EXPECT_TRUE(env.fired());
        env.Clear();
        return false;
      }
    };
    for (int t = 0; t < mdx->tag_count(); ++t) {
      TagModel& tm = model[static_cast<size_t>(t)];
      // Removals that merge and drop nodes, then inserts that take the freed blocks again.
      for (uint32_t r = 2; r <= 1200; r += 2) {
        // Only pairs still present are removed, since the seed already took out every third
        // record.
        const Entry e{SeedKey(tm.info, r, 0), r};
        if (tm.entries.count(e) != 0 && attempt([&] { mdx->Remove(t, e.first, e.second); }))
          tm.entries.erase(e);
      }
      for (uint32_t r = 1300; r <= 1900; ++r) {
        // Version 1 keys for records 1300 to 1900, above the seed's 1200, so all of them are new.
        const Entry e{SeedKey(tm.info, r, 1), r};
        if (attempt([&] { mdx->Insert(t, e.first, e.second); })) tm.entries.insert(e);
      }
    }
    // LATE's changes above are still in the cache, unwritten: a rebuild frees those blocks
    // before it builds the new tree.
    TagModel& late = model.back();
    Model rebuilt{EntryLess{KeyType::kChar}};
    for (uint32_t r = 1; r <= 1500; ++r) rebuilt.insert({SeedKey(late.info, r, 2), r});
    if (attempt([&] { mdx->RebuildTag(mdx->FindTag("LATE"), ToKeyList(10, Pairs(rebuilt))); })) {
      late.entries = rebuilt;
    }
    // BOUGHT is the third tag, index 2 in the model, and deleting it moves the later tags down in
    // both.
    if (attempt([&] { mdx->DeleteTag(mdx->FindTag("BOUGHT")); })) model.erase(model.begin() + 2);
    // Read before Clear, which the loop's last check needs.
    const bool fired = env.fired();
    env.Clear();
    ExpectIndexMatches(*mdx, path, model);
    mdx.reset();
    auto reopened = MdxFile::Open(Env::Default(), path, false);
    // Checked again after a reopen, so the match holds for the file on disk and not only for the
    // cache.
    ExpectIndexMatches(*reopened, path, model);
    if (HasFailure()) {
      ADD_FAILURE() << "after write " << n << " failed";
      return;
    }
    // A run whose fault never fired means n is past the last write.
    if (!fired) break;
  }
}

TEST(MdxFileTest, RebuildingEveryTagMendsTreesThatCannotBeWalked) {
  TempDir dir;
  const std::string path = dir.File("MEND.MDX");
  const IndexModel seeded = SeedIndex(path, 1500);
  const std::string good = ReadAll(path);
  const uint32_t pages = U32(good, 32);
  const size_t name_item = U16(good, PageAt(TagHeaderPage(good, 0)) + 18);
  const uint32_t name_root = RootPage(good, 0);
  ASSERT_TRUE(IsInteriorNode(good, name_root, name_item));
  // The second child of NAME's root, which several damages reuse.
  const uint32_t leaf = NodePtr(good, name_root, name_item, 1);
  const uint32_t free_head = U32(good, 36);
  ASSERT_NE(free_head, 0u);
  std::set<uint32_t> tag_headers;
  // The zeroing damage spares the tag header pages, so the tags still open.
  for (int slot = 0; slot < U16(good, 28); ++slot) tag_headers.insert(TagHeaderPage(good, slot));

  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
  };
  const std::vector<Damage> damages = {
      {"a root that is its own child",
       [&](std::string& b) { SetU32(b, PageAt(name_root) + 8, name_root); }},
      {"a leaf that is the child of two parents' pointers",
       [&](std::string& b) { SetU32(b, PageAt(name_root) + 8, leaf); }},
      {"a leaf claiming more keys than fit",
       [&](std::string& b) { SetU32(b, PageAt(leaf), 5000); }},
      {"garbage over a root and a leaf",
       [&](std::string& b) {
         std::mt19937 rng(4);
         for (uint32_t page : {name_root, leaf}) {
           for (size_t i = 0; i < 1024; ++i) b[PageAt(page) + i] = static_cast<char>(rng());
         }
       }},
      {"two tags sharing one root",
       [&](std::string& b) { SetU32(b, PageAt(TagHeaderPage(b, 3)), name_root); }},
      {"a free list running into a tree", [&](std::string& b) { SetU32(b, 36, leaf); }},
      {"a free list that loops",
       [&](std::string& b) { SetU32(b, PageAt(free_head) + 4, free_head); }},
      {"every block but the tag headers zeroed",
       [&](std::string& b) {
         for (uint32_t p = 4; p < pages; p += 2) {
           if (tag_headers.count(p) == 0)
             std::fill_n(b.begin() + static_cast<long>(PageAt(p)), 1024, '\0');
         }
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::string bytes = good;
    d.apply(bytes);
    WriteAll(path, bytes);
    {
      // Rebuilding every tag from the model must work whatever the old trees hold, and must leave
      // each block with one owner.
      auto mdx = MdxFile::Open(Env::Default(), path, true);
      mdx->RebuildAllTags(KeysFor(*mdx, seeded));
      ExpectIndexMatches(*mdx, path, seeded);
    }
    // A reopen without write access shows that the mended trees are on disk.
    auto reopened = MdxFile::Open(Env::Default(), path, false);
    for (int i = 0; i < reopened->tag_count(); ++i) {
      EXPECT_EQ(Pairs(reopened->Verify(i, kAnyRecno)),
                Pairs(seeded[static_cast<size_t>(i)].entries));
    }
  }
}

TEST(MdxFileTest, RebuildingEveryTagKeepsEachTagsDefinition) {
  TempDir dir;
  const std::string path = dir.File("FOREIGN.MDX");
  TagInfo reverse = MakeTag("REVERSE", KeyType::kChar, 20);
  reverse.descending = true;
  const std::vector<TagInfo> infos = {MakeTag("PLAIN", KeyType::kChar, 20), reverse,
                                      MakeTag("ONCE", KeyType::kChar, 10),
                                      MakeTag("SOME", KeyType::kNumeric, 12)};
  {
    auto mdx = MdxFile::Create(Env::Default(), path, "FOREIGN");
    for (const TagInfo& info : infos) mdx->AddTag(info, KeyList(info.key_length));
  }
  // What another program writes and we do not: a unique tag, and one with a FOR condition.
  std::string b = ReadAll(path);
  const size_t once = PageAt(TagHeaderPage(b, 2));
  // These edits make ONCE read back as unique and SOME as carrying the condition, as the asserts
  // after opening confirm.
  b[once + 8] = static_cast<char>(b[once + 8] | 0x40);
  b[once + 23] = 1;
  const size_t some = PageAt(TagHeaderPage(b, 3));
  b[some + 245] = 1;
  const std::string condition = "QTY > 0";
  std::copy(condition.begin(), condition.end(), b.begin() + static_cast<long>(some + 762));
  WriteAll(path, b);

  IndexModel model;
  for (const TagInfo& info : infos)
    model.push_back({info, Model{EntryLess{info.key_type, info.descending}}});
  for (uint32_t r = 1; r <= 3000; ++r) {
    model[0].entries.insert({CKey("P" + std::to_string(r % 300), 20), r});
    model[1].entries.insert({CKey("R" + std::to_string(r % 700), 20), r});
    if (r <= 400) model[2].entries.insert({CKey("U" + std::to_string(r), 10), r});
    // SOME gets only every fourth record.
    if (r % 4 == 0) model[3].entries.insert({NKey(r % 90), r});
  }
  // The model's definitions follow the edits, since the rebuild must keep them.
  model[2].info.unique = true;
  model[3].info.filter = condition;

  std::vector<std::string> headers_before;
  {
    auto mdx = MdxFile::Open(Env::Default(), path, true);
    ASSERT_TRUE(mdx->tag(1).descending);
    ASSERT_TRUE(mdx->tag(2).unique);
    ASSERT_EQ(mdx->tag(3).filter, condition);
    // Headers are copied before the rebuild so they can be compared byte by byte afterwards.
    for (int i = 0; i < 4; ++i)
      headers_before.push_back(b.substr(PageAt(TagHeaderPage(b, i)), 1024));
    mdx->RebuildAllTags(KeysFor(*mdx, model));
  }
  auto mdx = MdxFile::Open(Env::Default(), path, false);
  const std::string after = ReadAll(path);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(infos[static_cast<size_t>(i)].name);
    const TagInfo& info = mdx->tag(i);
    EXPECT_EQ(info.descending, model[static_cast<size_t>(i)].info.descending);
    EXPECT_EQ(info.unique, model[static_cast<size_t>(i)].info.unique);
    EXPECT_EQ(info.filter, model[static_cast<size_t>(i)].info.filter);
    EXPECT_EQ(Pairs(mdx->Verify(i, kAnyRecno)), Pairs(model[static_cast<size_t>(i)].entries));
    // The tag header changes only where the tree is named: root, pages used, serial number,
    // whether it holds keys, and its outermost leaves, which must be the tree's.
    const size_t th = PageAt(TagHeaderPage(after, i));
    std::string before_header = headers_before[static_cast<size_t>(i)];
    std::string after_header = after.substr(th, 1024);
    // Zeroing the same bytes in both copies lets one comparison cover the rest of the 1024-byte
    // header.
    for (size_t at : {0, 1, 2, 3, 4, 5, 6, 7, 20, 246, 248, 249, 250, 251, 252, 253, 254, 255}) {
      before_header[at] = after_header[at] = 0;
    }
    EXPECT_TRUE(before_header == after_header);
    EXPECT_EQ(after[th + 246], 1);
    const size_t item = U16(after, th + 18);
    uint32_t first = RootPage(after, i);
    uint32_t last = first;
    while (IsInteriorNode(after, first, item)) first = NodePtr(after, first, item, 0);
    while (IsInteriorNode(after, last, item))
      last = NodePtr(after, last, item, NodeCount(after, last));
    EXPECT_EQ(U32(after, th + 248), first);
    EXPECT_EQ(U32(after, th + 252), last);
  }
  EXPECT_EQ(BlockOwners(after), "");
  // The file's length is exactly the page count times 512, so nothing lies past the last counted
  // page.
  EXPECT_EQ(after.size(), size_t{U32(after, 32)} * 512);
}

// Passes everything to the real file system and notes where each write went.
class LoggingEnv : public Env {
 public:
  // Offset and length of one WriteAt call.
  struct Write {
    uint64_t offset;
    size_t size;
  };
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override { return Env::Default()->Exists(path); }
  void Remove(const std::string& path) override { Env::Default()->Remove(path); }
  void Rename(const std::string& from, const std::string& to) override {
    Env::Default()->Rename(from, to);
  }
  std::vector<std::string> FileNames(const std::string& dir) override {
    return Env::Default()->FileNames(dir);
  }
  std::unique_ptr<File> OpenTemporary() override { return Env::Default()->OpenTemporary(); }
  // In call order, appended by each LoggedFile; the test clears it before each step.
  std::vector<Write> writes;
};

class LoggedFile final : public File {
 public:
  // Wraps a file from the default environment and logs each WriteAt's extent in env before passing
  // the write on.
  LoggedFile(LoggingEnv* env, std::unique_ptr<File> inner)
      : File(inner->path()), env_(env), inner_(std::move(inner)) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    return inner_->ReadAt(offset, buffer, n);
  }
  void WriteAt(uint64_t offset, const void* data, size_t n) override {
    env_->writes.push_back({offset, n});
    inner_->WriteAt(offset, data, n);
  }
  uint64_t Size() override { return inner_->Size(); }
  void Truncate(uint64_t size) override { inner_->Truncate(size); }
  void Sync() override { inner_->Sync(); }
  int64_t ModifiedTime() override { return inner_->ModifiedTime(); }
  bool Lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
    return inner_->Lock(offset, length, kind, wait);
  }
  void Unlock(uint64_t offset, uint64_t length) override { inner_->Unlock(offset, length); }

 private:
  LoggingEnv* env_;
  std::unique_ptr<File> inner_;
};

// Every file the index opens is wrapped, so all its writes are logged; OpenTemporary files are not
// wrapped.
std::unique_ptr<File> LoggingEnv::Open(const std::string& path, OpenMode mode) {
  return std::make_unique<LoggedFile>(this, Env::Default()->Open(path, mode));
}

// The pages of the free list. The walk stops at the first repeat, so a looping list cannot hang
// it.
std::set<uint32_t> FreePages(const std::string& b) {
  std::set<uint32_t> free;
  for (uint32_t p = U32(b, 36); p != 0 && free.insert(p).second; p = U32(b, PageAt(p) + 4)) {
  }
  return free;
}

TEST(MdxFileTest, AFlushWritesTheHeaderWholeAfterWhatItNamesAndBeforeWhatItFrees) {
  TempDir dir;
  const std::string path = dir.File("ORDER.MDX");
  // Seeded once; the steps run in sequence on one handle, each starting from the last one's
  // result.
  SeedIndex(path, 1200);
  LoggingEnv env;
  auto mdx = MdxFile::Open(&env, path, true);
  struct Step {
    const char* name;
    std::function<void(MdxFile&)> change;
  };
  const std::vector<Step> steps = {
      {"inserting until roots split into pages the old header does not count",
       [](MdxFile& m) {
         for (int i = 0; i < m.tag_count(); ++i) {
           for (uint32_t r = 1201; r <= 3000; ++r) m.Insert(i, SeedKey(m.tag(i), r, 0), r);
         }
       }},
      {"removing until nodes merge",
       [](MdxFile& m) {
         for (int i = 0; i < m.tag_count(); ++i) {
           for (uint32_t r = 1201; r <= 2800; ++r) m.Remove(i, SeedKey(m.tag(i), r, 0), r);
         }
       }},
      {"deleting a tag", [](MdxFile& m) { m.DeleteTag(m.FindTag("BOUGHT")); }},
      {"adding a tag",
       [](MdxFile& m) {
         KeyList keys(50);
         for (uint32_t r = 1; r <= 900; ++r) keys.Add(CKey("NEW " + std::to_string(r % 33), 50), r);
         m.AddTag(MakeTag("NEW", KeyType::kChar, 50), std::move(keys));
       }},
      {"deleting a tag and adding one before a flush",
       [](MdxFile& m) {
         m.DeleteTag(m.FindTag("NEW"));
         m.AddTag(MakeTag("OTHER", KeyType::kChar, 10), KeyList(10));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string before = ReadAll(path);
    // Only this step's writes are kept.
    env.writes.clear();
    step.change(*mdx);
    mdx->Flush();
    const std::string after = ReadAll(path);
    const auto& writes = env.writes;
    // True when the write overlaps the 1024-byte block at that page.
    auto covers = [](const LoggingEnv::Write& w, uint32_t page) {
      return w.offset < PageAt(page) + 1024 && PageAt(page) < w.offset + w.size;
    };
    // The header: one write of the first 2048 bytes, never more, never across a 4096-byte
    // page, so a killed process leaves the old or the new one.
    std::vector<size_t> header_writes;
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i].offset < 2048) {
        EXPECT_EQ(writes[i].offset, 0u);
        EXPECT_EQ(writes[i].size, 2048u);
        header_writes.push_back(i);
      }
    }
    ASSERT_EQ(header_writes.size(), 1u);
    const size_t header = header_writes[0];
    const std::set<uint32_t> free_before = FreePages(before);
    const std::set<uint32_t> free_after = FreePages(after);
    std::map<std::string, uint32_t> tags_before;
    for (int s = 0; s < U16(before, 28); ++s) {
      tags_before[SlotName(before, s)] = TagHeaderPage(before, s);
    }
    for (size_t i = 0; i < writes.size(); ++i) {
      // Blocks freed by this change, which the old header may still use, follow it.
      for (uint32_t page : free_after) {
        // Only pages inside the old image count; a page past its end held nothing the old header
        // used.
        if (free_before.count(page) == 0 && PageAt(page) < before.size() &&
            covers(writes[i], page)) {
          EXPECT_GT(i, header) << "freed page " << page << " is written before the header";
        }
      }
      for (int s = 0; s < U16(after, 28); ++s) {
        const uint32_t page = TagHeaderPage(after, s);
        if (!covers(writes[i], page)) continue;
        // A tag header the old header lists too follows the header (its new root may lie in
        // pages only the new header counts); a new tag's header block goes before it.
        const auto old = tags_before.find(SlotName(after, s));
        // The same name at the same page means the old header lists this tag header block too.
        if (old != tags_before.end() && old->second == page) {
          EXPECT_GT(i, header) << "the header of tag " << SlotName(after, s)
                               << " is written before the header";
        } else {
          EXPECT_LT(i, header) << "the header of new tag " << SlotName(after, s)
                               << " is written after the header";
        }
      }
    }
  }
}

// ---- (f) The peer reader
// ---------------------------------------------------------------------------

// Runs the Perl XBase index_dump on a tag and returns its (key, record) list. It prints
// each key's stored bytes, a blank and the record number on a line.
std::vector<Entry> PeerDump(const std::string& tool, const std::string& path,
                            const std::string& tag, size_t key_length) {
  // The path is single-quoted for the shell, and stderr is merged, so that tool errors show up as
  // unexpected output.
  const std::string command = tool + " '" + path + "' " + tag + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  // popen failing returns no entries, which the comparison then reports.
  if (pipe == nullptr) return {};
  std::string out;
  char buf[65536];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
  ::pclose(pipe);
  std::vector<Entry> entries;
  size_t at = 0;
  while (at < out.size()) {
    // Each line is key_length raw bytes, a blank, then digits. Keys may hold blanks, so the line
    // is cut by length and not at its first blank.
    if (at + key_length + 2 > out.size() || out[at + key_length] != ' ') {
      ADD_FAILURE() << "unexpected peer output at byte " << at << ": " << out.substr(at, 200);
      break;
    }
    Entry e{out.substr(at, key_length), 0};
    at += key_length + 1;
    const size_t end = out.find('\n', at);
    e.second = static_cast<uint32_t>(std::stoul(out.substr(at, end - at)));
    at = end + 1;
    entries.push_back(e);
  }
  return entries;
}

TEST(MdxFilePeerTest, ThePerlIndexDumpReadsOurTagsInOurOrder) {
  const std::string tool = "/usr/bin/index_dump";
  // Skipped where the tool is not installed.
  if (!Env::Default()->Exists(tool)) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is absent";
  TempDir dir;
  const std::string path = dir.File("COINS.MDX");
  std::mt19937 rng(5);
  {
    auto mdx = MdxFile::Create(Env::Default(), path, "COINS");
    KeyList names(20);
    for (uint32_t r = 1; r <= 3000; ++r) {
      names.Add(CKey("Coin " + std::to_string(rng() % 400), 20), r);
    }
    mdx->AddTag(MakeTag("NAME", KeyType::kChar, 20), std::move(names));
    mdx->AddTag(MakeTag("PRICE", KeyType::kNumeric, 12), KeyList(12));
    mdx->AddTag(MakeTag("BOUGHT", KeyType::kDate, 8), KeyList(8));
    std::vector<Entry> prices;
    for (uint32_t r = 1; r <= 3000; ++r) {
      prices.emplace_back(NKey((static_cast<double>(rng() % 20000) - 5000) / 100), r);
      mdx->Insert(1, prices.back().first, r);
      mdx->Insert(
          2, DKey(r % 10 == 0 ? 0 : JulianDay(1960, 1, 1) + static_cast<int>(rng() % 20000)), r);
      mdx->Insert(0, CKey("Coin " + std::to_string(rng() % 400), 20), 3000 + r);
    }
    // Removals merge and drop nodes, and the peer must still follow the tree.
    for (size_t i = 0; i < prices.size(); i += 3) mdx->Remove(1, prices[i].first, prices[i].second);
  }
  // Opened without write access; its Verify order is what the tool must print.
  auto mdx = MdxFile::Open(Env::Default(), path, false);
  for (int t = 0; t < mdx->tag_count(); ++t) {
    SCOPED_TRACE(mdx->tag(t).name);
    const auto ours = Pairs(mdx->Verify(t, 6000));
    // NAME holds 6000 entries, PRICE 3000 minus the 1000 removed, and BOUGHT 3000.
    EXPECT_GT(ours.size(), 1900u);
    EXPECT_EQ(PeerDump(tool, path, mdx->tag(t).name, static_cast<size_t>(mdx->tag(t).key_length)),
              ours);
  }
}

}  // namespace
}  // namespace dbase
