/*
 * Turns the lines of a delimited file, or the records of a dBase table, into new records of the
 * collection table, one posted record per source entry. Each run holds a RunScope, which keeps the
 * table in bulk mode with its controls disabled, and sends each record through AddRecord.
 * AddRecord's fill lambda brings every mapped value to Windows-1252 bytes and hands it to
 * RecordFiller::Store by coin field number. The first reason returned stops the run. scope.Finish
 * then ends bulk mode, and its error is reported only when the run has none of its own.
 */
#include "transfer/ImportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <memory>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "store/CollectionTable.h"
#include "store/Windows1252.h"
#include "transfer/TextCodec.h"

namespace transfer {

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the space counts as a blank; a leading tab is not skipped and stops number reading at once.
bool IsBlank(char c) { return c == ' '; }

// An all-ASCII value reads the same in Windows-1252, UTF-8 and the ASCII-based code pages, so
// callers skip decoding and re-encoding it.
bool AllAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// The end of a run, as the user is told it.
QString Stopped(const QString& reason, const QString& where, int count) {
  return reason +
         u"  The import stopped at %1.  Records added before it: %2."_s.arg(where).arg(count);
}

// Begins and ends the table's bulk mode and keeps the viewer still for a run; a failure at
// the end becomes the run's error.
class RunScope {
 public:
  explicit RunScope(dbase::Table& table) : table_(table) {
    table_.DisableControls();
    table_.BeginBulk();
  }
  // Ends the run when an exception leaves the import early; Finish does nothing after an explicit
  // call, and anything it throws here is swallowed because a destructor must not throw.
  ~RunScope() {
    try {
      Finish();
    } catch (...) {
    }
  }
  // The message of a failure while the run is ended.
  std::optional<QString> Finish() {
    if (finished_) return std::nullopt;
    finished_ = true;
    std::optional<QString> error;
    try {
      // A record still being inserted or edited is cancelled before bulk mode ends; EnableControls
      // comes after the catch, so the viewer is released even when EndBulk fails.
      if (table_.state() != dbase::Table::State::kBrowse) table_.Cancel();
      table_.EndBulk();
    } catch (const dbase::DatabaseError& e) {
      error = store::ErrorText(e);
    }
    table_.EnableControls();
    return error;
  }

 private:
  dbase::Table& table_;
  bool finished_ = false;
};

// One record: fills the new record through `fill`, which returns the reason it cannot be
// stored; posts it when it can. The reason, or nothing.
template <typename Fill>
std::optional<QString> AddRecord(dbase::Table& table, Fill fill) {
  // A failure of Insert itself is not caught here; it leaves the function, and RunScope's
  // destructor ends the run.
  table.Insert();
  try {
    if (std::optional<QString> reason = fill()) {
      table.Cancel();
      return reason;
    }
    table.Post();
  } catch (const dbase::DatabaseError& e) {
    // Post may fail with the record still in insert state; it is cancelled only then, so a table
    // already back in browse state is not cancelled twice.
    if (table.state() != dbase::Table::State::kBrowse) table.Cancel();
    return store::ErrorText(e);
  }
  return std::nullopt;
}

}  // namespace

int64_t ReadWholeNumber(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Once value has passed 10^17, one more digit could reach past about 10^18; stopping here
    // keeps value * 10 + 9 well inside int64_t. Example: "  -42abc" gives -42.
    if (value > 100'000'000'000'000'000) break;  // far past any field; stop before overflow
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

double ReadMoney(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  }
  double value = 0;
  const std::string_view digits = text.substr(0, end);
  if (digits.empty() || digits == ".") return 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  return negative ? -value : value;
}

// Looks up the table's field index for each coin field number once, so Store never searches fields
// by name.
RecordFiller::RecordFiller(dbase::Table& table, const store::DateDisplay& dates)
    : table_(table), dates_(dates), separator_(dates.Separator()) {
  for (int n = 1; n <= store::kFieldCount; ++n) {
    index_[static_cast<size_t>(n - 1)] = table.FieldIndex(store::FieldByNumber(n).name);
  }
}

std::optional<QString> RecordFiller::Store(int number, std::string_view bytes) {
  // number must be 1..kFieldCount; it is used as an index without a check.
  const int field = index_[static_cast<size_t>(number - 1)];
  switch (store::FieldByNumber(number).kind) {
    case store::FieldKind::kText:
      table_.SetText(field, bytes);
      break;
    case store::FieldKind::kWholeNumber:
      table_.SetInteger(field, ReadWholeNumber(bytes));
      break;
    case store::FieldKind::kMoney:
      table_.SetNumber(field, ReadMoney(bytes));
      break;
    case store::FieldKind::kDate: {
      // A value without the date separator, or with any ASCII letter, returns with no message and
      // leaves the date blank. Example with '/': "3/4/1990" is parsed, while "1990" and
      // "Mar/4/1990" stay blank.
      if (bytes.find(static_cast<char>(separator_.unicode())) == std::string_view::npos) break;
      for (const char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return std::nullopt;
      }
      // The text is parsed trimmed, but the message quotes it untrimmed, as it came from the
      // source.
      const QString text = store::FromWindows1252(bytes);
      const std::optional<QDate> date = dates_.Parse(text.trimmed());
      if (!date) return u"'%1' is not a valid date."_s.arg(text);
      // Dates go into the table as Julian day numbers.
      table_.SetDate(field, static_cast<int32_t>(date->toJulianDay()));
      break;
    }
  }
  return std::nullopt;
}

ImportResult ImportDelimited(DelimitedReader& reader, const FieldMap& map, bool skip_first,
                             dbase::Table& table, const store::DateDisplay& dates,
                             const FieldTitles& titles, const ImportProgressFn& progress) {
  ImportResult result;
  const int field_count = static_cast<int>(map.size());
  std::vector<std::string> fields;
  RecordFiller filler(table, dates);
  RunScope scope(table);
  // Rewinding first makes the run start at the file's first line, whatever the reader has read
  // before.
  reader.Rewind();
  if (skip_first) reader.ReadLine(field_count, fields);

  // Only UTF-8 sources are re-encoded; with any other encoding the bytes go to Store unchanged.
  const bool utf8 = reader.encoding() == TextEncoding::kUtf8;
  // Declared outside the lambda so the bytes view into it stays valid until Store has used it; it
  // is reused for each field.
  std::string converted;
  for (;;) {
    const DelimitedReader::Line line = reader.ReadLine(field_count, fields);
    if (line == DelimitedReader::Line::kEnd) break;
    if (line == DelimitedReader::Line::kBlank) continue;
    const std::optional<QString> reason = AddRecord(table, [&]() -> std::optional<QString> {
      for (size_t k = 0; k < fields.size(); ++k) {
        const int number = map[k];
        // A map entry of -1, or anything below 1, leaves that import field out.
        if (number < 1) continue;
        std::string_view bytes = fields[k];
        if (utf8 && !AllAscii(bytes)) {
          const QString text = reader.Decode(bytes);
          std::optional<std::string> stored = store::ToWindows1252(text);
          if (!stored) {
            return store::UnstorableTextMessage(text, titles[static_cast<size_t>(number - 1)]);
          }
          converted = std::move(*stored);
          bytes = converted;
        }
        if (std::optional<QString> bad = filler.Store(number, bytes)) return bad;
      }
      return std::nullopt;
    });
    if (reason) {
      // The message names the reader's current line and counts only the records posted before this
      // one.
      result.error = Stopped(*reason, u"line %1"_s.arg(reader.line_number()), result.count);
      break;
    }
    ++result.count;
    // For a delimited file, progress is measured by the reader's position against its size.
    if (progress) progress({result.count, reader.position(), reader.size()});
  }
  if (std::optional<QString> error = scope.Finish(); error && !result.error) result.error = error;
  return result;
}

namespace {

// The memo file of a dBase table: blocks of text, each found by the number a memo field
// holds. dBase III memos run to a Ctrl-Z; dBase IV blocks start with FF FF 08 00 and the
// length of the memo with those 8 bytes.
class MemoFile {
 public:
  // Only a version byte of 0x8B selects the dBase IV layout. Both spellings of the extension are
  // tried beside the table. When neither opens, file_ stays closed and every Read returns empty.
  MemoFile(const QString& dbf_path, uint8_t version) : dbase4_(version == 0x8B) {
    const QFileInfo info(dbf_path);
    const QString stem = info.completeBaseName();
    for (const QString& ext : {u".DBT"_s, u".dbt"_s}) {
      file_.setFileName(info.dir().filePath(stem + ext));
      if (file_.open(QIODevice::ReadOnly)) break;
    }
    if (!file_.isOpen()) return;
    const QByteArray header = file_.read(32);
    if (dbase4_ && header.size() >= 22) {
      // The dBase IV block size is the little-endian 16-bit value at header bytes 20-21; a short
      // header, or a stored 0, falls back to 512.
      block_size_ = static_cast<uint8_t>(header[20]) | (static_cast<uint8_t>(header[21]) << 8);
    }
    if (block_size_ <= 0) block_size_ = 512;
  }

  // The memo at block `number`, as bytes; empty when there is none.
  std::string Read(int64_t number) {
    // A number past the file's last block (a damaged field) names no memo; checked before
    // multiplying, which a number of twenty digits would overflow.
    if (!file_.isOpen() || number <= 0 || number > (file_.size() - 1) / block_size_ ||
        !file_.seek(number * block_size_)) {
      return {};
    }
    if (dbase4_) {
      const QByteArray head = file_.read(8);
      if (head.size() == 8 && static_cast<uint8_t>(head[0]) == 0xFF &&
          static_cast<uint8_t>(head[1]) == 0xFF) {
        // The 32-bit little-endian length at bytes 4-7 counts the 8 head bytes too. Example: a
        // length of 108 reads 100 bytes of memo.
        const uint32_t length = static_cast<uint8_t>(head[4]) |
                                (static_cast<uint8_t>(head[5]) << 8) |
                                (static_cast<uint8_t>(head[6]) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(head[7])) << 24);
        if (length < 8 || length > kMaxMemo) return {};
        return file_.read(length - 8).toStdString();
      }
      // A dBase IV block without the FF FF mark is read like a dBase III memo, from the start of
      // its block.
      file_.seek(number * block_size_);
    }
    std::string text;
    // Reads 512-byte chunks and keeps each one up to a Ctrl-Z, stopping at that mark, at the end
    // of the file, or once kMaxMemo bytes are held.
    while (text.size() < kMaxMemo) {
      const QByteArray chunk = file_.read(512);
      if (chunk.isEmpty()) break;
      const qsizetype end = chunk.indexOf('\x1A');
      text.append(chunk.constData(), static_cast<size_t>(end < 0 ? chunk.size() : end));
      if (end >= 0) break;
    }
    return text;
  }

 private:
  // More than any coin field holds; a damaged length must not make the run read the disk.
  static constexpr uint32_t kMaxMemo = 1 << 16;
  QFile file_;
  bool dbase4_;
  int block_size_ = 512;
};

// Used for the text the import builds itself from numbers, dates and logical values.
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

// Names are held to the delimited reader's field count and name length, so the mapping grid gets
// the same limits from either source. A failure of Open is not caught and reaches the caller.
QStringList DbaseFieldNames(const QString& path) {
  const auto table =
      dbase::Table::Open(QFile::encodeName(path).toStdString(), dbase::OpenAccess::kReadOnly);
  QStringList names;
  for (int i = 0; i < table->field_count() && i < DelimitedReader::kMaxFields; ++i) {
    names << QString::fromLatin1(table->field(i).name).left(DelimitedReader::kMaxNameLength);
  }
  return names;
}

ImportResult ImportDbase(const QString& path, const FieldMap& map, dbase::Table& table,
                         const store::DateDisplay& dates, const FieldTitles& titles,
                         const ImportProgressFn& progress) {
  ImportResult result;
  const std::string source_path = QFile::encodeName(path).toStdString();
  std::unique_ptr<dbase::Table> source;
  CodePage page = CodePage::kWindows1252;
  uint8_t version = 0;
  try {
    {
      // The header is opened in its own scope, only to learn the code page and version, and is
      // closed before the table is opened.
      const auto header = dbase::DbfFile::Open(dbase::Env::Default(), source_path, false);
      page = CodePageOfDriver(header->language_driver());
      version = header->version();
    }
    source = dbase::Table::Open(source_path, dbase::OpenAccess::kReadOnly);
    source->SetIndex({});
  } catch (const dbase::DatabaseError& e) {
    result.error = store::ErrorText(e);
    return result;
  }
  MemoFile memos(path, version);
  // Only the records there at the start: importing a table into itself must end.
  const qint64 total = source->RecordCount();
  // Table fields beyond the map, and map entries beyond the table's fields, are ignored.
  const int fields = std::min(source->field_count(), static_cast<int>(map.size()));

  RecordFiller filler(table, dates);
  RunScope scope(table);
  std::string bytes;
  qint64 done = 0;
  for (source->First(); !source->eof() && !source->IsEmpty() && done < total; source->Next()) {
    ++done;
    const std::optional<QString> reason = AddRecord(table, [&]() -> std::optional<QString> {
      for (int k = 0; k < fields; ++k) {
        const int number = map[static_cast<size_t>(k)];
        if (number < 1) continue;
        const dbase::FieldDef& def = source->field(k);
        switch (def.type) {
          case 'N':
          case 'F':
            // Numbers are re-formatted with 15 significant digits; a blank number becomes empty
            // text, which a numeric coin field reads as 0.
            bytes = source->IsBlank(k) ? std::string()
                                       : ToBytes(QString::number(source->GetNumber(k), 'g', 15));
            break;
          case 'D': {
            // A Julian day of 0 is a blank date; its empty text holds no separator, so Store
            // leaves the coin date blank.
            const int32_t jdn = source->GetDate(k);
            // Four-digit years, whatever the display: a century must not be guessed.
            bytes =
                jdn == 0 ? std::string() : ToBytes(dates.FormatPadded(QDate::fromJulianDay(jdn)));
            break;
          }
          case 'L': {
            const std::string raw = source->GetText(k);
            const char c = raw.empty() ? ' ' : raw[0];
            // T, t, Y and y become "T"; F, f, N and n become "F"; anything else, such as '?',
            // becomes empty.
            bytes = (c == 'T' || c == 't' || c == 'Y' || c == 'y')   ? "T"
                    : (c == 'F' || c == 'f' || c == 'N' || c == 'n') ? "F"
                                                                     : "";
            break;
          }
          case 'M':
            // The memo field holds its block number as text. After the memo is read, the case
            // falls through so the memo bytes are converted from the code page like any other
            // text.
            bytes = memos.Read(ReadWholeNumber(source->GetText(k)));
            [[fallthrough]];
          default: {
            if (def.type != 'M') bytes = source->GetText(k);
            // Values from a Windows-1252 source, and all-ASCII values, are stored without
            // conversion.
            if (page != CodePage::kWindows1252 && !AllAscii(bytes)) {
              const QString text = DecodeCodePage(bytes, page);
              std::optional<std::string> stored = store::ToWindows1252(text);
              if (!stored) {
                return store::UnstorableTextMessage(text, titles[static_cast<size_t>(number - 1)]);
              }
              bytes = std::move(*stored);
            }
            break;
          }
        }
        if (std::optional<QString> bad = filler.Store(number, bytes)) return bad;
      }
      return std::nullopt;
    });
    if (reason) {
      // done counts records from 1 in the order they are walked.
      result.error = Stopped(*reason, u"record %1"_s.arg(done), result.count);
      break;
    }
    ++result.count;
    // For a dBase source, progress is measured in records against the count taken at the start.
    if (progress) progress({result.count, done, total});
  }
  if (std::optional<QString> error = scope.Finish(); error && !result.error) result.error = error;
  return result;
}

}  // namespace transfer
