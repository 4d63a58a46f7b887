/*
 * Creates, opens and edits a .DBF table through a File from Env. Create checks the field list,
 * builds the whole header plus an end marker in memory and swaps it in by rename. Open parses and
 * checks the header and takes the record count from the file size. Records are addressed by
 * 1-based number at header_length + (n - 1) * record_length. Appends write the record over the old
 * end marker together with a new one, WriteCount then updates the header's date and count, and
 * Reconcile and TruncateTo bring file and header back into agreement after an interrupted append.
 */
#include "dbase/DbfFile.h"

#include <cctype>
#include <cstring>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"

namespace dbase {
namespace {

void CheckFieldDef(const std::string& path, const FieldDef& f) {
  const auto fault = [&](const std::string& what) {
    return FileError(path, "field " + f.name + ": " + what, ErrorKind::kBadArgument);
  };
  if (f.name.empty() || f.name.size() > 10) throw fault("a name has 1 to 10 characters");
  if (!std::isalpha(static_cast<uint8_t>(f.name[0]))) throw fault("a name starts with a letter");
  for (char c : f.name) {
    if (!std::isalnum(static_cast<uint8_t>(c)) && c != '_') {
      throw fault("a name has only letters, digits and '_'");
    }
  }
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254 || f.decimals != 0) throw fault("width must be 1 to 254");
      break;
    case 'N':
    case 'F':
      // Numeric fields need room for a digit and the point besides the decimals: width 5 allows 3
      // decimals (3 > 3 is false), but 4 fails.
      if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 18 ||
          (f.decimals > 0 && f.decimals > f.width - 2)) {
        throw fault("width must be 1 to 20, with room for the decimals");
      }
      break;
    case 'D':
      if (f.width != 8 || f.decimals != 0) throw fault("a date has width 8");
      break;
    case 'L':
      if (f.width != 1 || f.decimals != 0) throw fault("a logical field has width 1");
      break;
    default:
      // Memo and other types are accepted by ParseHeader but cannot be created.
      throw fault(std::string("type ") + f.type + " cannot be created");
  }
}

}  // namespace

void DbfFile::Create(Env* env, const std::string& path, std::vector<FieldDef> fields) {
  if (fields.empty() || fields.size() > kMaxFields) {
    throw FileError(path, "a table has 1 to 255 fields", ErrorKind::kBadArgument);
  }
  // Offsets start at 1 because byte 0 of each record is the deletion flag.
  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    CheckFieldDef(path, fields[i]);
    // Compared with every earlier field without regard to case, so "Name" and "NAME" collide.
    for (size_t j = 0; j < i; ++j) {
      if (EqualNoCase(fields[i].name, fields[j].name)) {
        throw FileError(path, "field " + fields[i].name + " is defined twice",
                        ErrorKind::kBadArgument);
      }
    }
    fields[i].offset = offset;
    offset += fields[i].width;
  }
  if (offset > kMaxRecordLength)
    throw FileError(path, "the record is longer than 65535 bytes", ErrorKind::kBadArgument);

  // With three fields: 32 + 96 + 1 = 129 bytes of header, and the string holds one byte more for
  // the end marker of a table with no records.
  const size_t header_length = kHeaderSize + kDescriptorSize * fields.size() + 1;
  std::string bytes(header_length + 1, '\0');
  auto* h = reinterpret_cast<uint8_t*>(bytes.data());
  h[0] = 0x03;
  Today(h + 1);
  Put32(h + 4, 0);
  Put16(h + 8, static_cast<uint32_t>(header_length));
  Put16(h + 10, static_cast<uint32_t>(offset));
  h[29] = kLanguageWindows1252;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = h + kHeaderSize + kDescriptorSize * i;
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = static_cast<uint8_t>(fields[i].width);
    d[17] = static_cast<uint8_t>(fields[i].decimals);
  }
  h[header_length - 1] = 0x0D;
  h[header_length] = 0x1A;

  // Written beside the old file and renamed over it, so a failure leaves the old one whole.
  const std::string temp = path + ".new";
  {
    // The file is closed before removal or rename: reset in the catch, and by leaving this scope
    // otherwise.
    auto file = env->Open(temp, OpenMode::kCreate);
    try {
      file->WriteAt(0, bytes.data(), bytes.size());
      file->Sync();
    } catch (...) {
      file.reset();
      env->Remove(temp);
      throw;
    }
  }
  try {
    env->Rename(temp, path);
  } catch (...) {
    env->Remove(temp);
    throw;
  }
}

std::unique_ptr<DbfFile> DbfFile::Open(Env* env, const std::string& path, bool writable) {
  std::unique_ptr<DbfFile> dbf(new DbfFile());
  dbf->file_ = env->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kReadOnly);
  dbf->writable_ = writable;
  // A bad header throws here, and the partly built DbfFile is freed with its unique_ptr.
  dbf->ParseHeader();
  return dbf;
}

void DbfFile::ParseHeader() {
  const std::string& name = file_->path();
  const uint64_t size = file_->Size();
  uint8_t h[kHeaderSize];
  if (size < kHeaderSize || file_->ReadAt(0, h, kHeaderSize) != kHeaderSize) {
    throw FileError(name, "not a dBase table: the header is truncated", ErrorKind::kCorrupt);
  }
  version_ = h[0];
  // Only the low three bits are checked, so memo variants such as 0x83 and 0x8B pass.
  if ((version_ & 0x07) != 0x03) {
    throw FileError(name,
                    "not a dBase III or IV table (version byte " + std::to_string(version_) + ")",
                    ErrorKind::kCorrupt);
  }
  if (h[15] != 0) throw FileError(name, "the table is encrypted", ErrorKind::kCorrupt);
  header_length_ = Get16(h + 8);
  record_length_ = Get16(h + 10);
  mdx_flag_ = h[28] != 0;
  language_driver_ = h[29];
  // At least one descriptor plus the 0x0D terminator: 32 + 32 + 1 = 65 bytes.
  if (header_length_ < kHeaderSize + kDescriptorSize + 1 || static_cast<uint64_t>(header_length_) > size) {
    throw FileError(
        name, "the header length " + std::to_string(header_length_) + " does not fit the file",
        ErrorKind::kCorrupt);
  }
  // A length of at least 2 keeps the one-byte end marker from ever counting as a whole record in
  // RefreshCount.
  if (record_length_ < 2)
    throw FileError(name, "the record length " + std::to_string(record_length_) + " is too small",
                    ErrorKind::kCorrupt);

  // Everything from the fixed header up to header_length is read, so padding after the 0x0D is
  // read too but never parsed.
  std::string descriptors(static_cast<size_t>(header_length_ - kHeaderSize), '\0');
  if (file_->ReadAt(kHeaderSize, descriptors.data(), descriptors.size()) != descriptors.size()) {
    throw FileError(name, "the field descriptors are truncated", ErrorKind::kCorrupt);
  }
  int offset = 1;
  size_t pos = 0;
  for (;;) {
    if (pos >= descriptors.size())
      throw FileError(name, "the field descriptors have no 0x0D terminator", ErrorKind::kCorrupt);
    if (descriptors[pos] == 0x0D) break;
    if (pos + kDescriptorSize > descriptors.size()) {
      throw FileError(name, "the field descriptors have no 0x0D terminator", ErrorKind::kCorrupt);
    }
    const auto* d = reinterpret_cast<const uint8_t*>(descriptors.data() + pos);
    FieldDef f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    // Some writers pad names with blanks rather than NULs.
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[11]));
    f.width = d[16];
    f.decimals = d[17];
    if (f.type == 'C') {
      // Character fields wider than 255 keep the high byte of the width in the decimals byte.
      f.width = d[16] | d[17] << 8;
      f.decimals = 0;
    }
    // The type must be one of C, N, F, D, L, M after upper-casing; memo fields pass here though
    // Create refuses them.
    if (f.name.empty() || std::string("CNFDLM").find(f.type) == std::string::npos || f.width == 0) {
      throw FileError(name,
                      "field descriptor " + std::to_string(fields_.size() + 1) + " is not valid",
                      ErrorKind::kCorrupt);
    }
    f.offset = offset;
    offset += f.width;
    fields_.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (fields_.empty()) throw FileError(name, "the table has no fields", ErrorKind::kCorrupt);
  // The widths plus the flag byte must equal the stated record length, or records could not be
  // split into fields.
  if (offset != record_length_) {
    throw FileError(name,
                    "the record length " + std::to_string(record_length_) +
                        " disagrees with the fields (" + std::to_string(offset) + ")",
                    ErrorKind::kCorrupt);
  }
  header_record_count_ = Get32(h + 4);
  update_year_ = 1900 + h[1];
  update_month_ = h[2];
  update_day_ = h[3];
  RefreshCount();
}

bool DbfFile::RefreshCount() {
  uint8_t count[4];
  if (file_->ReadAt(4, count, 4) != 4)
    throw FileError(path(), "the header is truncated", ErrorKind::kCorrupt);
  header_record_count_ = Get32(count);
  const uint64_t size = file_->Size();
  const uint64_t by_size =
      size > static_cast<uint64_t>(header_length_) ? (size - header_length_) / record_length_ : 0;
  // The file size is the truth: a count beyond it means a truncated file, a count below it
  // means whole records were written whose count update was lost.
  const uint32_t before = record_count_;
  // Capped one below UINT32_MAX, the same ceiling that AppendRecordOnly refuses to pass.
  record_count_ = static_cast<uint32_t>(std::min<uint64_t>(by_size, UINT32_MAX - 1));
  return before != record_count_;
}

void DbfFile::ReadRecords(uint32_t first, uint32_t count, char* out) {
  // Ordered so that nothing wraps: count <= record_count_ is checked first, then first - 1 against
  // what is left; with 10 records, first 9 and count 2 pass (8 > 8 is false), but first 10 and
  // count 2 fail.
  if (first < 1 || count > record_count_ || first - 1 > record_count_ - count) {
    throw FileError(path(), "record " + std::to_string(first) + " is out of range",
                    ErrorKind::kBadArgument);
  }
  const uint64_t offset = header_length_ + static_cast<uint64_t>(first - 1) * record_length_;
  const size_t bytes = static_cast<size_t>(count) * record_length_;
  if (file_->ReadAt(offset, out, bytes) != bytes) {
    throw FileError(path(), "record " + std::to_string(first) + " is truncated",
                    ErrorKind::kCorrupt);
  }
}

void DbfFile::WriteRecord(uint32_t recno, const char* record) {
  if (recno < 1 || recno > record_count_) {
    throw FileError(path(), "record " + std::to_string(recno) + " is out of range",
                    ErrorKind::kBadArgument);
  }
  file_->WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, record,
                 static_cast<size_t>(record_length_));
}

uint32_t DbfFile::AppendRecordOnly(const char* record) {
  if (record_count_ >= UINT32_MAX - 1) throw FileError(path(), "the table is full", ErrorKind::kIo);
  // One write carries the record and the end marker, so the file never lacks the marker
  // after a whole record.
  std::string bytes(record, static_cast<size_t>(record_length_));
  bytes.push_back(0x1A);
  // The write lands where the old end marker was, so the record overwrites it and a new marker
  // follows.
  file_->WriteAt(header_length_ + static_cast<uint64_t>(record_count_) * record_length_, bytes.data(),
                 bytes.size());
  // The count grows only after the write returns, so a throwing write leaves it unchanged.
  return ++record_count_;
}

uint32_t DbfFile::AppendRecord(const char* record) {
  const uint32_t recno = AppendRecordOnly(record);
  WriteCount();
  return recno;
}

void DbfFile::WriteCount() {
  // The date (bytes 1-3) and the count (bytes 4-7) are adjacent, so one write updates both.
  uint8_t h[7];
  Today(h);
  Put32(h + 3, record_count_);
  file_->WriteAt(1, h, sizeof h);
  header_record_count_ = record_count_;
}

bool DbfFile::Reconcile() {
  RefreshCount();
  bool changed = false;
  const uint64_t end = header_length_ + static_cast<uint64_t>(record_count_) * record_length_;
  const uint64_t size = file_->Size();
  char marker = 0;
  // Rewritten only when more than one byte follows the last whole record, or exactly one that is
  // not 0x1A; e.g. 5 bytes of a cut-short record are dropped and a 0x1A is written in their place.
  if (size > end + 1 ||
      (size == end + 1 && (file_->ReadAt(end, &marker, 1) != 1 || marker != 0x1A))) {
    file_->Truncate(end);
    marker = 0x1A;
    file_->WriteAt(end, &marker, 1);
    changed = true;
  }
  // RefreshCount just reread header_record_count_ from disk, so this compares the disk header with
  // the count taken from the size.
  if (header_record_count_ != record_count_) {
    WriteCount();
    changed = true;
  }
  return changed;
}

void DbfFile::TruncateTo(uint32_t count) {
  const uint64_t end = header_length_ + static_cast<uint64_t>(count) * record_length_;
  file_->Truncate(end);
  const char marker = 0x1A;
  file_->WriteAt(end, &marker, 1);
  record_count_ = count;
  WriteCount();
}

void DbfFile::SetMdxFlag(bool present) {
  const uint8_t flag = present ? 1 : 0;
  file_->WriteAt(28, &flag, 1);
  mdx_flag_ = present;
}

}  // namespace dbase
