// The .DBF table file: its header, field descriptors and fixed-length records.
//
// File header (32 bytes, little-endian):
//
//   offset size  meaning
//   0      1     version: low three bits 3 for dBase III/IV (0x03 no memo; 0x83, 0x8B memo)
//   1      3     date of the last update: year - 1900, month, day
//   4      4     number of records, deleted ones included
//   8      2     header length: 32 + 32 per field + 1 (the 0x0D), maybe padded
//   10     2     record length: 1 (the deletion flag) + the sum of the field widths
//   12     2     reserved, 0
//   14     1     incomplete-transaction flag (dBase IV), written 0
//   15     1     encryption flag, written 0; encrypted tables are refused
//   16     12    multi-user area, written 0
//   28     1     1 when a production .MDX belongs to the table, else 0
//   29     1     language driver: 0x57 for Windows-1252 (byte order collation)
//   30     2     reserved, 0
//
// Field descriptors follow from offset 32, 32 bytes each, ended by a 0x0D byte:
//
//   offset size  meaning
//   0      11    name, NUL-padded, at most 10 characters
//   11     1     type letter: C character, N numeric, F float, D date, L logical, M memo
//   12     4     field data address, written 0
//   16     1     width
//   17     1     decimals
//   18     2     reserved
//   20     1     work-area id, written 0
//   21     10    reserved
//   31     1     1 when the field has a single-field tag in the production index
//
// Records follow the header, each a flag byte (' ' live, '*' deleted) and the fields in
// order; the file ends with 0x1A. Character fields are blank-padded on the right; N and F
// hold right-justified ASCII digits (all blanks: empty); D holds YYYYMMDD (all blanks: no
// date); L holds T/t/Y/y, F/f/N/n, or ?/blank.
//
// The header's record count is written after the record itself, so after a crash the file
// may hold one more whole record than the count says, or a partial one: the count is
// reconciled with the file size when the file is opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/Env.h"
#include "dbase/FieldCodec.h"

namespace dbase {

// Byte-range lock offsets, after the dBase IV convention: one byte for appending and the
// header at kAppendLockByte, record n at kAppendLockByte - n; kTableLockStart up to the
// append byte covers the whole table. Opens hold kOpenLockByte, beyond every record lock,
// shared (or exclusive for exclusive use), so an exclusive open fails while any other holds it.
inline constexpr uint64_t kAppendLockByte = 0xEFFFFFFFull;
inline constexpr uint64_t kTableLockStart = 0x40000000ull;
inline constexpr uint64_t kOpenLockByte = 0xF0000000ull;

class DbfFile {
 public:
  static constexpr int kHeaderSize = 32;
  static constexpr int kDescriptorSize = 32;
  static constexpr int kMaxFields = 255;
  static constexpr int kMaxRecordLength = 65535;
  static constexpr uint8_t kLanguageWindows1252 = 0x57;

  // Writes a new empty table at `path`, replacing any file there. The field list is checked
  // (names, types, widths); offsets are filled in.
  static void Create(Env* env, const std::string& path, std::vector<FieldDef> fields);

  // Opens and checks an existing table. Throws DatabaseError on a truncated, foreign or
  // inconsistent header.
  static std::unique_ptr<DbfFile> Open(Env* env, const std::string& path, bool writable);

  const std::string& path() const { return file_->path(); }
  File& file() { return *file_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  int record_length() const { return record_length_; }
  int header_length() const { return header_length_; }
  uint8_t version() const { return version_; }
  uint8_t language_driver() const { return language_driver_; }
  bool mdx_flag() const { return mdx_flag_; }
  // Records in the file, deleted ones included, as reconciled with the file size.
  uint32_t record_count() const { return record_count_; }
  // The count the header itself states (for reports).
  uint32_t header_record_count() const { return header_record_count_; }
  // Date of the last update as written in the header.
  int update_year() const { return update_year_; }
  int update_month() const { return update_month_; }
  int update_day() const { return update_day_; }

  // Reads the header's count and the file size again (another open may have appended).
  // Returns true when the record count changed.
  bool RefreshCount();

  // Reads `count` records from 1-based `first` into `out` (count * record_length bytes).
  void ReadRecords(uint32_t first, uint32_t count, char* out);
  void WriteRecord(uint32_t recno, const char* record);
  // Writes the record after the last one, then the end marker, then the header count.
  // Returns its record number.
  uint32_t AppendRecord(const char* record);
  // Like AppendRecord, but leaves the header count for WriteCount (bulk appends).
  uint32_t AppendRecordOnly(const char* record);
  // Writes the record count and today's date into the header.
  void WriteCount();
  // Makes the header's count and the end of the file agree with the whole records the file
  // holds (after an append that was cut short): the count is written, and bytes past the
  // last whole record other than the end marker are cut. Returns true when anything changed.
  bool Reconcile();
  // Cuts the file back to its first `count` records (undoing a failed append).
  void TruncateTo(uint32_t count);
  void SetMdxFlag(bool present);

 private:
  DbfFile() = default;
  void ParseHeader();

  // Constant after open.
  std::unique_ptr<File> file_;
  std::vector<FieldDef> fields_;
  int record_length_ = 0;
  int header_length_ = 0;
  uint8_t version_ = 0;
  uint8_t language_driver_ = 0;
  bool writable_ = false;

  // Follow the file as it changes.
  bool mdx_flag_ = false;
  uint32_t record_count_ = 0;
  uint32_t header_record_count_ = 0;
  int update_year_ = 0, update_month_ = 0, update_day_ = 0;
};

}  // namespace dbase
