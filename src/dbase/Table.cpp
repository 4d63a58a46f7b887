#include "dbase/Table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "dbase/Bytes.h"
#include "dbase/Companion.h"
#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

int FindFieldIn(const std::vector<FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (EqualNoCase(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr size_t kScanChunkBytes = 256 * 1024;

}  // namespace

// ---- RecordView

int RecordView::FindField(std::string_view name) const { return FindFieldIn(*fields_, name); }

int RecordView::Require(std::string_view name) const {
  const int i = FindField(name);
  if (i < 0) throw DatabaseError("no field named " + std::string(name), ErrorKind::kNotFound);
  return i;
}

std::string RecordView::Text(int field) const {
  const FieldDef& f = (*fields_)[static_cast<size_t>(field)];
  if (f.type != 'C' && f.type != 'M') return std::string(TrimmedView(field));
  std::string_view raw = RawField(f, record_);
  return std::string(raw.substr(0, raw.find_last_not_of(' ') + 1));
}

std::string_view RecordView::TrimmedView(int field) const {
  return TrimBlanks(RawField((*fields_)[static_cast<size_t>(field)], record_));
}

double RecordView::Number(int field) const {
  const Value v = DecodeField((*fields_)[static_cast<size_t>(field)], record_);
  if (v.kind == Value::Kind::kNumber) return v.number;
  double n = 0;
  return v.kind == Value::Kind::kText && ParseNumber(v.text, &n) ? n : 0;
}

int32_t RecordView::Date(int field) const {
  const Value v = DecodeField((*fields_)[static_cast<size_t>(field)], record_);
  return v.kind == Value::Kind::kDate ? v.date : 0;
}

// ---- Table internals

class Table::Impl {
 public:
  Env* env = nullptr;
  std::string base_path;  // the .DBF path without its extension

  // Constant after open (the .DBF itself may be replaced by Pack).
  std::unique_ptr<DbfFile> dbf;
  bool exclusive = false;
  int record_length = 0;

  // The production index; null when the table has none. `tags_usable` is false when it
  // does not match the table and could not be rebuilt (a read-only open).
  std::unique_ptr<MdxFile> mdx;
  std::vector<std::optional<Expression>> exprs;  // per tag; empty when it does not compile
  bool tags_usable = true;
  // While the index cannot be trusted in a read-only open: the current tag built afresh from
  // the table in a scratch file (its only tag), walked instead of the stale one on disk.
  std::unique_ptr<MdxFile> scratch;
  // Why the index is out of date, while tags_usable is false.
  std::string stale_reason;
  int current_tag = -1;  // -1: natural order
  std::string current_tag_name;  // kept so the tag is found again when the tag list changes
  uint32_t generation_seen = 0;
  // The .DBF's modification time when this open last knew the index to match it.
  int64_t table_time_seen = 0;
  // Set when a change failed part way: the index is checked before it is used again.
  bool needs_check = false;

  // Deleted records among the table's, known from the index stamp or a scan.
  uint32_t deleted = 0;
  bool deleted_known = false;

  // Read cache: a run of consecutive records.
  std::string chunk;
  uint32_t chunk_first = 0;
  uint32_t chunk_count = 0;
  uint32_t last_read = 0;
  // Reads in a row that each came right after (or before) the one before.
  uint32_t streak = 0;

  // The current record as last read, and its key in the current tag.
  std::string current;
  std::string current_key;

  // Valid only while editing or inserting.
  std::string edit;
  std::string before_edit;
  bool record_locked = false;

  // Valid only inside BeginBulk/EndBulk.
  bool bulk = false;
  uint32_t bulk_depth = 0;
  // The keys of the records appended in the bulk run so far, one list per tag, not yet in the
  // trees: they go in together, sorted, or by rebuilding the tags when they are many. Taken
  // one at a time, keys in no order leave the leaves part empty and touch blocks everywhere.
  std::vector<KeyList> pending;

  std::vector<std::pair<int, Observer>> observers;
  int next_observer = 1;

  const std::string& path() const { return dbf->path(); }
  uint32_t count() const { return dbf->record_count(); }

  void DropCache() { chunk_count = 0; }

  // Takes the open lock: shared beside other opens, or exclusive with the whole table.
  void TakeTable() {
    File& file = dbf->file();
    if (exclusive) {
      if (!file.Lock(kOpenLockByte, 1, LockKind::kExclusive, false) ||
          !file.Lock(kTableLockStart, kAppendLockByte - kTableLockStart + 1, LockKind::kExclusive,
                     false)) {
        throw FileError(path(), "the table is in use by another program", ErrorKind::kLocked);
      }
    } else if (!file.Lock(kOpenLockByte, 1, LockKind::kShared, false)) {
      throw FileError(path(), "the table is in exclusive use by another program",
                      ErrorKind::kLocked);
    }
  }

  // One-byte locks: the append lock and record locks. An exclusive open holds the whole
  // table already, and must not punch holes in that lock by releasing bytes of it.
  bool LockByte(uint64_t offset, bool wait) {
    return exclusive || dbf->file().Lock(offset, 1, LockKind::kExclusive, wait);
  }
  void UnlockByte(uint64_t offset) {
    if (!exclusive) dbf->file().Unlock(offset, 1);
  }

  // Pointer to record `recno` (1-based, in range); valid until the next read.
  const char* Read(uint32_t recno) {
    const bool forward = last_read != 0 && recno == last_read + 1;
    const bool backward = last_read != 0 && recno + 1 == last_read;
    streak = forward || backward ? std::min<uint32_t>(streak + 1, 31) : 0;
    if (recno >= chunk_first && recno < chunk_first + chunk_count) {
      last_read = recno;
      return chunk.data() + static_cast<size_t>(recno - chunk_first) * record_length;
    }
    // Reading forward or backward one by one: fetch a run, the longer the longer the streak,
    // so that a walk in tag order, which meets neighbouring records now and then, does not
    // pay for a whole run each time; elsewhere just the record.
    uint32_t first = recno, n = 1;
    const uint32_t most =
        static_cast<uint32_t>(std::max<size_t>(1, kScanChunkBytes / record_length));
    const uint32_t run = std::min(most, uint32_t{1} << std::min<uint32_t>(streak, 20));
    if (forward) {
      n = std::min(run, count() - recno + 1);
    } else if (backward) {
      first = recno >= run ? recno - run + 1 : 1;
      n = recno - first + 1;
    }
    chunk.resize(static_cast<size_t>(n) * record_length);
    dbf->ReadRecords(first, n, chunk.data());
    chunk_first = first;
    chunk_count = n;
    last_read = recno;
    return chunk.data() + static_cast<size_t>(recno - first) * record_length;
  }

  // Writes a record and keeps the cache in step.
  void Write(uint32_t recno, const char* record) {
    dbf->WriteRecord(recno, record);
    if (recno >= chunk_first && recno < chunk_first + chunk_count) {
      std::memcpy(chunk.data() + static_cast<size_t>(recno - chunk_first) * record_length, record,
                  static_cast<size_t>(record_length));
    }
  }

  // Visits every record in record order, in large reads.
  void Scan(const std::function<void(uint32_t recno, const char* record)>& visit) {
    const uint32_t run = static_cast<uint32_t>(std::max<size_t>(1, kScanChunkBytes / record_length));
    std::string buffer;
    const uint32_t total = count();
    for (uint32_t first = 1; first <= total; first += run) {
      const uint32_t n = std::min(run, total - first + 1);
      buffer.resize(static_cast<size_t>(n) * record_length);
      dbf->ReadRecords(first, n, buffer.data());
      for (uint32_t i = 0; i < n; ++i) visit(first + i, buffer.data() + static_cast<size_t>(i) * record_length);
    }
  }

  std::string KeyOf(int tag, const char* record) const {
    const TagInfo& info = mdx->tag(tag);
    return MakeKey(RequireExpression(tag).Evaluate(record), info.key_type, info.key_length);
  }

  const Expression& RequireExpression(int tag) const {
    const auto& e = exprs[static_cast<size_t>(tag)];
    if (!e) {
      throw FileError(mdx->path(),
                      "the expression of tag " + mdx->tag(tag).name +
                          " cannot be evaluated here: " + mdx->tag(tag).expression,
                      ErrorKind::kBadArgument);
    }
    return *e;
  }

  // Finds the current tag again by name after the tag list changed (here or in another open);
  // natural order when it is gone.
  void FindCurrentTag() {
    current_tag = mdx && !current_tag_name.empty() ? mdx->FindTag(current_tag_name) : -1;
    if (current_tag < 0) current_tag_name.clear();
  }

  void AddPending(const char* record, uint32_t recno) {
    if (pending.empty()) {
      const size_t memory = std::max<size_t>(
          size_t{1} << 20, KeyList::kDefaultMemory / static_cast<size_t>(mdx->tag_count()));
      for (int t = 0; t < mdx->tag_count(); ++t) {
        pending.emplace_back(mdx->tag(t).key_length, memory, env);
      }
    }
    for (int t = 0; t < mdx->tag_count(); ++t) {
      pending[static_cast<size_t>(t)].Add(KeyOf(t, record), recno);
    }
  }

  // Puts the keys appended in a bulk run into the tags; before the run ends, whatever walks a
  // tree or changes the tags calls it first. Keys spread over a tree split nearly every leaf
  // they meet, so past an eighth of the table the tags are rebuilt instead (which costs
  // about what inserting a third of the keys does, and leaves full leaves).
  void ApplyPending() {
    if (pending.empty() || !mdx) return;
    std::vector<KeyList> lists = std::move(pending);
    pending.clear();
    try {
      if (lists.front().size() * 8 >= count()) {
        lists.clear();
        RebuildAll();
        if (bulk) WriteStamp(true);
      } else {
        for (int t = 0; t < mdx->tag_count(); ++t) {
          mdx->InsertSorted(t, std::move(lists[static_cast<size_t>(t)]));
        }
      }
    } catch (...) {
      needs_check = true;
      throw;
    }
  }

  // The index walked for the current order: the scratch copy of the tag when there is one.
  MdxFile& order() { return scratch ? *scratch : *mdx; }
  int order_tag() const { return scratch ? 0 : current_tag; }

  // For a read-only open whose index is out of date: builds the current tag's order from the
  // table into a scratch file (the files of the table stay as they are). Throws, naming the
  // tag and why, when it cannot.
  void BuildScratchOrder(const std::string& why) {
    scratch.reset();
    if (current_tag < 0 || tags_usable) return;
    const TagInfo& tag = mdx->tag(current_tag);
    try {
      TagInfo info = tag;
      // As a rebuild would: every record keyed, no FOR condition, duplicates kept.
      info.filter.clear();
      info.unique = false;
      std::vector<KeyList> keys = CollectKeys({{&RequireExpression(current_tag), info}});
      auto built = MdxFile::CreateTemporary(env, "ORDER");
      built->AddTag(info, std::move(keys.front()));
      built->Flush();
      scratch = std::move(built);
    } catch (const DatabaseError& e) {
      throw FileError(mdx->path(),
                      "the index is " + why + ", and the order of tag " + tag.name +
                          " cannot be built here instead: " + e.what(),
                      e.kind());
    }
  }

  void CompileExpressions() {
    exprs.clear();
    FindCurrentTag();
    if (!mdx) return;
    for (int t = 0; t < mdx->tag_count(); ++t) {
      try {
        exprs.emplace_back(Expression::Compile(mdx->tag(t).expression, dbf->fields()));
      } catch (const DatabaseError&) {
        exprs.emplace_back(std::nullopt);
      }
    }
  }

  // The keys of every record for each of `tags`, deleted records too (as dBase keeps them),
  // in one pass over the table that also counts the deleted records.
  std::vector<KeyList> CollectKeys(const std::vector<std::pair<const Expression*, TagInfo>>& tags) {
    // The lists share one budget; beyond it they spill to scratch files.
    const size_t memory = std::max<size_t>(
        size_t{1} << 20, KeyList::kDefaultMemory / std::max<size_t>(1, tags.size()));
    std::vector<KeyList> keys;
    for (const auto& [expr, info] : tags) keys.emplace_back(info.key_length, memory, env);
    uint32_t deleted_seen = 0;
    Scan([&](uint32_t recno, const char* record) {
      for (size_t t = 0; t < tags.size(); ++t) {
        const TagInfo& info = tags[t].second;
        keys[t].Add(MakeKey(tags[t].first->Evaluate(record), info.key_type, info.key_length), recno);
      }
      deleted_seen += record[0] == '*';
    });
    deleted = deleted_seen;
    deleted_known = true;
    return keys;
  }

  void CountDeleted() {
    deleted = 0;
    Scan([&](uint32_t, const char* record) { deleted += record[0] == '*'; });
    deleted_known = true;
  }

  void WriteStamp(bool dirty) {
    if (!mdx) return;
    MdxStamp stamp;
    stamp.present = true;
    stamp.dirty = dirty;
    stamp.records = count();
    stamp.deleted = deleted;
    stamp.generation = ++generation_seen;
    if (!dirty) stamp.table_time = table_time_seen = dbf->file().ModifiedTime();
    mdx->WriteStamp(stamp);
  }

  // After a change failed part way: forget what is cached of the files and have the index
  // checked (and rebuilt) before it is used again. Its stamp still says dirty on disk.
  void RecoverFromFailure() {
    pending.clear();  // needs_check has the tags rebuilt with them
    DropCache();
    last_read = 0;
    needs_check = true;
    try {
      dbf->RefreshCount();
      if (mdx) {
        mdx->Reload();
        CompileExpressions();
      }
    } catch (const DatabaseError&) {
      // The next change tries again, under Sync.
    }
  }

  // Rebuilds every tag from the table and stamps the index clean. Caller holds the append lock.
  // The old trees are not read: they may be what is damaged.
  void RebuildAll() {
    pending.clear();  // the table holds their records: the rebuild keys them
    std::vector<std::pair<const Expression*, TagInfo>> tags;
    for (int t = 0; t < mdx->tag_count(); ++t) tags.emplace_back(&RequireExpression(t), mdx->tag(t));
    WriteStamp(true);
    if (tags.empty()) CountDeleted();
    mdx->RebuildAllTags(CollectKeys(tags));
    WriteStamp(false);
    tags_usable = true;
    scratch.reset();
    needs_check = false;
  }

  // Decides whether the index can be trusted; rebuilds it when it cannot and the open may
  // write. Caller holds the append lock when writable.
  // With `verify`, a writable open also walks every tag (cheap next to a rebuild), so a
  // damaged tree is rebuilt rather than followed.
  void CheckIndex(bool writable, bool verify) {
    if (!mdx) return;
    MdxStamp stamp = mdx->ReadStamp();
    generation_seen = stamp.generation;
    const int64_t table_time = dbf->file().ModifiedTime();
    const std::string fault = StampFault(stamp, count(), table_time);
    bool matches = fault.empty();
    if (matches && writable && verify) {
      try {
        mdx->CheckAll(count());
      } catch (const DatabaseError&) {
        matches = false;
      }
    }
    if (matches) {
      deleted = stamp.deleted;
      deleted_known = true;
      tags_usable = true;
      scratch.reset();
      table_time_seen = table_time;
      needs_check = false;
      return;
    }
    if (writable) {
      RebuildAll();
      return;
    }
    // A read-only open cannot rebuild, and must not walk trees that may hold old keys in an
    // old order (an edit in place keeps every entry count right): the current order comes
    // from the table itself.
    deleted_known = false;
    table_time_seen = table_time;
    tags_usable = false;
    stale_reason = fault;
    BuildScratchOrder(fault);
  }

  // Catches up with changes other opens made. Caller holds the append lock when writing.
  void Sync(bool writable) {
    const bool count_changed = dbf->RefreshCount();
    const int64_t table_time = dbf->file().ModifiedTime();
    const bool changed = count_changed || table_time != table_time_seen;
    if (changed) DropCache();
    if (mdx) {
      const MdxStamp stamp = mdx->ReadStamp();
      if (changed || needs_check || stamp.generation != generation_seen) {
        mdx->Reload();
        CompileExpressions();
        DropCache();
        CheckIndex(writable, /*verify=*/needs_check);
      }
    } else if (changed) {
      deleted_known = false;
      table_time_seen = table_time;
    }
  }

  // Other dBase readers trust the header's record count, not the file size: after an append
  // that was cut short it must be put right before anything else. The index, in step with
  // the records by now, is stamped with the table's new time. Caller holds the append lock.
  void ReconcileHeader() {
    if (dbf->Reconcile()) {
      DropCache();
      if (mdx && tags_usable) WriteStamp(false);
    }
  }

  void OpenIndex(bool writable) {
    mdx.reset();
    exprs.clear();
    if (!dbf->mdx_flag()) return;
    const std::string mdx_path = FindCompanionFile(env, base_path + ".MDX");
    if (!env->Exists(mdx_path)) return;  // the index was lost: the table opens without it
    try {
      mdx = MdxFile::Open(env, mdx_path, writable);
    } catch (const DatabaseError&) {
      // An index whose header cannot be read is of no use, and its tags cannot be known:
      // the table goes on without it. A writable open removes it so it is not read again.
      if (writable) {
        env->Remove(mdx_path);
        dbf->SetMdxFlag(false);
      }
      return;
    }
    CompileExpressions();
  }
};

// Holds the append lock for a scope.
class AppendLock {
 public:
  explicit AppendLock(Table::Impl& d) : d_(d) { d_.LockByte(kAppendLockByte, /*wait=*/true); }
  ~AppendLock() { d_.UnlockByte(kAppendLockByte); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  Table::Impl& d_;
};

// ---- Creating and opening

void Table::Create(const std::string& dbf_path, const std::vector<FieldDef>& fields, Env* env) {
  if (env->Exists(dbf_path)) {
    auto existing = env->Open(dbf_path, OpenMode::kReadWrite);
    if (!existing->Lock(kOpenLockByte, 1, LockKind::kExclusive, /*wait=*/false)) {
      throw FileError(dbf_path, "the table is in use and cannot be replaced", ErrorKind::kLocked);
    }
  }
  DbfFile::Create(env, dbf_path, fields);
  const std::string mdx_path = FindCompanionFile(env, TableBasePath(dbf_path) + ".MDX");
  env->Remove(mdx_path);
}

std::unique_ptr<Table> Table::Open(const std::string& dbf_path, OpenAccess access, Env* env) {
  std::unique_ptr<Table> table(new Table());
  table->impl_ = std::make_unique<Impl>();
  Impl& d = *table->impl_;
  d.env = env;
  d.base_path = TableBasePath(dbf_path);
  table->access_ = access;
  const bool writable = access != OpenAccess::kReadOnly;
  d.dbf = DbfFile::Open(env, dbf_path, writable);
  d.record_length = d.dbf->record_length();
  d.exclusive = access == OpenAccess::kExclusive;
  d.TakeTable();
  if (writable) {
    AppendLock append(d);
    d.dbf->RefreshCount();
    d.OpenIndex(true);
    d.CheckIndex(true, /*verify=*/true);
    d.ReconcileHeader();
  } else {
    d.OpenIndex(false);
    d.CheckIndex(false, /*verify=*/false);
  }
  d.table_time_seen = d.dbf->file().ModifiedTime();
  table->First();
  return table;
}

Table::~Table() {
  if (impl_ && state_ != State::kBrowse) {
    try {
      Cancel();
    } catch (...) {
    }
  }
  if (impl_ && impl_->bulk) {
    try {
      EndBulk();
    } catch (...) {
      // The stamp stays dirty: the next open rebuilds the index.
    }
  }
}

const std::string& Table::path() const { return impl_->path(); }
int Table::field_count() const { return static_cast<int>(impl_->dbf->fields().size()); }
const FieldDef& Table::field(int i) const { return impl_->dbf->fields().at(static_cast<size_t>(i)); }
const std::vector<FieldDef>& Table::fields() const { return impl_->dbf->fields(); }
int Table::FindField(std::string_view name) const { return FindFieldIn(fields(), name); }

int Table::FieldIndex(std::string_view name) const {
  const int i = FindField(name);
  if (i < 0) throw FileError(path(), "no field named " + std::string(name), ErrorKind::kNotFound);
  return i;
}

// ---- Index tags

int Table::tag_count() const { return impl_->mdx ? impl_->mdx->tag_count() : 0; }
const TagInfo& Table::tag(int i) const {
  if (!impl_->mdx) throw FileError(path(), "the table has no index", ErrorKind::kNotFound);
  return impl_->mdx->tag(i);
}

void Table::AddIndex(const std::string& name, const std::string& expression) {
  Impl& d = *impl_;
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  const std::string tag_name = Upper(name);
  if (tag_name.empty() || tag_name.size() > 10 || !std::isalpha(static_cast<unsigned char>(tag_name[0])) ||
      !std::all_of(tag_name.begin(), tag_name.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; })) {
    throw FileError(path(), "\"" + name + "\" is not a valid tag name", ErrorKind::kBadArgument);
  }
  std::optional<Expression> compiled;
  try {
    compiled.emplace(Expression::Compile(expression, fields()));
  } catch (const DatabaseError& e) {
    throw FileError(path(), e.what(), e.kind());
  }
  Expression& expr = *compiled;
  TagInfo info;
  info.name = tag_name;
  info.expression = Expression::Canonical(expression);
  switch (expr.result_kind()) {
    case Value::Kind::kText:
      info.key_type = KeyType::kChar;
      info.key_length = expr.result_width();
      if (info.key_length < 1 || info.key_length > kMaxKeyLength) {
        throw FileError(path(),
                        "the key of \"" + expression + "\" is " + std::to_string(info.key_length) +
                            " bytes long; at most " + std::to_string(kMaxKeyLength) +
                            " are allowed",
                        ErrorKind::kBadArgument);
      }
      break;
    case Value::Kind::kNumber:
      info.key_type = KeyType::kNumeric;
      info.key_length = kNumericKeyLength;
      break;
    case Value::Kind::kDate:
      info.key_type = KeyType::kDate;
      info.key_length = kDateKeyLength;
      break;
    case Value::Kind::kLogical:
      throw FileError(path(), "an index key cannot be a logical value: " + expression,
                      ErrorKind::kBadArgument);
  }

  AppendLock append(d);
  d.ApplyPending();
  d.Sync(true);
  if (d.mdx && d.mdx->FindTag(tag_name) >= 0) {
    throw FileError(path(), "the index already has a tag " + tag_name, ErrorKind::kBadArgument);
  }
  try {
    if (!d.mdx) {
      d.mdx = MdxFile::Create(d.env, FindCompanionFile(d.env, d.base_path + ".MDX"),
                              Upper(NameOf(d.base_path)));
      d.exprs.clear();
      d.tags_usable = true;
      d.dbf->SetMdxFlag(true);
    }
    if (!d.tags_usable) d.RebuildAll();
    d.WriteStamp(true);
    std::vector<KeyList> keys = d.CollectKeys({{&expr, info}});
    d.mdx->AddTag(info, std::move(keys.front()));
    d.exprs.emplace_back(std::move(expr));
    d.mdx->Flush();
    d.WriteStamp(false);
  } catch (...) {
    d.RecoverFromFailure();
    throw;
  }
}

void Table::DeleteIndex(const std::string& name) {
  Impl& d = *impl_;
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  AppendLock append(d);
  d.ApplyPending();
  d.Sync(true);
  const int t = d.mdx ? d.mdx->FindTag(name) : -1;
  if (t < 0) throw FileError(path(), "the index has no tag " + name, ErrorKind::kNotFound);
  try {
    d.WriteStamp(true);
    d.mdx->DeleteTag(t);
    d.exprs.erase(d.exprs.begin() + t);
    d.mdx->Flush();
    d.WriteStamp(false);
  } catch (...) {
    d.RecoverFromFailure();
    throw;
  }
  d.FindCurrentTag();
}

void Table::SetIndex(const std::string& name) {
  Impl& d = *impl_;
  if (state_ != State::kBrowse) Cancel();
  if (name.empty()) {
    d.current_tag = -1;
    d.current_tag_name.clear();
    d.scratch.reset();
  } else {
    const int t = d.mdx ? d.mdx->FindTag(name) : -1;
    if (t < 0) throw FileError(path(), "the index has no tag " + name, ErrorKind::kNotFound);
    d.RequireExpression(t);
    const int before = d.current_tag;
    const std::string before_name = d.current_tag_name;
    d.current_tag = t;
    d.current_tag_name = d.mdx->tag(t).name;
    if (!d.tags_usable && (before != t || !d.scratch)) {
      try {
        d.BuildScratchOrder(d.stale_reason);
      } catch (...) {
        // The order in force stays, its scratch copy with it when it had one.
        d.current_tag = before;
        d.current_tag_name = before_name;
        if (before >= 0) d.BuildScratchOrder(d.stale_reason);
        throw;
      }
    }
  }
  First();
}

std::string Table::index_name() const {
  return impl_->current_tag < 0 ? std::string() : impl_->mdx->tag(impl_->current_tag).name;
}

void Table::RegenerateIndexes() {
  Impl& d = *impl_;
  if (access_ != OpenAccess::kExclusive)
    throw FileError(path(), "rebuilding the indexes needs exclusive use", ErrorKind::kBadArgument);
  if (state_ != State::kBrowse) Cancel();
  if (!d.mdx) return;
  AppendLock append(d);
  try {
    d.Sync(true);
    d.ReconcileHeader();
    d.RebuildAll();
  } catch (...) {
    d.RecoverFromFailure();
    throw;
  }
  First();
}

void Table::Pack() {
  Impl& d = *impl_;
  if (access_ != OpenAccess::kExclusive)
    throw FileError(path(), "packing the table needs exclusive use", ErrorKind::kBadArgument);
  if (state_ != State::kBrowse) Cancel();
  const std::string dbf_path = path();
  const std::string temp = dbf_path + ".pack";
  {
    AppendLock append(d);
    d.Sync(true);
    // The new file: the old header verbatim, then the live records.
    std::string header(static_cast<size_t>(d.dbf->header_length()), '\0');
    if (d.dbf->file().ReadAt(0, header.data(), header.size()) != header.size()) {
      throw FileError(dbf_path, "the header is truncated", ErrorKind::kCorrupt);
    }
    uint32_t live = 0;
    {
      auto out = d.env->Open(temp, OpenMode::kCreate);
      try {
        out->WriteAt(0, header.data(), header.size());
        std::string run;
        uint64_t offset = header.size();
        const auto flush = [&] {
          out->WriteAt(offset, run.data(), run.size());
          offset += run.size();
          run.clear();
        };
        d.Scan([&](uint32_t, const char* record) {
          if (record[0] == '*') return;
          run.append(record, static_cast<size_t>(d.record_length));
          ++live;
          if (run.size() >= kScanChunkBytes) flush();
        });
        run.push_back(0x1A);
        flush();
        unsigned char count[4];
        for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>(live >> (8 * i));
        out->WriteAt(4, count, 4);
        out->Sync();
      } catch (...) {
        out.reset();
        d.env->Remove(temp);
        throw;
      }
    }
    // From here until the index is rebuilt, its stamp says it is out of date.
    d.WriteStamp(true);
    try {
      d.env->Rename(temp, dbf_path);
    } catch (...) {
      d.env->Remove(temp);
      d.RecoverFromFailure();
      throw;
    }
  }
  // Reopen the packed file and take the table again.
  d.dbf = DbfFile::Open(d.env, dbf_path, true);
  d.TakeTable();
  d.DropCache();
  d.last_read = 0;
  d.deleted = 0;
  d.deleted_known = true;
  if (d.mdx) {
    AppendLock append(d);
    try {
      d.RebuildAll();
    } catch (...) {
      d.RecoverFromFailure();
      throw;
    }
  }
  First();
}

// ---- Cursor

bool Table::Visible(uint32_t recno, const char* record) const {
  (void)recno;
  if (record[0] == '*') return false;
  return !filter_ || filter_(RecordView(fields(), record));
}

const char* Table::CurrentRecord() const {
  const Impl& d = *impl_;
  if (state_ != State::kBrowse) return d.edit.data();
  if (recno_ == 0) throw FileError(path(), "there is no current record", ErrorKind::kBadArgument);
  return d.current.data();
}

bool Table::Settle(uint32_t recno, bool forward, bool inclusive) {
  Impl& d = *impl_;
  if (d.current_tag >= 0) d.ApplyPending();
  const auto take = [&](uint32_t r, const char* record, std::string key) {
    recno_ = r;
    d.current.assign(record, static_cast<size_t>(d.record_length));
    d.current_key = std::move(key);
  };
  if (d.current_tag < 0) {
    int64_t r = recno;
    if (!inclusive) r += forward ? 1 : -1;
    for (; r >= 1 && r <= static_cast<int64_t>(d.count()); r += forward ? 1 : -1) {
      const char* record = d.Read(static_cast<uint32_t>(r));
      if (Visible(static_cast<uint32_t>(r), record)) {
        take(static_cast<uint32_t>(r), record, {});
        return true;
      }
    }
    return false;
  }
  const int t = d.current_tag;
  MdxFile& order = d.order();
  const int ot = d.order_tag();
  IndexEntry at;
  bool ok;
  if (recno == 0) {
    ok = forward ? order.First(ot, &at) : order.Last(ot, &at);
  } else {
    IndexEntry from;
    from.recno = recno;
    from.key = (recno == recno_ && !d.current_key.empty()) ? d.current_key : d.KeyOf(t, d.Read(recno));
    if (inclusive) {
      at = from;
      ok = true;
    } else {
      ok = forward ? order.Next(ot, from, &at) : order.Prior(ot, from, &at);
    }
  }
  while (ok) {
    if (at.recno >= 1 && at.recno <= d.count()) {
      const char* record = d.Read(at.recno);
      if (Visible(at.recno, record)) {
        take(at.recno, record, at.key);
        return true;
      }
    }
    IndexEntry next;
    ok = forward ? order.Next(ot, at, &next) : order.Prior(ot, at, &next);
    at = std::move(next);
  }
  return false;
}

void Table::First() {
  if (state_ != State::kBrowse) Cancel();
  const bool found = impl_->current_tag < 0 ? Settle(1, true, true) : Settle(0, true, false);
  if (!found) recno_ = 0;
  bof_ = true;
  eof_ = recno_ == 0;
  Notify();
}

void Table::Last() {
  if (state_ != State::kBrowse) Cancel();
  const bool found = impl_->current_tag < 0 ? Settle(impl_->count(), false, true) : Settle(0, false, false);
  if (!found) recno_ = 0;
  eof_ = true;
  bof_ = recno_ == 0;
  Notify();
}

void Table::Next() {
  if (state_ != State::kBrowse) Cancel();
  if (recno_ == 0 || !Settle(recno_, true, false)) {
    eof_ = true;
  } else {
    bof_ = eof_ = false;
  }
  Notify();
}

void Table::Prior() {
  if (state_ != State::kBrowse) Cancel();
  if (recno_ == 0 || !Settle(recno_, false, false)) {
    bof_ = true;
  } else {
    bof_ = eof_ = false;
  }
  Notify();
}

bool Table::GotoBookmark(Bookmark bookmark) {
  Impl& d = *impl_;
  if (state_ != State::kBrowse) Cancel();
  if (bookmark < 1 || bookmark > d.count()) return false;
  const char* record = d.Read(bookmark);
  if (!Visible(bookmark, record)) return false;
  recno_ = bookmark;
  d.current.assign(record, static_cast<size_t>(d.record_length));
  d.current_key = d.current_tag < 0 ? std::string() : d.KeyOf(d.current_tag, record);
  bof_ = eof_ = false;
  Notify();
  return true;
}

void Table::ForEachInView(const std::function<bool(uint32_t recno)>& visit) {
  Impl& d = *impl_;
  if (d.current_tag >= 0) d.ApplyPending();
  const bool all_visible = !filter_ && d.deleted_known && d.deleted == 0;
  if (d.current_tag >= 0) {
    if (all_visible) {
      d.order().ForEach(d.order_tag(), [&](uint32_t recno) {
        return recno < 1 || recno > d.count() || visit(recno);
      });
      return;
    }
    // Reading each record where the tag has it would be one small read per record, in no
    // order. One pass through the table in large reads marks those in view (a bit each), and
    // the tag then only gives their order.
    std::vector<bool> in_view(static_cast<size_t>(d.count()) + 1);
    d.Scan([&](uint32_t recno, const char* record) { in_view[recno] = Visible(recno, record); });
    d.order().ForEach(d.order_tag(), [&](uint32_t recno) {
      return recno < 1 || recno > d.count() || !in_view[recno] || visit(recno);
    });
    return;
  }
  if (all_visible) {
    for (uint32_t r = 1; r <= d.count(); ++r) {
      if (!visit(r)) return;
    }
    return;
  }
  bool go = true;
  d.Scan([&](uint32_t recno, const char* record) {
    if (go && Visible(recno, record)) go = visit(recno);
  });
}

void Table::ForEachRecord(
    const std::function<bool(uint32_t recno, const RecordView& record)>& visit, bool with_deleted) {
  Impl& d = *impl_;
  if (d.current_tag >= 0) d.ApplyPending();
  const auto offer = [&](uint32_t recno, const char* record) {
    if (record[0] == '*' && !with_deleted) return true;
    const RecordView view(fields(), record);
    if (filter_ && !filter_(view)) return true;
    return visit(recno, view);
  };
  if (d.current_tag >= 0) {
    d.order().ForEach(d.order_tag(), [&](uint32_t recno) {
      return recno < 1 || recno > d.count() || offer(recno, d.Read(recno));
    });
    return;
  }
  bool go = true;
  d.Scan([&](uint32_t recno, const char* record) {
    if (go) go = offer(recno, record);
  });
}

void Table::ScanInView(const std::function<void(const RecordView& record)>& visit) {
  impl_->Scan([&](uint32_t, const char* record) {
    if (record[0] == '*') return;
    const RecordView view(fields(), record);
    if (filter_ && !filter_(view)) return;
    visit(view);
  });
}

// ---- Values

std::string Table::GetText(int field) const {
  return RecordView(fields(), CurrentRecord()).Text(field);
}

int64_t Table::GetInteger(int field) const {
  const double v = GetNumber(field);
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

double Table::GetNumber(int field) const { return RecordView(fields(), CurrentRecord()).Number(field); }
int32_t Table::GetDate(int field) const { return RecordView(fields(), CurrentRecord()).Date(field); }
bool Table::IsBlank(int field) const { return IsBlankField(this->field(field), CurrentRecord()); }

void Table::Require(State state, const char* what) const {
  if (state == State::kEdit && state_ != State::kBrowse) return;  // editing or inserting
  if (state_ != state)
    throw FileError(path(), std::string("cannot ") + what + " now", ErrorKind::kBadArgument);
}

void Table::SetText(int field, std::string_view text) {
  Require(State::kEdit, "change a field");
  try {
    EncodeText(this->field(field), text, impl_->edit.data());
  } catch (const DatabaseError& e) {
    throw FileError(path(), e.what(), e.kind());
  }
}

void Table::SetInteger(int field, int64_t value) { SetNumber(field, static_cast<double>(value)); }

void Table::SetNumber(int field, double value) {
  Require(State::kEdit, "change a field");
  try {
    EncodeNumber(this->field(field), value, impl_->edit.data());
  } catch (const DatabaseError& e) {
    throw FileError(path(), e.what(), e.kind());
  }
}

void Table::SetDate(int field, int32_t jdn) {
  Require(State::kEdit, "change a field");
  try {
    EncodeDate(this->field(field), jdn, impl_->edit.data());
  } catch (const DatabaseError& e) {
    throw FileError(path(), e.what(), e.kind());
  }
}

void Table::SetBlank(int field) {
  Require(State::kEdit, "change a field");
  const FieldDef& f = this->field(field);
  std::memset(impl_->edit.data() + f.offset, ' ', static_cast<size_t>(f.width));
}

// ---- Editing

void Table::Insert() {
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  if (state_ != State::kBrowse) Cancel();
  impl_->edit.assign(static_cast<size_t>(impl_->record_length), ' ');
  state_ = State::kInsert;
}

void Table::Edit() {
  Impl& d = *impl_;
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  if (state_ != State::kBrowse) return;
  if (recno_ == 0) throw FileError(path(), "there is no record to edit", ErrorKind::kBadArgument);
  if (!d.LockByte(kAppendLockByte - recno_, false)) {
    throw FileError(path(),
                    "record " + std::to_string(recno_) + " is being changed by another user",
                    ErrorKind::kLocked);
  }
  d.record_locked = true;
  // Edit what is on disk now, not what was read earlier.
  std::string fresh(static_cast<size_t>(d.record_length), '\0');
  try {
    d.dbf->ReadRecords(recno_, 1, fresh.data());
  } catch (...) {
    d.UnlockByte(kAppendLockByte - recno_);
    d.record_locked = false;
    throw;
  }
  d.before_edit = fresh;
  d.edit = std::move(fresh);
  state_ = State::kEdit;
}

void Table::Post() {
  Impl& d = *impl_;
  if (state_ == State::kBrowse) return;
  std::optional<AppendLock> append;
  if (!d.bulk) append.emplace(d);
  const uint32_t count_before = d.count();
  bool written = false;
  uint32_t recno = recno_;
  try {
    if (!d.bulk) {
      d.Sync(true);
      d.WriteStamp(true);
    }
    if (state_ == State::kInsert) {
      d.edit[0] = ' ';
      written = true;  // from here on, part of the record may be in the file
      recno = d.bulk ? d.dbf->AppendRecordOnly(d.edit.data()) : d.dbf->AppendRecord(d.edit.data());
      // After a failure inside a bulk run the index has lost the run's entries: it is rebuilt
      // when the run ends instead.
      if (d.mdx && d.bulk && !d.needs_check) {
        d.AddPending(d.edit.data(), recno);
      } else if (d.mdx && !d.bulk) {
        for (int t = 0; t < d.mdx->tag_count(); ++t) d.mdx->Insert(t, d.KeyOf(t, d.edit.data()), recno);
      }
    } else {
      if (d.bulk && !d.needs_check) d.ApplyPending();
      written = true;
      d.Write(recno, d.edit.data());
      if (d.mdx && !(d.bulk && d.needs_check)) {
        for (int t = 0; t < d.mdx->tag_count(); ++t) {
          std::string old_key = d.KeyOf(t, d.before_edit.data());
          std::string new_key = d.KeyOf(t, d.edit.data());
          if (old_key != new_key) {
            d.mdx->Remove(t, old_key, recno);
            d.mdx->Insert(t, new_key, recno);
          }
        }
      }
    }
    if (!d.bulk) {
      if (d.mdx) d.mdx->Flush();
      d.WriteStamp(false);
    }
  } catch (...) {
    // Take the record back out, so that the caller, still editing, can post it again
    // without storing it twice. Should that fail too, the record stays, and the index
    // (stamped dirty) is rebuilt to hold it.
    if (written) {
      try {
        if (state_ == State::kInsert) {
          d.dbf->TruncateTo(count_before);
        } else {
          d.Write(recno, d.before_edit.data());
        }
      } catch (const DatabaseError&) {
      }
    }
    d.RecoverFromFailure();
    throw;
  }
  if (state_ == State::kEdit) {
    d.UnlockByte(kAppendLockByte - recno);
    d.record_locked = false;
  }
  recno_ = recno;
  d.current = d.edit;
  d.current_key = d.current_tag < 0 ? std::string() : d.KeyOf(d.current_tag, d.current.data());
  state_ = State::kBrowse;
  bof_ = eof_ = false;
  Notify();
}

void Table::Cancel() {
  Impl& d = *impl_;
  if (state_ == State::kEdit && d.record_locked) {
    d.UnlockByte(kAppendLockByte - recno_);
    d.record_locked = false;
  }
  state_ = State::kBrowse;
  d.edit.clear();
  d.before_edit.clear();
  Notify();
}

void Table::Delete() {
  Impl& d = *impl_;
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  if (state_ == State::kInsert) return Cancel();
  if (state_ == State::kEdit) Cancel();
  if (recno_ == 0) throw FileError(path(), "there is no record to delete", ErrorKind::kBadArgument);
  const uint32_t recno = recno_;
  // Nobody may be editing the record while it is deleted.
  if (!d.LockByte(kAppendLockByte - recno, false)) {
    throw FileError(path(), "record " + std::to_string(recno) + " is being changed by another user",
                    ErrorKind::kLocked);
  }
  struct UnlockRecord {
    Impl& d;
    uint64_t offset;
    ~UnlockRecord() { d.UnlockByte(offset); }
  } unlock_record{d, kAppendLockByte - recno};
  {
    AppendLock append(d);
    d.Sync(true);
    if (!d.deleted_known) d.CountDeleted();
    std::string record(static_cast<size_t>(d.record_length), '\0');
    d.dbf->ReadRecords(recno, 1, record.data());
    if (record[0] != '*') {
      try {
        d.WriteStamp(true);
        record[0] = '*';
        d.Write(recno, record.data());
        ++d.deleted;
        d.WriteStamp(false);
      } catch (...) {
        d.RecoverFromFailure();
        d.deleted_known = false;
        throw;
      }
    }
  }
  // Stay near: the next record in view, else the prior one.
  if (Settle(recno, true, false)) {
    bof_ = eof_ = false;
  } else if (Settle(recno, false, false)) {
    eof_ = true;
    bof_ = false;
  } else {
    recno_ = 0;
    bof_ = eof_ = true;
  }
  Notify();
}

void Table::BeginBulk() {
  Impl& d = *impl_;
  if (access_ == OpenAccess::kReadOnly)
    throw FileError(path(), "the table is open read-only", ErrorKind::kBadArgument);
  if (d.bulk_depth++ > 0) return;
  d.LockByte(kAppendLockByte, /*wait=*/true);
  try {
    d.Sync(true);
    d.WriteStamp(true);
  } catch (...) {
    d.UnlockByte(kAppendLockByte);
    d.bulk_depth = 0;
    throw;
  }
  d.bulk = true;
}

void Table::EndBulk() {
  Impl& d = *impl_;
  if (d.bulk_depth == 0 || --d.bulk_depth > 0) return;
  d.bulk = false;
  struct Unlock {
    Impl& d;
    ~Unlock() { d.UnlockByte(kAppendLockByte); }
  } unlock{d};
  try {
    d.dbf->WriteCount();
    if (d.mdx && d.needs_check) {
      d.mdx->Reload();
      d.CompileExpressions();
      d.RebuildAll();
    } else if (d.mdx) {
      d.ApplyPending();
      d.mdx->Flush();
      d.WriteStamp(false);
    }
  } catch (...) {
    d.RecoverFromFailure();
    throw;
  }
}

uint32_t Table::RecordCount() {
  Impl& d = *impl_;
  if (!filter_) {
    if (!d.deleted_known) d.CountDeleted();
    return d.count() - std::min(d.deleted, d.count());
  }
  uint32_t n = 0;
  d.Scan([&](uint32_t recno, const char* record) { n += Visible(recno, record); });
  return n;
}

void Table::SetFilter(RecordFilter filter) {
  filter_ = std::move(filter);
  First();
}

void Table::Refresh() {
  Impl& d = *impl_;
  if (state_ != State::kBrowse) Cancel();
  if (access_ != OpenAccess::kReadOnly) {
    AppendLock append(d);
    d.Sync(true);
  } else {
    d.Sync(false);
  }
  d.DropCache();
  d.last_read = 0;
  if (recno_ == 0 || recno_ > d.count()) {
    First();
    return;
  }
  const uint32_t at = recno_;
  const char* record = d.Read(at);
  if (Visible(at, record)) {
    d.current.assign(record, static_cast<size_t>(d.record_length));
    d.current_key = d.current_tag < 0 ? std::string() : d.KeyOf(d.current_tag, record);
  } else if (!Settle(at, true, false) && !Settle(at, false, false)) {
    recno_ = 0;
    bof_ = eof_ = true;
  }
  Notify();
}

// ---- Observers

int Table::AddObserver(Observer observer) {
  impl_->observers.emplace_back(impl_->next_observer, std::move(observer));
  return impl_->next_observer++;
}

void Table::RemoveObserver(int id) {
  auto& list = impl_->observers;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }),
             list.end());
}

void Table::DisableControls() { ++pause_depth_; }

void Table::EnableControls() {
  if (pause_depth_ == 0) return;
  if (--pause_depth_ == 0 && changed_while_paused_) {
    changed_while_paused_ = false;
    Notify();
  }
}

void Table::Notify() {
  if (pause_depth_ > 0) {
    changed_while_paused_ = true;
    return;
  }
  for (const auto& o : impl_->observers) o.second();
}

}  // namespace dbase
