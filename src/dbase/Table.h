// An open dBase table with its production index: the cursor, field values, editing, the
// record filter, index tags, and the table-wide operations (pack, regenerate indexes).
//
// How a change reaches the disk, under the append lock (so other opens, in this process or
// another, take turns):
//   1. the index is marked dirty in its stamp,
//   2. the record is written to the .DBF (an appended one with the end marker, then the
//      header count),
//   3. every tag is updated and its changed blocks written,
//   4. the stamp is marked clean with the new record count.
// A crash between 1 and 4 leaves a dirty stamp, or a count that disagrees with the table;
// the next open then rebuilds the index from the table, which already holds the record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "dbase/Expression.h"
#include "dbase/FieldCodec.h"
#include "dbase/MdxFile.h"

namespace dbase {

enum class OpenAccess {
  kReadOnly,   // no changes; other opens may write
  kShared,     // reads and writes beside other shared opens
  kExclusive,  // fails at once while any other open holds the table
};

// Read access to one candidate record, for record filters.
class RecordView {
 public:
  RecordView(const std::vector<FieldDef>& fields, const char* record) : fields_(&fields), record_(record) {}

  // Field index by name without regard to case, or -1.
  int FindField(std::string_view name) const;
  // By index; character fields without trailing blanks.
  std::string Text(int field) const;
  // The stored bytes of a field without blanks at either end; valid while the record is.
  std::string_view TrimmedView(int field) const;
  // The stored bytes of a field, blanks included; valid while the record is.
  std::string_view StoredView(int field) const {
    return RawField((*fields_)[static_cast<size_t>(field)], record_);
  }
  double Number(int field) const;
  int32_t Date(int field) const;  // Julian day, 0 = blank
  // By name; an unknown name throws DatabaseError.
  std::string Text(std::string_view name) const { return Text(Require(name)); }
  double Number(std::string_view name) const { return Number(Require(name)); }
  int32_t Date(std::string_view name) const { return Date(Require(name)); }

  const char* raw() const { return record_; }
  bool deleted() const { return record_[0] == '*'; }

 private:
  int Require(std::string_view name) const;
  const std::vector<FieldDef>* fields_;
  const char* record_;
};

class Table {
 public:
  enum class State { kBrowse, kEdit, kInsert };
  using RecordFilter = std::function<bool(const RecordView&)>;
  using Observer = std::function<void()>;

  // Creates an empty table at `dbf_path` from the field definitions (see MakeFieldDef),
  // without any index, replacing a file of that name and its .MDX. Fails when another open
  // holds the existing table.
  static void Create(const std::string& dbf_path, const std::vector<FieldDef>& fields,
                     Env* env = Env::Default());

  // Opens the table at `dbf_path` (its .MDX, when the header says there is one, is found
  // beside it, also under another letter case). A stale or damaged index is rebuilt; a
  // read-only open, which cannot rebuild it, never walks it either, but orders the records by
  // the current tag itself (in a scratch file), so it still sees the right order.
  static std::unique_ptr<Table> Open(const std::string& dbf_path, OpenAccess access,
                                     Env* env = Env::Default());
  // Closing cancels an edit in progress.
  ~Table();

  const std::string& path() const;
  OpenAccess access() const { return access_; }

  // ---- Fields
  int field_count() const;
  const FieldDef& field(int i) const;
  const std::vector<FieldDef>& fields() const;
  // Index by name without regard to case, or -1; FieldIndex throws for an unknown name.
  int FindField(std::string_view name) const;
  int FieldIndex(std::string_view name) const;

  // ---- Index tags
  int tag_count() const;
  const TagInfo& tag(int i) const;
  // Adds an expression tag to the production index (creating the .MDX when there is none)
  // and builds it from the table.
  void AddIndex(const std::string& name, const std::string& expression);
  void DeleteIndex(const std::string& name);
  // Makes a tag the current order; an empty name means natural (record) order.
  void SetIndex(const std::string& name);
  // Name of the current tag as stored, empty for natural order.
  std::string index_name() const;
  // Rebuilds every tag from the table. Needs exclusive use.
  void RegenerateIndexes();
  // Removes deleted records and rebuilds the indexes. Needs exclusive use. The packed table
  // is written beside the old one and then renamed over it, so an interruption loses nothing.
  void Pack();

  // ---- Cursor: in the current order, hiding deleted records and those the filter rejects.
  void First();
  void Last();
  void Next();   // past the last record: eof() is set and the cursor stays on the last
  void Prior();  // before the first: bof() is set and the cursor stays on the first
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool IsEmpty() const { return recno_ == 0; }
  // Record number of the current record, 0 when there is none.
  uint32_t recno() const { return recno_; }
  using Bookmark = uint32_t;
  Bookmark GetBookmark() const { return recno_; }
  // Moves to a record by number; false (cursor unchanged) when it is deleted, rejected by
  // the filter, or out of range.
  bool GotoBookmark(Bookmark bookmark);
  // Every record number in view, in the current order.
  void ForEachInView(const std::function<bool(uint32_t recno)>& visit);
  // Every record in view with its stored bytes (valid during the call), in the current order;
  // with `with_deleted`, deleted records too. Stops when `visit` returns false.
  void ForEachRecord(const std::function<bool(uint32_t recno, const RecordView& record)>& visit,
                     bool with_deleted = false);
  // Every record in view in record order, whatever the current tag: one pass through the
  // table in large reads, for work to which the order means nothing (sums over the records).
  void ScanInView(const std::function<void(const RecordView& record)>& visit);

  // ---- Field values of the current record, or of the record being edited.
  std::string GetText(int field) const;  // character fields without trailing blanks
  int64_t GetInteger(int field) const;
  double GetNumber(int field) const;
  int32_t GetDate(int field) const;  // Julian day, 0 = blank
  bool IsBlank(int field) const;
  std::string GetText(std::string_view name) const { return GetText(FieldIndex(name)); }
  double GetNumber(std::string_view name) const { return GetNumber(FieldIndex(name)); }
  int32_t GetDate(std::string_view name) const { return GetDate(FieldIndex(name)); }
  // Only while editing or inserting. Text is cut to a character field's width and converted
  // for numeric and date fields.
  void SetText(int field, std::string_view text);
  void SetInteger(int field, int64_t value);
  void SetNumber(int field, double value);
  void SetDate(int field, int32_t jdn);
  void SetBlank(int field);
  void SetText(std::string_view name, std::string_view text) { SetText(FieldIndex(name), text); }

  // ---- Editing
  State state() const { return state_; }
  // Starts a new blank record (Insert and Append are the same: new records go at the end).
  void Insert();
  void Append() { Insert(); }
  // Starts editing the current record; locks it against other opens.
  void Edit();
  // Writes the new or changed record and updates every tag; the cursor stays on it.
  void Post();
  void Cancel();
  // Marks the current record deleted; the cursor moves to the next record in view (or the
  // prior one when it was the last).
  void Delete();

  // Groups many appends (an import): the header count and the index stamp are written once at
  // the end, each record still as it is posted. A crash inside leaves every posted record in
  // the table and an index that the next open rebuilds.
  void BeginBulk();
  void EndBulk();

  // Records in view: not deleted and, with a filter set, accepted by it. Without a filter it
  // is known without reading the records.
  uint32_t RecordCount();

  // ---- Record filter: consulted whenever a record is fetched.
  void SetFilter(RecordFilter filter);
  void ClearFilter() { SetFilter(nullptr); }
  bool filtered() const { return static_cast<bool>(filter_); }

  // Re-reads what other opens changed and the current record.
  void Refresh();

  // ---- Bound views: observers hear of every change of data or position, except while
  // paused; resuming tells them once.
  int AddObserver(Observer observer);
  void RemoveObserver(int id);
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return pause_depth_ > 0; }

  class Impl;

 private:
  Table() = default;
  void Notify();
  void Require(State state, const char* what) const;
  // Moves to the first record in view at or after (forward) / before (backward) the position
  // of `recno` in the current order, starting with recno itself when `inclusive`.
  bool Settle(uint32_t recno, bool forward, bool inclusive);
  bool Visible(uint32_t recno, const char* record) const;
  const char* CurrentRecord() const;

  std::unique_ptr<Impl> impl_;

  // Constant after open.
  OpenAccess access_ = OpenAccess::kReadOnly;

  // The cursor.
  uint32_t recno_ = 0;
  bool bof_ = true;
  bool eof_ = true;

  // Valid only while editing or inserting.
  State state_ = State::kBrowse;

  RecordFilter filter_;
  int pause_depth_ = 0;
  bool changed_while_paused_ = false;
};

}  // namespace dbase
