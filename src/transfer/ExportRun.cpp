/*
 * Runs exports: grid rows are translated to and from the settings' export_order and export_field,
 * ExportFieldList turns those into the field numbers to write, and WriteExport writes the table's
 * records as delimited text or as a new dBase table. Both writers move the table to its first
 * record and take RecordCount steps, reporting progress at each one. Text goes through
 * store::ReplacingFile and FinishReplacingFile; a dBase export is built as a temporary table
 * beside the target and renamed onto it. RunExport wraps WriteExport for the workspace, ending a
 * running search around an entire export and turning database errors into the returned message.
 */
#include "transfer/ExportRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "store/CollectionTable.h"
#include "store/WholeFile.h"
#include "store/Windows1252.h"
#include "transfer/DelimitedWriter.h"

namespace transfer {

using namespace Qt::Literals::StringLiterals;

namespace {

// The number of fields in the grid and in settings.fields.
constexpr int kRows = store::kFieldCount;

// number is 1-based: field 1 is fields[0].
const QString& Title(const store::DatabaseSettings& settings, int number) {
  return settings.fields[static_cast<size_t>(number - 1)].title;
}

QString Yes(bool flag) { return flag ? u"Yes"_s : u"No"_s; }

// Text written in pieces of this size keeps memory flat on a large collection.
constexpr qsizetype kFlushSize = 1 << 16;

QString WriteFailed(const QString& path, const QString& why) {
  return u"The export file %1 could not be written: %2.  Nothing was saved under that name."_s.arg(
      QDir::toNativeSeparators(path), why);
}

// Allows the byte path only for printable ASCII short enough that, even if every byte were a
// quote, the doubled text plus two wrapping quotes fits kMaxQuotedLength: 126 bytes give 254 and
// pass, 127 give 256 and do not. Quoted's cut is therefore never reached on this path.
bool IsShortAscii(std::string_view raw) {
  if (raw.size() * 2 + 2 > DelimitedWriter::kMaxQuotedLength) return false;
  for (const char c : raw) {
    if (static_cast<uint8_t>(c) >= 0x80 || static_cast<uint8_t>(c) < 0x20) return false;
  }
  return true;
}

// Trimming before doubling gives the same text as Quoted's doubling before trimming, since
// doubling adds only quotes, never blanks.
void AppendQuotedAscii(std::string_view raw, QByteArray& out) {
  size_t begin = 0;
  size_t end = raw.size();
  while (begin < end && raw[begin] == ' ') ++begin;
  while (end > begin && raw[end - 1] == ' ') --end;
  out.append('"');
  for (size_t i = begin; i < end; ++i) {
    out.append(raw[i]);
    if (raw[i] == '"') out.append('"');
  }
  out.append('"');
}

// A date as DateDisplay::FormatPadded writes it, without building a pattern and a QString
// for every record: the order and separator of one of the twelve formats.
struct PaddedDateForm {
  bool day_first;
  char separator;

  // nullopt when the display value names no known format or its separator is not a one-byte ASCII
  // character; dates then take the general path.
  static std::optional<PaddedDateForm> Of(const store::DateDisplay& dates) {
    const store::DateFormat* format = store::DateFormatByValue(dates.value());
    if (format == nullptr || format->separator.unicode() >= 0x80) return std::nullopt;
    return PaddedDateForm{format->day_first, static_cast<char>(format->separator.unicode())};
  }
};

// Numbers as QString::number(value, 'g', 15) writes them, and dates in `padded`'s form, quoted,
// straight into `out`. False when the value needs the general way (a date format of the
// platform's, a number the short form cannot hold).
bool AppendQuotedValue(const dbase::Table& table, int field, store::FieldKind kind,
                       const std::optional<PaddedDateForm>& padded, QByteArray& out) {
  // Room for a padded date (10 characters) or a 15-digit number with sign, point and exponent.
  char text[48];
  int length = 0;
  // A blank field of any kind is written as "".
  if (table.IsBlank(field)) {
    length = 0;
  } else if (kind == store::FieldKind::kDate) {
    const int32_t jdn = table.GetDate(field);
    if (!padded) return false;
    // A day number of 0 gives an empty quoted value, as ExportText does.
    if (jdn != 0) {
      int year = 0, month = 0, day = 0;
      QDate::fromJulianDay(jdn).getDate(&year, &month, &day);
      // Years outside 0..9999 do not come out as four digits under %04d, so they take the general
      // path.
      if (year < 0 || year > 9999) return false;
      // Example: day 5, month 3, year 987, day first with '-', gives 05-03-0987.
      length = std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", padded->day_first ? day : month,
                             padded->separator, padded->day_first ? month : day, padded->separator,
                             year);
    }
  } else {
    const double value = table.GetNumber(field);
    // 15 significant digits in the shortest of fixed and exponent form, trailing zeros dropped:
    // 2.50 becomes 2.5.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    if (error != std::errc()) return false;
    length = static_cast<int>(end - text);
    // Qt writes an exponent with at least two digits, as printf does.
    for (int i = 0; i < length; ++i) {
      // Any exponent form, e.g. 1e+20, is handed to QString::number on the general path.
      if (text[i] == 'e') return false;
    }
  }
  out.append('"');
  out.append(text, length);
  out.append('"');
  return true;
}

// Writes the optional label line, then one CR LF line per record visited, flushing in 64 KiB
// pieces. A failed write ends the loop; the message is built from file.errorString().
std::optional<QString> WriteText(dbase::Table& table, const ExportJob& job,
                                 const store::DateDisplay& dates, const ExportProgressFn& progress,
                                 qint64 total) {
  const std::unique_ptr<QFileDevice> replacing = store::ReplacingFile(job.path);
  QFileDevice& file = *replacing;
  if (!file.open(QIODevice::WriteOnly)) return WriteFailed(job.path, file.errorString());
  std::vector<int> index;
  std::vector<store::FieldKind> kinds;
  // index holds the table's column for each job field and kinds its kind, both in job order.
  for (const int number : job.fields) {
    index.push_back(table.FieldIndex(store::FieldByNumber(number).name));
    kinds.push_back(store::FieldByNumber(number).kind);
  }
  const std::optional<PaddedDateForm> padded = PaddedDateForm::Of(dates);
  QByteArray out;
  const auto flush = [&]() {
    if (file.write(out) != out.size()) return false;
    out.clear();
    return true;
  };
  if (job.title_line) DelimitedWriter::AppendLine(job.labels, out);
  qint64 step = 0;
  table.First();
  for (; step < total; ++step) {
    if (progress) progress(step + 1, total);
    // At eof or on an empty table the step still reports progress but writes nothing and does not
    // move the table.
    if (table.eof() || table.IsEmpty()) continue;
    for (size_t i = 0; i < index.size(); ++i) {
      if (i > 0) out.append(',');
      // Plain ASCII text short enough for the cap is quoted as bytes: the same result as
      // DelimitedWriter::Quoted without a trip through QString for every field.
      if (kinds[i] == store::FieldKind::kText) {
        const std::string raw = table.GetText(index[i]);
        if (IsShortAscii(raw)) {
          AppendQuotedAscii(raw, out);
          continue;
        }
      } else if (AppendQuotedValue(table, index[i], kinds[i], padded, out)) {
        continue;
      }
      // The general path: ExportText, then Quoted, which also cuts long values and handles
      // non-ASCII text.
      out.append(DelimitedWriter::Quoted(ExportText(table, index[i], kinds[i], dates)).toUtf8());
    }
    out.append("\r\n");
    // Written only once kFlushSize bytes have gathered, not after every record.
    if (out.size() >= kFlushSize && !flush()) break;
    table.Next();
  }
  if (!flush() || !store::FinishReplacingFile(file)) {
    return WriteFailed(job.path, file.errorString());
  }
  return std::nullopt;
}

// Builds a new table under a temporary name in the target's folder, copies each visited record's
// job fields into it in bulk, then renames it onto the target. The process id in the name keeps it
// apart from the temporary table of any other running process.
std::optional<QString> WriteDbase(dbase::Table& table, const ExportJob& job,
                                  const ExportProgressFn& progress, qint64 total, dbase::Env* env) {
  const std::string target = QFile::encodeName(job.path).toStdString();
  const QFileInfo info(job.path);
  // Beside the target, under a name of its own: the engine also clears the .MDX of a table's
  // stem, which must not be one of the user's.
  const std::string temp =
      QFile::encodeName(
          info.dir().filePath(u"~qcexport-%1.DBF"_s.arg(QCoreApplication::applicationPid())))
          .toStdString();
  std::vector<dbase::FieldDef> defs;
  std::vector<int> index;
  for (const int number : job.fields) {
    const store::FieldInfo& f = store::FieldByNumber(number);
    // Text maps to character, whole number to integer, money to float, and every other kind to
    // date.
    const dbase::FieldKind kind = f.kind == store::FieldKind::kText ? dbase::FieldKind::kCharacter
                                  : f.kind == store::FieldKind::kWholeNumber
                                      ? dbase::FieldKind::kInteger
                                  : f.kind == store::FieldKind::kMoney ? dbase::FieldKind::kFloat
                                                                       : dbase::FieldKind::kDate;
    defs.push_back(dbase::MakeFieldDef(std::string(f.name), kind, f.width));
    index.push_back(table.FieldIndex(f.name));
  }
  try {
    // A table another program holds open is not replaced under it.
    std::unique_ptr<dbase::File> held;
    // An existing target is opened and an exclusive lock on its open-lock byte is tried once; held
    // keeps that lock until the outer try block ends, after the rename.
    if (env->Exists(target)) {
      held = env->Open(target, dbase::OpenMode::kReadWrite);
      if (!held->Lock(dbase::kOpenLockByte, 1, dbase::LockKind::kExclusive, false)) {
        return WriteFailed(job.path, u"the file is in use"_s);
      }
    }
    // Any exception from creating, copying or renaming removes the temporary table and is
    // rethrown; the outer catch turns a DatabaseError into the message.
    try {
      dbase::Table::Create(temp, defs, env);
      {
        // out is destroyed when this block ends, before the Rename below.
        auto out = dbase::Table::Open(temp, dbase::OpenAccess::kExclusive, env);
        out->BeginBulk();
        table.First();
        for (qint64 step = 0; step < total; ++step) {
          if (progress) progress(step + 1, total);
          if (table.eof() || table.IsEmpty()) continue;
          out->Insert();
          for (size_t i = 0; i < index.size(); ++i) {
            const int from = index[i];
            const int to = static_cast<int>(i);
            // A blank source field is left unset in the new record.
            if (table.IsBlank(from)) continue;
            // Numeric letters 'N' and 'F' take numbers, 'D' takes dates, any other type takes the
            // stored text bytes.
            switch (defs[i].type) {
              case 'D':
                out->SetDate(to, table.GetDate(from));
                break;
              case 'N':
              case 'F':
                out->SetNumber(to, table.GetNumber(from));
                break;
              default:
                out->SetText(to, table.GetText(from));
                break;
            }
          }
          out->Post();
          table.Next();
        }
        out->EndBulk();
      }
      env->Rename(temp, target);
    } catch (...) {
      env->Remove(temp);
      throw;
    }
  } catch (const dbase::DatabaseError& e) {
    return WriteFailed(job.path, store::ErrorText(e));
  }
  return std::nullopt;
}

}  // namespace

// Uses export_order only when the positions are 1..kRows once each: a set of kRows distinct values
// from 1 to kRows can be nothing else. If two fields share position 3, say, the set is too small
// and rows follow field order.
ExportRows ExportRowsFromSettings(const store::DatabaseSettings& settings) {
  std::set<int> positions;
  for (const store::FieldLayout& f : settings.fields) positions.insert(f.export_order);
  const bool ordered =
      positions.size() == kRows && *positions.begin() == 1 && *positions.rbegin() == kRows;
  ExportRows rows;
  for (int n = 1; n <= kRows; ++n) {
    const store::FieldLayout& f = settings.fields[static_cast<size_t>(n - 1)];
    const int row = ordered ? f.export_order - 1 : n - 1;
    rows[static_cast<size_t>(row)] = ExportRow{f.title, Yes(f.export_field)};
  }
  return rows;
}

ExportRows DefaultExportRows(const store::DatabaseSettings& settings) {
  ExportRows rows;
  for (int n = 1; n <= kRows; ++n)
    rows[static_cast<size_t>(n - 1)] = {Title(settings, n), u"Yes"_s};
  return rows;
}

// A field whose title appears in no row keeps its stored order and flag.
void StoreExportRows(const ExportRows& rows, store::DatabaseSettings& settings) {
  for (int n = 1; n <= kRows; ++n) {
    store::FieldLayout& f = settings.fields[static_cast<size_t>(n - 1)];
    for (int r = 0; r < kRows; ++r) {
      if (rows[static_cast<size_t>(r)].title != f.title) continue;
      f.export_order = r + 1;
      f.export_field = rows[static_cast<size_t>(r)].flag == u"Yes"_s;
      break;
    }
  }
}

// A move past either end changes nothing and returns row, e.g. row 0 with step -1 returns 0.
int MoveExportRow(ExportRows& rows, int row, int step) {
  const int to = row + step;
  if (row < 0 || row >= kRows || to < 0 || to >= kRows) return row;
  std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(to)]);
  return to;
}

void ToggleExportFlag(ExportRows& rows, int row) {
  if (row < 0 || row >= kRows) return;
  QString& flag = rows[static_cast<size_t>(row)].flag;
  flag = flag == u"Yes"_s ? u"No"_s : u"Yes"_s;
}

// For each position 1..kRows every field is checked, so fields sharing a position are listed in
// field-number order, and a position outside 1..kRows is never listed.
std::vector<int> ExportFieldList(const store::DatabaseSettings& settings) {
  std::vector<int> list;
  for (int position = 1; position <= kRows; ++position) {
    for (int n = 1; n <= kRows; ++n) {
      const store::FieldLayout& f = settings.fields[static_cast<size_t>(n - 1)];
      if (f.export_order == position && f.export_field) list.push_back(n);
    }
  }
  if (list.size() > kRows) list.resize(kRows);
  return list;
}

QString ExportText(const dbase::Table& table, int table_field, store::FieldKind kind,
                   const store::DateDisplay& dates) {
  if (table.IsBlank(table_field)) return {};
  switch (kind) {
    case store::FieldKind::kText:
      // Stored text is Windows-1252 bytes, decoded here to QString.
      return store::FromWindows1252(table.GetText(table_field));
    case store::FieldKind::kWholeNumber:
    case store::FieldKind::kMoney:
      return QString::number(table.GetNumber(table_field), 'g', 15);
    case store::FieldKind::kDate: {
      const int32_t jdn = table.GetDate(table_field);
      // A four-digit year: a two-digit one would lose the century on the way back in.
      return jdn == 0 ? QString() : dates.FormatPadded(QDate::fromJulianDay(jdn));
    }
  }
  return {};
}

QStringList ExportLabels(const std::vector<int>& fields, const store::DatabaseSettings& settings) {
  QStringList labels;
  // The display flag chooses between the field's title and its dBase name.
  for (const int n : fields) {
    labels << (settings.fields[static_cast<size_t>(n - 1)].display ? Title(settings, n)
                                                                   : store::FieldName(n));
  }
  return labels;
}

std::optional<QString> WriteExport(dbase::Table& table, const ExportJob& job,
                                   const store::DateDisplay& dates,
                                   const ExportProgressFn& progress, dbase::Env* env) {
  // Taken once, so either writer runs exactly this many steps even if the table reaches its end
  // sooner.
  const qint64 total = table.RecordCount();
  if (job.dbase) return WriteDbase(table, job, progress, total, env);
  return WriteText(table, job, dates, progress, total);
}

std::optional<QString> RunExport(store::Workspace& workspace, const ExportJob& job,
                                 const ExportProgressFn& progress) {
  // The search is ended only for an entire export while one is running, and switched back on
  // afterwards.
  const bool restore_search = job.entire && workspace.search_on();
  if (restore_search) workspace.DoEndSearch();
  dbase::Table* table = workspace.MyTable();
  std::optional<QString> error;
  if (table != nullptr) {
    // Controls stay disabled while the records are read and are enabled again after a
    // DatabaseError too, whose text becomes the returned message.
    table->DisableControls();
    try {
      error = WriteExport(*table, job, store::CurrentDateDisplay(), progress);
    } catch (const dbase::DatabaseError& e) {
      error = store::ErrorText(e);
    }
    table->EnableControls();
  }
  if (restore_search) {
    workspace.EnableEndSearch();
    // After the search is restored, the table is put back on its first record.
    if (workspace.MyTable() != nullptr) workspace.MyTable()->First();
  }
  return error;
}

}  // namespace transfer
