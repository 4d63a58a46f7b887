#include "dbase/MdxFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "dbase/BlockCache.h"
#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"
#include "dbase/FreedBlocks.h"
#include "dbase/MdxHeader.h"
#include "dbase/MdxNode.h"
#include "dbase/MdxTag.h"
#include "dbase/TagHeader.h"
#include "dbase/TreeBuild.h"
#include "dbase/TreeCheck.h"
#include "dbase/UndoJournal.h"

namespace dbase {
namespace {

using mdx::CompareTagKeys;
using mdx::Count;
using mdx::Decode;
using mdx::Encode;
using mdx::InitTagHeader;
using mdx::IsLeaf;
using mdx::ItemLength;
using mdx::kBlockSize;
using mdx::KeyAt;
using mdx::kMaxDepth;
using mdx::kMaxExpressionLength;
using mdx::kNextFree;
using mdx::kNodeRoom;
using mdx::kPageSize;
using mdx::kPagesPerBlock;
using mdx::Layout;
using mdx::MakeLayout;
using mdx::NodeImage;
using mdx::Printable;
using mdx::PtrAt;
using mdx::PutItem;
using mdx::ReadTagHeader;
using mdx::SetTagHasKeys;
using mdx::SetTagLeaves;
using mdx::SetTagTree;
using mdx::Tag;

// Tag names: 1 to 10 characters (the tag table leaves room for a NUL).
constexpr size_t kMaxNameLength = 10;

// 4 MB of clean blocks: the hot upper levels of every tag stay cached.
constexpr size_t kCleanBlocks = 4096;
// 16 MB of changed blocks held back until Flush, so that a bulk load or build writes most
// blocks once; beyond that the oldest go out early. The engine's memory budget (64 MB in
// all) holds whatever the table size.
constexpr size_t kDirtyBlocks = 16384;

// What an operation changes of a tag without changing the set of tags.
struct TagState {
  uint32_t root;
  uint32_t pages_used;
  uint32_t max_recno;
  bool changed;
  bool max_recno_known;
};

using Image = std::array<uint8_t, kBlockSize>;

struct Step {
  uint32_t page;
  uint32_t index;  // leaf: entry position; interior: child followed
};
// The steps from the root down to a node: never deeper than kMaxDepth (Enter refuses more),
// so a path lives on the stack and a descent allocates nothing.
class Path {
 public:
  void push_back(const Step& s) {
    if (size_ == steps_.size()) {
      throw DatabaseError("the tree is deeper than " + std::to_string(kMaxDepth) + " levels",
                          ErrorKind::kCorrupt);
    }
    steps_[size_++] = s;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Step& back() { return steps_[size_ - 1]; }
  const Step& back() const { return steps_[size_ - 1]; }
  Step& operator[](size_t i) { return steps_[i]; }
  const Step& operator[](size_t i) const { return steps_[i]; }
  const Step* begin() const { return steps_.data(); }
  const Step* end() const { return steps_.data() + size_; }

 private:
  std::array<Step, kMaxDepth> steps_;
  size_t size_ = 0;
};

// A position in a tag's order: the first entry at or after (key, recno), or strictly after.
struct Target {
  std::string_view key;
  uint32_t recno;
  bool strict;
};

}  // namespace

class MdxFile::Impl {
 public:
  Impl(Env* env, std::string path, std::unique_ptr<File> file, bool writable)
      : env_(env),
        path_(std::move(path)),
        file_(std::move(file)),
        writable_(writable),
        cache_(file_.get(), kCleanBlocks, kDirtyBlocks) {}

  // ---- Loading and checking the header and tag table ----------------------------------

  void Load() {
    const uint64_t size = file_->Size();
    if (size < MdxHeader::kSize) {
      throw Fault("too short to be an index: " + std::to_string(size) +
                  " bytes, where the header alone takes " + std::to_string(MdxHeader::kSize));
    }
    MdxHeader header;
    if (file_->ReadAt(0, header.data(), MdxHeader::kSize) != MdxHeader::kSize) {
      throw Fault("cannot read the header");
    }
    header.Check(size, path_);

    std::vector<Tag> tags;
    for (int i = 0; i < header.tag_count(); ++i) tags.push_back(LoadTag(header, i, tags));

    header_ = header;
    tags_ = std::move(tags);
    freed_.Clear();
    OnHeaderWritten();
  }

  // The header in memory is now the one on disk: blocks it relies on, and what is known
  // of the file, follow it.
  void OnHeaderWritten() {
    header_.set_dirty(false);
    disk_pages_ = pages();
    std::vector<uint32_t> held;
    for (const Tag& tag : tags_) held.push_back(tag.header_page);
    cache_.SetHeld(std::move(held));
  }

  Tag LoadTag(const MdxHeader& header, int slot, const std::vector<Tag>& earlier) {
    const uint32_t pages = header.pages();
    Tag tag;
    const std::string name = header.SlotName(slot);
    const std::string where = "tag slot " + std::to_string(slot + 1);
    if (name.empty()) throw Fault(where + " has no name");
    for (const Tag& other : earlier) {
      if (Upper(other.info.name) == Upper(name)) throw Fault("two tags are named " + name);
    }
    tag.info.name = name;
    const std::string what = "tag " + name;

    tag.header_page = header.SlotHeaderPage(slot);
    if (!MdxHeader::IsBlockPage(tag.header_page, pages)) {
      throw Fault(what + ": its header page " + std::to_string(tag.header_page) +
                  " is not a block inside the file");
    }
    std::array<uint8_t, kBlockSize> block{};
    if (file_->ReadAt(tag.header_page * kPageSize, block.data(), kBlockSize) != kBlockSize) {
      throw Fault(what + ": cannot read its header block");
    }
    ReadTagHeader(path_, block.data(), header.SlotKeyType(slot), pages, &tag);
    return tag;
  }

  void Create(const std::string& table_name) {
    header_ = MdxHeader::New(table_name);
    file_->WriteAt(0, header_.data(), MdxHeader::kSize);
    Load();
  }

  // ---- Small helpers ------------------------------------------------------------------

  // Faults found in the file are corruption unless said otherwise.
  DatabaseError Fault(const std::string& what, ErrorKind kind = ErrorKind::kCorrupt) const {
    return FileError(path_, what, kind);
  }
  DatabaseError TagFault(const Tag& tag, const std::string& what,
                         ErrorKind kind = ErrorKind::kCorrupt) const {
    return mdx::TagFault(path_, tag, what, kind);
  }
  DatabaseError PageFault(const Tag& tag, uint32_t page, const std::string& what) const {
    return mdx::PageFault(path_, tag, page, what);
  }

  void CheckUsable() const {
    if (!broken_.empty()) throw Fault("unusable until reloaded: " + broken_);
  }
  void CheckWritable() const {
    CheckUsable();
    if (!writable_) throw Fault("opened read-only", ErrorKind::kBadArgument);
  }

  Tag& TagAt(int i) {
    CheckUsable();
    if (i < 0 || static_cast<size_t>(i) >= tags_.size()) {
      throw Fault("no tag number " + std::to_string(i), ErrorKind::kBadArgument);
    }
    return tags_[static_cast<size_t>(i)];
  }

  uint32_t pages() const { return header_.pages(); }
  uint32_t free_head() const { return header_.free_head(); }

  bool AtOrAfter(const Tag& tag, std::string_view key, uint32_t recno, const Target& t) const {
    const int c = CompareTagKeys(tag, key, t.key);
    if (c != 0) return c > 0;
    return t.strict ? recno > t.recno : recno >= t.recno;
  }

  void CheckKey(const Tag& tag, std::string_view key) const {
    if (key.size() != tag.layout.key_length) {
      throw TagFault(tag,
                     "a key of " + std::to_string(key.size()) +
                         " bytes, where the tag's keys have " +
                         std::to_string(tag.layout.key_length),
                     ErrorKind::kBadArgument);
    }
  }

  // A tree node, checked to lie on a block inside the file and to hold no more keys than
  // fit; everything that reads items relies on those two facts.
  BlockCache::Ref LoadNode(const Tag& tag, uint32_t page) {
    CheckTreePage(tag, page);
    BlockCache::Ref ref = cache_.Get(page);
    CheckCount(tag, page, ref.data());
    return ref;
  }
  void CheckTreePage(const Tag& tag, uint32_t page) const {
    mdx::CheckTreePage(path_, tag, page, pages());
  }
  void CheckCount(const Tag& tag, uint32_t page, const uint8_t* d) const {
    mdx::CheckCount(path_, tag, page, d);
  }
  // Steps into `page` below the nodes on `path`: refuses loops and runaway depth.
  void Enter(const Tag& tag, const Path& path, uint32_t page) const {
    if (path.size() >= static_cast<size_t>(kMaxDepth)) {
      throw TagFault(tag, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    for (const Step& s : path) {
      if (s.page == page) throw PageFault(tag, page, "points back to itself (a loop in the tree)");
    }
  }

  // ---- Changing blocks, with an undo record per operation -----------------------------

  // Every block is changed through here. Inside an operation the first change to a block
  // that existed before the operation saves its image, so a failure midway restores the
  // state of the last completed operation.
  uint8_t* Mutable(const BlockCache::Ref& ref) {
    BlockCache::Entry* e = ref.entry();
    journal_.BeforeChange(e);
    cache_.MarkDirty(e);
    return e->data.data();
  }

  // Operations that leave the set of tags alone (all but adding and deleting one) change
  // only these of the header and the tags, so that is all they save: an Insert saves no
  // more than a few words.
  void BeginOp() {
    journal_.Begin(pages());
    freed_.Begin();
    saved_free_head_ = free_head();
    saved_header_dirty_ = header_.dirty();
    saved_states_.clear();
    for (const Tag& tag : tags_) {
      saved_states_.push_back(
          {tag.root, tag.pages_used, tag.max_recno, tag.changed, tag.max_recno_known});
    }
    structure_saved_ = false;
  }
  // Called before an operation changes the tag table or the set of tags.
  void SaveStructure() {
    saved_header_ = header_;
    saved_tags_ = tags_;
    structure_saved_ = true;
  }
  void CommitOp() {
    journal_.Commit();
    freed_.Commit();
    saved_tags_.clear();
  }
  void AbortOp() noexcept {
    journal_.Abort();
    freed_.Abort();
    if (structure_saved_) {
      header_ = saved_header_;
      tags_ = std::move(saved_tags_);
      saved_tags_.clear();
    } else {
      header_.set_pages(journal_.start_pages());
      header_.set_free_head(saved_free_head_);
      for (size_t i = 0; i < tags_.size() && i < saved_states_.size(); ++i) {
        const TagState& s = saved_states_[i];
        Tag& tag = tags_[i];
        tag.root = s.root;
        tag.pages_used = s.pages_used;
        tag.max_recno = s.max_recno;
        tag.changed = s.changed;
        tag.max_recno_known = s.max_recno_known;
      }
    }
    header_.set_dirty(saved_header_dirty_);
  }

  class OpScope {
   public:
    explicit OpScope(Impl* impl) : impl_(impl) { impl_->BeginOp(); }
    ~OpScope() {
      if (!done_) impl_->AbortOp();
    }
    OpScope(const OpScope&) = delete;
    OpScope& operator=(const OpScope&) = delete;
    void Commit() {
      impl_->CommitOp();
      done_ = true;
    }

   private:
    Impl* impl_;
    bool done_ = false;
  };

  // ---- Allocating and freeing blocks ----------------------------------------------------
  //
  // A freed block joins freed_ and reaches the file at the next Flush (see FreedBlocks.h).

  // Takes a block out of the free list: what linked to it (`prev`, or the header when 0)
  // links to `next` instead.
  void UnlinkFree(uint32_t prev, uint32_t next) {
    if (prev == 0) {
      header_.set_free_head(next);
    } else {
      freed_.Set(prev, next);
    }
  }

  // A zeroed block, from the free list when it has one, else appended to the file.
  std::pair<uint32_t, BlockCache::Ref> AllocateBlock() {
    uint32_t prev = 0;
    uint32_t page = free_head();
    for (auto link = freed_.Next(page); link; link = freed_.Next(page)) {
      // The header block of a tag the header on disk still lists is passed over: that block
      // goes out only after the header, and should a new tag's header take it (which must go
      // out before), a crash between would leave the new header naming the old contents.
      if (!cache_.Held(page)) {
        const uint32_t next = *link;
        freed_.Unset(page);
        UnlinkFree(prev, next);
        BlockCache::Ref ref = cache_.Fresh(page);
        journal_.Reused(ref.entry());
        return {page, std::move(ref)};
      }
      prev = page;
      page = *link;
    }
    if (page != 0) {
      if (!MdxHeader::IsBlockPage(page, pages())) {
        throw Fault("the free list points to page " + std::to_string(page) + ", outside the file");
      }
      BlockCache::Ref ref = cache_.Get(page);
      const uint32_t next = Get32(ref.data() + kNextFree);
      if (next != 0 && (next == page || !MdxHeader::IsBlockPage(next, pages()))) {
        throw Fault("free page " + std::to_string(page) + " links to page " + std::to_string(next) +
                    ", which is no free block");
      }
      UnlinkFree(prev, next);
      std::memset(Mutable(ref), 0, kBlockSize);
      return {page, std::move(ref)};
    }
    const uint32_t end = pages();
    if (end > UINT32_MAX - kPagesPerBlock)
      throw Fault("the index has reached its largest size", ErrorKind::kIo);
    header_.set_pages(end + kPagesPerBlock);
    return {end, cache_.Fresh(end)};
  }

  void FreeBlock(uint32_t page) {
    journal_.BeforeFree(page);
    cache_.Forget(page);
    freed_.Set(page, free_head());
    header_.set_free_head(page);
  }

  std::pair<uint32_t, BlockCache::Ref> AllocateNode(Tag& tag) {
    tag.pages_used += kPagesPerBlock;
    return AllocateBlock();
  }
  void FreeNode(Tag& tag, uint32_t page) {
    tag.pages_used -= std::min(tag.pages_used, kPagesPerBlock);
    FreeBlock(page);
  }

  void WriteNode(const Tag& tag, uint32_t page, const NodeImage& node) {
    BlockCache::Ref ref = cache_.Get(page);
    Encode(tag.layout, node, Mutable(ref));
  }

  // ---- Finding positions ----------------------------------------------------------------

  // The last entry under `page`, along the rightmost edge; false when that leaf is empty.
  bool LastUnder(const Tag& tag, uint32_t page, size_t depth, std::string* key, uint32_t* recno) {
    for (;; ++depth) {
      if (depth >= static_cast<size_t>(kMaxDepth)) {
        throw TagFault(tag, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
      }
      BlockCache::Ref ref = LoadNode(tag, page);
      const uint8_t* d = ref.data();
      const uint32_t n = Count(d);
      if (IsLeaf(tag.layout, d)) {
        if (n == 0) return false;
        key->assign(KeyAt(tag.layout, d, n - 1));
        *recno = PtrAt(tag.layout, d, n - 1);
        return true;
      }
      page = PtrAt(tag.layout, d, n);
    }
  }

  // Walks from the root to the leaf position of the first entry at or after `t`. The
  // position may be one past a leaf's last entry; SettleForward moves on from there.
  //
  // An interior key is the highest key of the child before it, without its record number,
  // so when it equals the target's key the child's own last entry decides (duplicates of a
  // key can fill many leaves, and (key, recno) order must hold across all of them). A
  // target past every record number in the tag comes after every entry with its key, so
  // that walk is skipped.
  void Descend(const Tag& tag, const Target& t, Path* path) {
    path->clear();
    const bool past_every_recno = tag.max_recno_known && t.recno > tag.max_recno;
    uint32_t page = tag.root;
    std::string last_key;
    uint32_t last_recno = 0;
    const Layout& l = tag.layout;
    for (;;) {
      Enter(tag, *path, page);
      BlockCache::Ref ref = LoadNode(tag, page);
      const uint8_t* d = ref.data();
      uint32_t lo = 0;
      uint32_t hi = Count(d);
      if (IsLeaf(l, d)) {
        while (lo < hi) {
          const uint32_t mid = lo + (hi - lo) / 2;
          if (AtOrAfter(tag, KeyAt(l, d, mid), PtrAt(l, d, mid), t)) {
            hi = mid;
          } else {
            lo = mid + 1;
          }
        }
        path->push_back({page, lo});
        return;
      }
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        bool reaches;
        const int c = CompareTagKeys(tag, KeyAt(l, d, mid), t.key);
        if (c != 0) {
          reaches = c > 0;
        } else if (!t.strict && t.recno == 0) {
          reaches = true;
        } else if (past_every_recno) {
          reaches = false;
        } else if (!LastUnder(tag, PtrAt(l, d, mid), path->size() + 1, &last_key, &last_recno)) {
          reaches = true;
        } else {
          reaches = AtOrAfter(tag, last_key, last_recno, t);
        }
        if (reaches) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      path->push_back({page, lo});
      page = PtrAt(l, d, lo);
    }
  }

  // Extends `path` from the child its last step names down to a leaf, along the leftmost
  // (first entry) or rightmost (one past the last entry) edge.
  void DescendEdge(const Tag& tag, Path* path, uint32_t page, bool leftmost) {
    const Layout& l = tag.layout;
    for (;;) {
      Enter(tag, *path, page);
      BlockCache::Ref ref = LoadNode(tag, page);
      const uint8_t* d = ref.data();
      const uint32_t n = Count(d);
      const uint32_t index = leftmost ? 0 : n;
      path->push_back({page, index});
      if (IsLeaf(l, d)) return;
      page = PtrAt(l, d, index);
    }
  }

  // Bounds the empty leaves a walk may step over before calling the tree damaged (only a
  // damaged or foreign tree has any below the root).
  uint64_t StepLimit() const { return uint64_t{pages()} / kPagesPerBlock + 1; }

  // Makes `path` name an entry: the one it names, or the next one after it. False at the end.
  bool SettleForward(const Tag& tag, Path* path) {
    for (uint64_t steps = 0;; ++steps) {
      if (steps > StepLimit()) throw TagFault(tag, "a walk through the leaves does not end");
      {
        BlockCache::Ref leaf = LoadNode(tag, path->back().page);
        if (path->back().index < Count(leaf.data())) return true;
      }
      path->pop_back();
      uint32_t child = 0;
      for (;;) {
        if (path->empty()) return false;
        Step& s = path->back();
        BlockCache::Ref ref = LoadNode(tag, s.page);
        if (s.index < Count(ref.data())) {
          ++s.index;
          child = PtrAt(tag.layout, ref.data(), s.index);
          break;
        }
        path->pop_back();
      }
      DescendEdge(tag, path, child, true);
    }
  }

  // Moves `path` to the entry before the position it names. False when there is none.
  bool SettleBackward(const Tag& tag, Path* path) {
    for (uint64_t steps = 0;; ++steps) {
      if (steps > StepLimit()) throw TagFault(tag, "a walk through the leaves does not end");
      if (path->back().index > 0) {
        --path->back().index;
        return true;
      }
      path->pop_back();
      uint32_t child = 0;
      for (;;) {
        if (path->empty()) return false;
        Step& s = path->back();
        if (s.index > 0) {
          --s.index;
          BlockCache::Ref ref = LoadNode(tag, s.page);
          child = PtrAt(tag.layout, ref.data(), s.index);
          break;
        }
        path->pop_back();
      }
      DescendEdge(tag, path, child, false);
    }
  }

  void ReadEntry(const Tag& tag, const Path& path, IndexEntry* out) {
    BlockCache::Ref ref = LoadNode(tag, path.back().page);
    out->key.assign(KeyAt(tag.layout, ref.data(), path.back().index));
    out->recno = PtrAt(tag.layout, ref.data(), path.back().index);
  }

  // ---- Changing a tree --------------------------------------------------------------------

  // `next`, when given, is the entry the caller inserts after this one, in the tag's order;
  // a split takes it into account.
  void Insert(int t, std::string_view key, uint32_t recno, const IndexEntry* next = nullptr) {
    CheckWritable();
    Tag& tag = TagAt(t);
    CheckKey(tag, key);
    if (recno == 0)
      throw TagFault(tag, "record number 0 cannot be indexed", ErrorKind::kBadArgument);
    OpScope op(this);
    const Layout& l = tag.layout;
    Path path;
    Descend(tag, {key, recno, false}, &path);
    const Step at = path.back();
    NodeImage node;
    {
      BlockCache::Ref ref = cache_.Get(at.page);
      const uint8_t* d = ref.data();
      const uint32_t n = Count(d);
      if (at.index < n && PtrAt(l, d, at.index) == recno && KeyAt(l, d, at.index) == key) {
        throw TagFault(tag,
                       "already holds key " + Printable(tag.info.key_type, key) + " for record " +
                           std::to_string(recno),
                       ErrorKind::kBadArgument);
      }
      if (n < l.capacity) {
        // The one change this insert makes, and nothing after it can fail: no image to save.
        cache_.MarkDirty(ref.entry());
        uint8_t* w = ref.entry()->data.data();
        std::memmove(w + l.At(at.index + 1), w + l.At(at.index), l.At(n) - l.At(at.index));
        PutItem(l, w, at.index, recno, key);
        Put32(w, n + 1);
        Put32(w + l.At(n + 1), 0);  // a leaf has no pointer after its last key
        tag.changed = true;
        tag.max_recno = std::max(tag.max_recno, recno);
        op.Commit();
        return;
      }
      node = Decode(l, d);
    }
    node.ptrs.insert(node.ptrs.begin() + at.index, recno);
    node.keys.insert(at.index * l.key_length, key);
    // When the next entry lands right behind this one (a run of equal keys, appended in
    // record order, grows this way), the leaf keeps everything up to the new entry and the one
    // after it, so that the run goes on filling it; only the rest moves on. Split in halves,
    // each leaf the run leaves behind would stay half empty.
    size_t split_at = 0;
    if (next != nullptr && at.index + 1 < node.ptrs.size()) {
      const int c = CompareTagKeys(tag, next->key, node.Key(l, at.index + 1));
      if (c < 0 || (c == 0 && next->recno < node.ptrs[at.index + 1])) {
        split_at = std::min<size_t>(at.index + 2, l.capacity);
      }
    }
    SplitUpward(tag, path, path.size() - 1, std::move(node), at.index == l.capacity, split_at);
    tag.changed = true;
    tag.max_recno = std::max(tag.max_recno, recno);
    op.Commit();
  }

  // Writes `node` (one key too many for its block at path[level]) as two nodes and passes
  // the new separator up, splitting parents in turn; a split root gets a new root above it.
  // `at_end` says the new key went last, as when records are appended in key order: the
  // left node is then kept full instead of halved.
  void SplitUpward(Tag& tag, const Path& path, size_t level, NodeImage node, bool at_end,
                   size_t leaf_split_at = 0) {
    const Layout& l = tag.layout;
    for (;;) {
      const uint32_t page = path[level].page;
      const size_t k = node.KeyCount(l);
      if (k <= l.capacity) {
        WriteNode(tag, page, node);
        return;
      }
      NodeImage left;
      NodeImage right;
      std::string separator;
      left.leaf = right.leaf = node.leaf;
      if (node.leaf) {
        const size_t m = at_end ? l.capacity : leaf_split_at > 0 ? leaf_split_at : k / 2;
        left.ptrs.assign(node.ptrs.begin(), node.ptrs.begin() + static_cast<long>(m));
        right.ptrs.assign(node.ptrs.begin() + static_cast<long>(m), node.ptrs.end());
        left.keys = node.keys.substr(0, m * l.key_length);
        right.keys = node.keys.substr(m * l.key_length);
        separator = std::string(left.Key(l, m - 1));
      } else {
        const size_t m = at_end ? k - 2 : k / 2;
        left.ptrs.assign(node.ptrs.begin(), node.ptrs.begin() + static_cast<long>(m) + 1);
        right.ptrs.assign(node.ptrs.begin() + static_cast<long>(m) + 1, node.ptrs.end());
        left.keys = node.keys.substr(0, m * l.key_length);
        separator = std::string(node.Key(l, m));
        right.keys = node.keys.substr((m + 1) * l.key_length);
      }
      WriteNode(tag, page, left);
      uint32_t right_page;
      {
        auto [p, ref] = AllocateNode(tag);
        right_page = p;
        Encode(l, right, Mutable(ref));
      }
      if (level == 0) {
        NodeImage root;
        root.leaf = false;
        root.ptrs = {page, right_page};
        root.keys = separator;
        auto [p, ref] = AllocateNode(tag);
        Encode(l, root, Mutable(ref));
        tag.root = p;
        return;
      }
      --level;
      const uint32_t child = path[level].index;
      {
        BlockCache::Ref ref = LoadNode(tag, path[level].page);
        node = Decode(l, ref.data());
      }
      at_end = child == node.KeyCount(l);
      node.keys.insert(child * l.key_length, separator);
      node.ptrs.insert(node.ptrs.begin() + child + 1, right_page);
    }
  }

  void Remove(int t, std::string_view key, uint32_t recno) {
    CheckWritable();
    Tag& tag = TagAt(t);
    CheckKey(tag, key);
    OpScope op(this);
    const Layout& l = tag.layout;
    Path path;
    Descend(tag, {key, recno, false}, &path);
    bool found = SettleForward(tag, &path);
    if (found) {
      BlockCache::Ref ref = cache_.Get(path.back().page);
      found = PtrAt(l, ref.data(), path.back().index) == recno &&
              KeyAt(l, ref.data(), path.back().index) == key;
    }
    if (!found) {
      throw TagFault(tag, "holds no key " + Printable(tag.info.key_type, key) + " for record " +
                              std::to_string(recno));
    }
    const size_t level = path.size() - 1;
    std::optional<std::string> new_last;
    {
      BlockCache::Ref ref = cache_.Get(path[level].page);
      uint8_t* w = Mutable(ref);
      const uint32_t n = Count(w);
      const uint32_t i = path[level].index;
      std::memmove(w + l.At(i), w + l.At(i + 1), l.At(n) - l.At(i + 1));
      std::memset(w + l.At(n - 1), 0, l.item);
      Put32(w, n - 1);
      if (i == n - 1 && n > 1) new_last = std::string(KeyAt(l, w, n - 2));
    }
    if (level > 0) {
      if (new_last) RaiseBound(tag, path, level, *new_last);
      Rebalance(tag, &path, level);
    }
    CollapseRoot(tag);
    tag.changed = true;
    op.Commit();
  }

  // The highest key under path[level] is now `key`: the interior key that bounds it (in
  // the nearest ancestor where the path is not on the last child) is brought down to it, so
  // that interior keys stay the exact highest keys of their children.
  void RaiseBound(Tag& tag, const Path& path, size_t level, const std::string& key) {
    for (size_t up = level; up-- > 0;) {
      BlockCache::Ref ref = LoadNode(tag, path[up].page);
      const uint32_t i = path[up].index;
      if (i < Count(ref.data())) {
        if (KeyAt(tag.layout, ref.data(), i) != key) {
          uint8_t* w = Mutable(ref);
          std::memcpy(w + tag.layout.At(i) + 4, key.data(), tag.layout.key_length);
        }
        return;
      }
    }
  }

  // After a removal from the node at path[level]: drops an emptied leaf and merges an
  // under-full node with a neighbour when both fit in one block, working upwards.
  void Rebalance(Tag& tag, Path* path, size_t level) {
    while (level > 0) {
      uint32_t n;
      bool leaf;
      {
        BlockCache::Ref ref = LoadNode(tag, (*path)[level].page);
        n = Count(ref.data());
        leaf = IsLeaf(tag.layout, ref.data());
      }
      if (leaf && n == 0) {
        level = DropNode(tag, *path, level);
        continue;
      }
      if (n >= tag.layout.merge_below || !MergeWithNeighbour(tag, *path, level)) return;
      --level;
    }
  }

  // Frees the empty node at path[level] and takes it out of its parent. A parent left
  // without children goes too; a root left without children becomes an empty leaf.
  // Returns the level of the node that lost a child.
  size_t DropNode(Tag& tag, const Path& path, size_t level) {
    const Layout& l = tag.layout;
    for (;;) {
      FreeNode(tag, path[level].page);
      const size_t up = level - 1;
      NodeImage parent;
      {
        BlockCache::Ref ref = LoadNode(tag, path[up].page);
        parent = Decode(l, ref.data());
      }
      const size_t keys = parent.KeyCount(l);
      const uint32_t child = path[up].index;
      if (keys == 0) {
        if (up == 0) {
          WriteNode(tag, path[up].page, NodeImage{});
          return 0;
        }
        level = up;
        continue;
      }
      std::optional<std::string> shrunk;
      if (child < keys) {
        parent.keys.erase(child * l.key_length, l.key_length);
        parent.ptrs.erase(parent.ptrs.begin() + child);
      } else {
        // The last child went: the one before it is last now, and its key becomes the
        // parent's highest.
        shrunk = std::string(parent.Key(l, keys - 1));
        parent.keys.erase((keys - 1) * l.key_length);
        parent.ptrs.pop_back();
      }
      WriteNode(tag, path[up].page, parent);
      if (shrunk) RaiseBound(tag, path, up, *shrunk);
      return up;
    }
  }

  // Merges the node at path[level] with its left or right neighbour when the two fit in one
  // block. Returns whether it did.
  bool MergeWithNeighbour(Tag& tag, const Path& path, size_t level) {
    const Layout& l = tag.layout;
    const size_t up = level - 1;
    NodeImage parent;
    {
      BlockCache::Ref ref = LoadNode(tag, path[up].page);
      parent = Decode(l, ref.data());
    }
    const uint32_t child = path[up].index;
    const size_t keys = parent.KeyCount(l);
    for (int side = 0; side < 2; ++side) {
      if (side == 0 && child == 0) continue;
      if (side == 1 && child >= keys) continue;
      const size_t li = side == 0 ? child - 1 : child;
      const uint32_t left_page = parent.ptrs[li];
      const uint32_t right_page = parent.ptrs[li + 1];
      for (size_t i = 0; i < up + 1; ++i) {
        if (path[i].page == left_page || path[i].page == right_page) {
          throw PageFault(tag, path[i].page, "is its own descendant (a loop in the tree)");
        }
      }
      if (left_page == right_page) {
        throw PageFault(tag, left_page,
                        "is linked twice from page " + std::to_string(path[up].page));
      }
      NodeImage left;
      NodeImage right;
      {
        BlockCache::Ref ref = LoadNode(tag, left_page);
        left = Decode(l, ref.data());
      }
      {
        BlockCache::Ref ref = LoadNode(tag, right_page);
        right = Decode(l, ref.data());
      }
      if (left.leaf != right.leaf) {
        throw PageFault(tag, path[up].page, "has children at different depths");
      }
      const size_t merged = left.KeyCount(l) + right.KeyCount(l) + (left.leaf ? 0 : 1);
      if (merged > l.capacity) continue;
      if (!left.leaf) left.keys.append(parent.Key(l, li));
      left.keys += right.keys;
      left.ptrs.insert(left.ptrs.end(), right.ptrs.begin(), right.ptrs.end());
      WriteNode(tag, left_page, left);
      FreeNode(tag, right_page);
      parent.keys.erase(li * l.key_length, l.key_length);
      parent.ptrs.erase(parent.ptrs.begin() + static_cast<long>(li));
      parent.ptrs[li] = left_page;
      WriteNode(tag, path[up].page, parent);
      return true;
    }
    return false;
  }

  // A root with a single child and no keys hands the tree to that child.
  void CollapseRoot(Tag& tag) {
    for (int guard = 0; guard < kMaxDepth; ++guard) {
      uint32_t child;
      {
        BlockCache::Ref ref = LoadNode(tag, tag.root);
        if (IsLeaf(tag.layout, ref.data()) || Count(ref.data()) > 0) return;
        child = PtrAt(tag.layout, ref.data(), 0);
      }
      CheckTreePage(tag, child);
      if (child == tag.root)
        throw PageFault(tag, child, "points back to itself (a loop in the tree)");
      FreeNode(tag, tag.root);
      tag.root = child;
    }
  }

  // ---- Building a tree in bulk ------------------------------------------------------------

  SortSpec SpecOf(const Tag& tag) const {
    return {path_, tag.info.name, tag.info.key_type, tag.info.descending, tag.layout.key_length};
  }

  // Builds a tag's tree through the cache, in blocks from the free list or the file's end,
  // and makes it the tag's tree.
  void BuildTree(Tag& tag, SortedKeys& entries) {
    const BuiltTree built = WriteTree(tag.layout, SpecOf(tag), entries, [&](const uint8_t* block) {
      auto [page, ref] = AllocateNode(tag);
      std::memcpy(Mutable(ref), block, kBlockSize);
      return page;
    });
    tag.root = built.root;
    tag.max_recno = entries.max_recno();
    tag.max_recno_known = true;
    tag.changed = true;
  }

  // Every node page of a tag's tree, checked as Verify checks the shape (bounds, loops,
  // counts), without looking at keys.
  std::vector<uint32_t> TreePages(const Tag& tag) {
    std::vector<uint32_t> found;
    std::vector<bool> seen(pages() / kPagesPerBlock + 1);
    std::vector<std::pair<uint32_t, int>> stack = {{tag.root, 0}};
    std::array<uint8_t, kBlockSize> block{};
    while (!stack.empty()) {
      const auto [page, depth] = stack.back();
      stack.pop_back();
      CheckTreePage(tag, page);
      if (depth >= kMaxDepth) {
        throw TagFault(tag, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
      }
      if (seen[page / kPagesPerBlock]) throw PageFault(tag, page, "is reached twice");
      seen[page / kPagesPerBlock] = true;
      found.push_back(page);
      cache_.Peek(page, block.data());
      CheckCount(tag, page, block.data());
      if (IsLeaf(tag.layout, block.data())) continue;
      for (uint32_t i = 0; i <= Count(block.data()); ++i) {
        stack.emplace_back(PtrAt(tag.layout, block.data(), i), depth + 1);
      }
    }
    return found;
  }

  // Frees a tag's nodes. A damaged tree's pages are left where they are rather than risk
  // putting a page that something else uses on the free list.
  void FreeTree(Tag& tag) {
    std::vector<uint32_t> nodes;
    try {
      nodes = TreePages(tag);
    } catch (const DatabaseError&) {
      return;
    }
    for (uint32_t page : nodes) FreeNode(tag, page);
  }

  static void ValidateName(const std::string& name, const std::string& path) {
    bool ok = !name.empty() && name.size() <= kMaxNameLength &&
              ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    for (char c : name) {
      ok = ok &&
           ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    }
    if (!ok) {
      throw FileError(path,
                      "\"" + name +
                          "\" is no tag name: 1 to 10 letters, digits or underscores, "
                          "starting with a letter",
                      ErrorKind::kBadArgument);
    }
  }

  int AddTag(const TagInfo& info, KeyList keys) {
    CheckWritable();
    if (tags_.size() >= static_cast<size_t>(kMaxTags)) {
      throw Fault("cannot add tag " + info.name + ": an index holds at most 47 tags",
                  ErrorKind::kBadArgument);
    }
    ValidateName(info.name, path_);
    if (FindTag(info.name) >= 0)
      throw Fault("a tag named " + Upper(info.name) + " already exists", ErrorKind::kBadArgument);
    if (info.unique)
      throw Fault("tag " + info.name + ": unique tags are not supported", ErrorKind::kBadArgument);
    if (!info.filter.empty())
      throw Fault("tag " + info.name + ": FOR conditions are not supported",
                  ErrorKind::kBadArgument);
    if (info.expression.empty() || info.expression.size() > kMaxExpressionLength ||
        info.expression.find('\0') != std::string::npos) {
      throw Fault("tag " + info.name + ": the key expression must have 1 to 220 characters",
                  ErrorKind::kBadArgument);
    }
    int key_length = info.key_length;
    switch (info.key_type) {
      case KeyType::kChar:
        if (key_length < 1 || key_length > kMaxKeyLength) {
          throw Fault("tag " + info.name + ": character keys take 1 to 100 bytes, not " +
                          std::to_string(key_length),
                      ErrorKind::kBadArgument);
        }
        break;
      case KeyType::kNumeric:
      case KeyType::kDate: {
        const int fixed = info.key_type == KeyType::kNumeric ? kNumericKeyLength : kDateKeyLength;
        if (key_length != 0 && key_length != fixed) {
          throw Fault("tag " + info.name + ": keys of this type take " + std::to_string(fixed) +
                          " bytes, not " + std::to_string(key_length),
                      ErrorKind::kBadArgument);
        }
        key_length = fixed;
        break;
      }
      default:
        throw Fault("tag " + info.name + ": unknown key type", ErrorKind::kBadArgument);
    }

    Tag tag;
    tag.info = info;
    tag.info.name = Upper(info.name);
    tag.info.key_length = key_length;
    const size_t item = ItemLength(static_cast<size_t>(key_length));
    tag.layout =
        MakeLayout(static_cast<size_t>(key_length), item, static_cast<uint32_t>(kNodeRoom / item));
    SortedKeys sorted(env_, SpecOf(tag), std::move(keys));

    OpScope op(this);
    SaveStructure();
    {
      auto [page, ref] = AllocateBlock();
      tag.header_page = page;
      InitTagHeader(tag, Mutable(ref));
    }
    tags_.push_back(tag);
    Tag& added = tags_.back();
    BuildTree(added, sorted);

    const size_t slot = tags_.size() - 1;
    header_.AddSlot(added.header_page, added.info.name, info.key_type);
    LinkNameTree();
    op.Commit();
    return static_cast<int>(slot);
  }

  void DeleteTag(int t) {
    CheckWritable();
    TagAt(t);
    OpScope op(this);
    SaveStructure();
    Tag& tag = tags_[static_cast<size_t>(t)];
    // The tag header goes on the free list first and the tree's nodes after it, so the list
    // the new header names starts at a node: should the process die before the freed blocks
    // are written, a node's old contents link nowhere, where the tag header's would link
    // into live blocks.
    FreeBlock(tag.header_page);
    FreeTree(tag);
    header_.RemoveSlot(t);
    tags_.erase(tags_.begin() + t);
    LinkNameTree();
    op.Commit();
  }

  void RebuildTag(int t, KeyList keys) {
    CheckWritable();
    Tag& tag = TagAt(t);
    SortedKeys sorted(env_, SpecOf(tag), std::move(keys));
    OpScope op(this);
    Tag& target = tags_[static_cast<size_t>(t)];
    FreeTree(target);
    target.pages_used = 0;
    BuildTree(target, sorted);
    op.Commit();
  }

  // Throws every tag's tree away and builds them all again without reading the old trees:
  // they may be damaged or half written, which is why a table rebuilds. The file is kept
  // able to open with the same tags at every write: each tag header stays at its page, the
  // new nodes go out first (into the pages after the header area, around the tag headers),
  // then the header (free list emptied, pages enough for old and new nodes), then the tag
  // headers with their new roots and leaves, and last the header with the final page count
  // before the file is cut to it. A crash midway leaves trees that may be wrong, which the
  // caller's dirty stamp covers by rebuilding again.
  void RebuildAllTags(std::vector<KeyList> keys) {
    CheckWritable();
    if (keys.size() != tags_.size()) {
      throw Fault("a rebuild needs a key list for each of the " + std::to_string(tags_.size()) +
                      " tags, not " + std::to_string(keys.size()),
                  ErrorKind::kBadArgument);
    }
    std::vector<std::unique_ptr<SortedKeys>> sorted;
    for (size_t i = 0; i < tags_.size(); ++i) {
      sorted.push_back(std::make_unique<SortedKeys>(env_, SpecOf(tags_[i]), std::move(keys[i])));
    }
    // Whatever is pending reaches the file the usual way first, so that the header and tag
    // headers on disk are the ones in memory.
    Flush();
    try {
      RewriteTrees(sorted);
    } catch (...) {
      // The file is half rewritten: only a Reload knows what it holds now.
      broken_ = "rebuilding its tags failed midway";
      cache_.Clear();
      freed_.Clear();
      throw;
    }
  }

  void RewriteTrees(std::vector<std::unique_ptr<SortedKeys>>& sorted) {
    cache_.Clear();  // its blocks are about to be overwritten
    std::vector<uint32_t> header_pages;
    for (const Tag& tag : tags_) header_pages.push_back(tag.header_page);
    std::sort(header_pages.begin(), header_pages.end());
    uint32_t next_page = MdxHeader::kPages;
    auto take_page = [&] {
      while (std::binary_search(header_pages.begin(), header_pages.end(), next_page)) {
        next_page += kPagesPerBlock;
      }
      if (next_page > UINT32_MAX - kPagesPerBlock)
        throw Fault("the index has reached its largest size", ErrorKind::kIo);
      const uint32_t page = next_page;
      next_page += kPagesPerBlock;
      return page;
    };

    RunWriter writer(file_.get());
    std::vector<BuiltTree> built(tags_.size());
    std::vector<uint32_t> nodes(tags_.size(), 0);
    std::vector<uint32_t> max_recnos(tags_.size(), 0);
    std::vector<bool> has_keys(tags_.size(), false);
    for (size_t i = 0; i < tags_.size(); ++i) {
      built[i] =
          WriteTree(tags_[i].layout, SpecOf(tags_[i]), *sorted[i], [&](const uint8_t* block) {
            const uint32_t page = take_page();
            writer.Put(page, block);
            ++nodes[i];
            return page;
          });
      max_recnos[i] = sorted[i]->max_recno();
      has_keys[i] = sorted[i]->size() > 0;
      sorted[i].reset();  // its memory is not needed again
    }
    // Pages between the last node and the last tag header start the free list.
    uint32_t end = next_page;
    if (!header_pages.empty()) end = std::max(end, header_pages.back() + kPagesPerBlock);
    uint32_t free_list = 0;
    {
      std::vector<uint32_t> gaps;
      for (uint32_t p = next_page; p < end; p += kPagesPerBlock) {
        if (!std::binary_search(header_pages.begin(), header_pages.end(), p)) gaps.push_back(p);
      }
      Image block{};
      for (size_t g = 0; g < gaps.size(); ++g) {
        Put32(block.data() + kNextFree, g + 1 < gaps.size() ? gaps[g + 1] : 0);
        writer.Put(gaps[g], block.data());
      }
      if (!gaps.empty()) free_list = gaps.front();
    }
    writer.Drain();

    const uint32_t old_pages = pages();
    header_.set_pages(std::max(end, old_pages));
    header_.set_free_head(free_list);
    WriteHeader();

    for (size_t i = 0; i < tags_.size(); ++i) {
      Tag& tag = tags_[i];
      Image th;
      if (file_->ReadAt(uint64_t{tag.header_page} * kPageSize, th.data(), kBlockSize) !=
          kBlockSize) {
        throw TagFault(tag, "cannot read its header block");
      }
      SetTagTree(th.data(), built[i].root, nodes[i] * kPagesPerBlock);
      SetTagHasKeys(th.data(), has_keys[i]);
      SetTagLeaves(th.data(), built[i].first_leaf, built[i].last_leaf);
      file_->WriteAt(uint64_t{tag.header_page} * kPageSize, th.data(), kBlockSize);
      tag.root = built[i].root;
      tag.pages_used = nodes[i] * kPagesPerBlock;
      tag.changed = false;
      tag.max_recno = max_recnos[i];
      tag.max_recno_known = true;
    }

    if (end < old_pages) {
      header_.set_pages(end);
      WriteHeader();
    }
    if (file_->Size() > uint64_t{end} * kPageSize) file_->Truncate(uint64_t{end} * kPageSize);
  }

  void LinkNameTree() {
    std::vector<std::string_view> names;
    for (const Tag& tag : tags_) names.push_back(tag.info.name);
    header_.LinkNameTree(names);
  }

  int FindTag(std::string_view name) const {
    const std::string wanted = Upper(name);
    for (size_t i = 0; i < tags_.size(); ++i) {
      if (Upper(tags_[i].info.name) == wanted) return static_cast<int>(i);
    }
    return -1;
  }

  // ---- Reading in order ---------------------------------------------------------------------

  bool First(int t, IndexEntry* out) {
    Tag& tag = TagAt(t);
    Path path;
    DescendEdge(tag, &path, tag.root, true);
    if (!SettleForward(tag, &path)) return false;
    ReadEntry(tag, path, out);
    return true;
  }

  bool Last(int t, IndexEntry* out) {
    Tag& tag = TagAt(t);
    Path path;
    DescendEdge(tag, &path, tag.root, false);
    if (!SettleBackward(tag, &path)) return false;
    ReadEntry(tag, path, out);
    return true;
  }

  bool Next(int t, const IndexEntry& after, IndexEntry* out) {
    Tag& tag = TagAt(t);
    CheckKey(tag, after.key);
    Path path;
    Descend(tag, {after.key, after.recno, true}, &path);
    if (!SettleForward(tag, &path)) return false;
    ReadEntry(tag, path, out);
    return true;
  }

  bool Prior(int t, const IndexEntry& before, IndexEntry* out) {
    Tag& tag = TagAt(t);
    CheckKey(tag, before.key);
    Path path;
    Descend(tag, {before.key, before.recno, false}, &path);
    if (!SettleBackward(tag, &path)) return false;
    ReadEntry(tag, path, out);
    return true;
  }

  bool Seek(int t, std::string_view key, IndexEntry* out) {
    Tag& tag = TagAt(t);
    std::string padded(key);
    if (tag.info.key_type == KeyType::kChar) {
      // A prefix sorts before every key it begins, in either direction of the tag.
      padded.resize(tag.layout.key_length, tag.info.descending ? '\xFF' : '\0');
    } else {
      CheckKey(tag, key);
    }
    Path path;
    Descend(tag, {padded, 0, false}, &path);
    if (!SettleForward(tag, &path)) return false;
    ReadEntry(tag, path, out);
    return true;
  }

  void ForEach(int t, const std::function<bool(uint32_t)>& visit) {
    Tag& tag = TagAt(t);
    const Layout& l = tag.layout;
    std::vector<bool> seen(pages() / kPagesPerBlock + 1);
    // Each level's child pointers are copied out, so `visit` may use this file freely.
    struct Frame {
      std::vector<uint32_t> children;
      size_t next = 0;
    };
    std::vector<Frame> stack;
    std::array<uint8_t, kBlockSize> block{};
    std::vector<uint32_t> recnos;
    uint32_t page = tag.root;
    for (;;) {
      CheckTreePage(tag, page);
      if (stack.size() >= static_cast<size_t>(kMaxDepth)) {
        throw TagFault(tag, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
      }
      if (seen[page / kPagesPerBlock]) throw PageFault(tag, page, "is reached twice");
      seen[page / kPagesPerBlock] = true;
      cache_.Peek(page, block.data());
      const uint8_t* d = block.data();
      CheckCount(tag, page, d);
      const uint32_t n = Count(d);
      if (IsLeaf(l, d)) {
        recnos.resize(n);
        for (uint32_t i = 0; i < n; ++i) recnos[i] = PtrAt(l, d, i);
        for (uint32_t r : recnos) {
          if (!visit(r)) return;
        }
        for (;;) {
          if (stack.empty()) return;
          Frame& top = stack.back();
          if (top.next < top.children.size()) {
            page = top.children[top.next++];
            break;
          }
          stack.pop_back();
        }
        continue;
      }
      Frame frame;
      frame.children.resize(n + 1);
      for (uint32_t i = 0; i <= n; ++i) frame.children[i] = PtrAt(l, d, i);
      page = frame.children[0];
      frame.next = 1;
      stack.push_back(std::move(frame));
    }
  }

  void InsertSorted(int t, KeyList keys) {
    CheckWritable();
    SortedKeys sorted(env_, SpecOf(TagAt(t)), std::move(keys));
    std::string_view key;
    uint32_t recno = 0;
    if (!sorted.Next(&key, &recno)) return;
    IndexEntry entry{std::string(key), recno}, next;
    for (bool more = true; more;) {
      more = sorted.Next(&key, &recno);
      if (more) next = {std::string(key), recno};
      Insert(t, entry.key, entry.recno, more ? &next : nullptr);
      std::swap(entry, next);
    }
  }

  // ---- Checking a whole tree ------------------------------------------------------------------

  void VerifyEach(int t, uint32_t max_recno, const MdxFile::EntryVisitor& visit) {
    Tag& tag = TagAt(t);
    TreeCheck(path_, &cache_, pages(), max_recno).Walk(tag, &visit);
  }

  std::vector<size_t> CheckAll(uint32_t max_recno) {
    CheckUsable();
    TreeCheck check(path_, &cache_, pages(), max_recno);
    for (const Tag& tag : tags_) check.Claim(tag.header_page, "tag " + tag.info.name);
    std::vector<size_t> entries;
    for (Tag& tag : tags_) entries.push_back(check.Walk(tag, nullptr));
    check.WalkFreeList(free_head(), freed_);
    return entries;
  }

  // ---- Stamp, flushing, reloading ------------------------------------------------------------

  MdxStamp ReadStamp() {
    CheckUsable();
    uint8_t s[MdxHeader::kStampLength];
    if (file_->ReadAt(MdxHeader::kStampOffset, s, sizeof s) != sizeof s) {
      throw Fault("cannot read the header");
    }
    return MdxHeader::DecodeStamp(s);
  }

  void WriteStamp(const MdxStamp& stamp) {
    CheckWritable();
    uint8_t s[MdxHeader::kStampLength];
    MdxHeader::EncodeStamp(stamp, s);
    file_->WriteAt(MdxHeader::kStampOffset, s, sizeof s);
    header_.PutStamp(s);
  }

  // Brings a changed tag's header block up to date: root, size, the serial number other
  // programs watch for changes, and the outermost leaves.
  void SyncTagHeader(Tag& tag) {
    BlockCache::Ref ref = cache_.Get(tag.header_page);
    SetTagTree(Mutable(ref), tag.root, tag.pages_used);
    try {
      Path path;
      DescendEdge(tag, &path, tag.root, true);
      const uint32_t first = path.back().page;
      BlockCache::Ref leaf = LoadNode(tag, first);
      SetTagHasKeys(Mutable(ref), Count(leaf.data()) > 0);
      path.clear();
      DescendEdge(tag, &path, tag.root, false);
      SetTagLeaves(Mutable(ref), first, path.back().page);
    } catch (const DatabaseError&) {
      // A damaged foreign tree keeps its old leaf fields; Verify reports the damage.
    }
  }

  // Writes what changed in an order that a crash at any write leaves a file that opens with
  // the tags of either the header before or the header after:
  //   1. changed blocks that no header on disk relies on staying as they are: nodes, the
  //      header block of a tag being added, and freed blocks beyond the end the header on
  //      disk counts (so that the file has every page the new header will count);
  //   2. the header, in one write of its first four pages (a 2048-byte write within the
  //      first 4096-byte page of the file, which a killed process leaves whole or not at
  //      all);
  //   3. the header blocks of tags the old header listed too: their roots may lie in pages
  //      only the new header counts;
  //   4. the blocks freed since the last Flush, which the old header may still have used
  //      (the header block and tree of a deleted tag).
  // Nodes the old header's trees used may change in step 1 (a tree stays consistent only
  // between flushes); the table's dirty stamp covers that by a rebuild.
  void Flush() {
    CheckUsable();
    if (!writable_) return;
    bool tags_changed = false;
    for (const Tag& tag : tags_) tags_changed = tags_changed || tag.changed;
    if (!tags_changed && !cache_.HasDirty() && !header_.dirty() && freed_.empty()) return;
    if (tags_changed) {
      OpScope op(this);
      for (Tag& tag : tags_) {
        if (tag.changed) SyncTagHeader(tag);
      }
      for (Tag& tag : tags_) tag.changed = false;
      op.Commit();
    }
    header_.Touch();
    freed_.Write(file_.get(), disk_pages_);
    cache_.Flush(/*held=*/false);
    if (header_.dirty()) WriteHeader();
    cache_.Flush(/*held=*/true);
    freed_.Write(file_.get(), 0);
    cache_.Trim();
  }

  // The first four pages in one write, stamp included. The stamp in header_ is current:
  // every stamp write lands there too, and when another open has written one since, the
  // table sees the generation move and has this open Reload before it changes anything.
  void WriteHeader() {
    file_->WriteAt(0, header_.data(), MdxHeader::kSize);
    OnHeaderWritten();
  }

  void Reload() {
    cache_.Clear();
    freed_.Clear();
    broken_.clear();
    try {
      Load();
    } catch (const DatabaseError& e) {
      broken_ = e.what();
      throw;
    }
  }

  Env* env_;
  std::string path_;
  std::unique_ptr<File> file_;
  bool writable_;

  // The first four pages as last read or changed. Fields are read from and written to this
  // copy until it goes out whole; our stamp is written apart as well.
  MdxHeader header_;
  // The page count of the header on disk.
  uint32_t disk_pages_ = 0;
  // The tags in tag-table order, with what the tree code needs of their header blocks.
  std::vector<Tag> tags_;
  BlockCache cache_;
  // Blocks freed since the last Flush, not yet written.
  FreedBlocks freed_;
  // Set when a Reload or a rebuild failed: every use but Reload reports it.
  std::string broken_;

  // Undo record of the operation in progress: images of the blocks it changed; beside them
  // its changes to freed_ (recorded there), and what it may change of the header and the
  // tags.
  UndoJournal journal_{&cache_};
  uint32_t saved_free_head_ = 0;
  bool saved_header_dirty_ = false;
  std::vector<TagState> saved_states_;
  bool structure_saved_ = false;
  MdxHeader saved_header_;
  std::vector<Tag> saved_tags_;
};

// ---- The public face ----------------------------------------------------------------------

std::unique_ptr<MdxFile> MdxFile::Open(Env* env, const std::string& path, bool writable) {
  auto file = env->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kReadOnly);
  auto impl = std::make_unique<Impl>(env, path, std::move(file), writable);
  impl->Load();
  return std::unique_ptr<MdxFile>(new MdxFile(std::move(impl)));
}

std::unique_ptr<MdxFile> MdxFile::Create(Env* env, const std::string& path,
                                         const std::string& table_name) {
  auto file = env->Open(path, OpenMode::kCreate);
  auto impl = std::make_unique<Impl>(env, path, std::move(file), true);
  impl->Create(table_name);
  return std::unique_ptr<MdxFile>(new MdxFile(std::move(impl)));
}

std::unique_ptr<MdxFile> MdxFile::CreateTemporary(Env* env, const std::string& table_name) {
  auto file = env->OpenTemporary();
  const std::string path = file->path();
  auto impl = std::make_unique<Impl>(env, path, std::move(file), true);
  impl->Create(table_name);
  return std::unique_ptr<MdxFile>(new MdxFile(std::move(impl)));
}

MdxFile::MdxFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::string StampFault(const MdxStamp& stamp, uint32_t records, int64_t table_time) {
  if (!stamp.present) return "written by another program, which may have changed the table since";
  if (stamp.dirty) return "marked as half updated (a change to it was interrupted)";
  if (stamp.records != records) {
    return "covers " + std::to_string(stamp.records) + " records, the table has " +
           std::to_string(records);
  }
  if (stamp.table_time != table_time) {
    return "older than the table (another program changed the table after it)";
  }
  return {};
}

MdxFile::~MdxFile() {
  // Changes not yet flushed still reach the file; a failure here has nowhere to go.
  try {
    if (impl_->writable_ && impl_->broken_.empty()) impl_->Flush();
  } catch (const DatabaseError&) {
  }
}

const std::string& MdxFile::path() const { return impl_->path_; }
int MdxFile::tag_count() const { return static_cast<int>(impl_->tags_.size()); }
const TagInfo& MdxFile::tag(int i) const { return impl_->TagAt(i).info; }
int MdxFile::FindTag(std::string_view name) const { return impl_->FindTag(name); }
int MdxFile::AddTag(const TagInfo& info, KeyList keys) {
  return impl_->AddTag(info, std::move(keys));
}
void MdxFile::DeleteTag(int tag) { impl_->DeleteTag(tag); }
void MdxFile::RebuildTag(int tag, KeyList keys) { impl_->RebuildTag(tag, std::move(keys)); }
void MdxFile::RebuildAllTags(std::vector<KeyList> keys) { impl_->RebuildAllTags(std::move(keys)); }
void MdxFile::SetCacheBlocks(size_t clean, size_t dirty) { impl_->cache_.SetLimits(clean, dirty); }
void MdxFile::Insert(int tag, std::string_view key, uint32_t recno) {
  impl_->Insert(tag, key, recno);
}
void MdxFile::InsertSorted(int tag, KeyList keys) { impl_->InsertSorted(tag, std::move(keys)); }
void MdxFile::Remove(int tag, std::string_view key, uint32_t recno) {
  impl_->Remove(tag, key, recno);
}
bool MdxFile::First(int tag, IndexEntry* out) { return impl_->First(tag, out); }
bool MdxFile::Last(int tag, IndexEntry* out) { return impl_->Last(tag, out); }
bool MdxFile::Next(int tag, const IndexEntry& after, IndexEntry* out) {
  return impl_->Next(tag, after, out);
}
bool MdxFile::Prior(int tag, const IndexEntry& before, IndexEntry* out) {
  return impl_->Prior(tag, before, out);
}
bool MdxFile::Seek(int tag, std::string_view key, IndexEntry* out) {
  return impl_->Seek(tag, key, out);
}
void MdxFile::ForEach(int tag, const std::function<bool(uint32_t recno)>& visit) {
  impl_->ForEach(tag, visit);
}
std::vector<size_t> MdxFile::CheckAll(uint32_t max_recno) { return impl_->CheckAll(max_recno); }

void MdxFile::VerifyEach(int tag, uint32_t max_recno, const EntryVisitor& visit) {
  impl_->VerifyEach(tag, max_recno, visit);
}

std::vector<IndexEntry> MdxFile::Verify(int tag, uint32_t max_recno) {
  std::vector<IndexEntry> entries;
  impl_->VerifyEach(tag, max_recno, [&](std::string_view key, uint32_t recno) {
    entries.push_back({std::string(key), recno});
  });
  return entries;
}
MdxStamp MdxFile::ReadStamp() { return impl_->ReadStamp(); }
void MdxFile::WriteStamp(const MdxStamp& stamp) { impl_->WriteStamp(stamp); }
void MdxFile::Flush() { impl_->Flush(); }
void MdxFile::Reload() { impl_->Reload(); }

}  // namespace dbase
