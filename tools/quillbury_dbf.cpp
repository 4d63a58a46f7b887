// quillbury-dbf: looks into and maintains Quillbury tables (.DBF with their .MDX) from a shell,
// through the same engine the program uses. The usage text below is the reference.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DelimitedText.h"
#include "dbase/Companion.h"
#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "dbase/Expression.h"
#include "dbase/FieldCodec.h"
#include "dbase/Key.h"
#include "dbase/MdxFile.h"
#include "dbase/Table.h"
#include "dbase/Value.h"

namespace {

using dbase::DatabaseError;
using dbase::FieldDef;

// Printed to standard output for --help and -h, and to standard error after the message of any
// UsageError, with exit status 2.
constexpr char kUsage[] = R"(usage: quillbury-dbf COMMAND FILE [ARGUMENTS]

commands:
  info FILE                    the header, the fields, the index tags and the record counts
  dump FILE [--tag NAME] [--deleted]
                               the records as ASCII delimited text, in record order or in the
                               order of the index tag NAME; --deleted adds the deleted records
  check FILE                   verifies the production index (.MDX) against the table; prints
                               "ok", or the first mismatch of each tag and exits with 1
  reindex FILE                 rebuilds every index tag (needs exclusive use of the table)
  pack FILE                    removes the deleted records for good (needs exclusive use)
  create FILE FIELD:TYPE:WIDTH[:DEC]...
                               a new empty table; an existing file is not replaced. TYPE is C,
                               N, F, D or L; the width of D (8) and of L (1) may be left out;
                               field names are stored in upper case
  append FILE                  adds the records read as ASCII delimited text from standard
                               input; on a bad line it stops, and the records before it stay
  index FILE TAG EXPRESSION    adds a tag on a dBase key expression to the production index
  --help                       this text
  --version                    the version of the program

ASCII delimited text: one record per line, the fields in table order, every value in double
quotes, the values separated by commas. A double quote inside a value is written twice ("").
Lines end at CR, LF or CRLF (dump writes LF); a line end inside quotes belongs to the value.
Character values are the stored bytes (Windows-1252) without trailing blanks; on append a longer
value is cut to the field width. Numbers are written as stored, with '.' as the decimal point;
dates as YYYY-MM-DD; logical values as T, F or ?. An empty value is a blank field.
With --deleted, dump puts one more value before the fields: "*" for a deleted record, "" for a
live one.

exit status: 0 done, 1 an error (a table fault, a failed check, a bad input line), 2 a usage
error.
)";

// Raised for a bad command line; main catches it apart from the other errors, so it can print the
// usage text and exit with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every file lookup and open in this tool goes through this one shared environment.
dbase::Env* env() { return dbase::Env::Default(); }

// Writes the given number of upper-case hex digits, most significant first: Hex(0x8B) gives 0x8B
// and Hex(3) gives 0x03.
std::string Hex(unsigned value, int digits = 2) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int i = digits - 1; i >= 0; --i) s += kDigits[(value >> (4 * i)) & 0xF];
  return s;
}

// Pads with blanks up to width but never cuts, so a longer label just pushes its value to the
// right.
std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Each byte goes through unsigned char, so bytes above 0x7F never reach toupper as negative
// values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The production index beside a table: its name up to the first '.', then ".MDX", in any
// letter case (tables copied from DOS disks often come in lower case). Empty when not found.
std::string FindIndexFile(const std::string& dbf_path) {
  const std::string path = dbase::FindCompanionFile(env(), dbase::TableBasePath(dbf_path) + ".MDX");
  return env()->Exists(path) ? path : std::string();
}

// ---- Field values as text

std::string Trimmed(std::string_view s) {
  // Cuts blanks at both ends; a value made only of blanks gives an empty string, which dump writes
  // as an empty value.
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// A field as dump writes it: character text without trailing blanks, numbers and logicals as
// stored, dates as YYYY-MM-DD. A date that is not one is shown as stored rather than hidden.
std::string FieldText(const FieldDef& field, const char* record) {
  const std::string_view raw = dbase::RawField(field, record);
  switch (field.type) {
    case 'C':
      return dbase::DecodeField(field, record).text;
    case 'D': {
      int32_t jdn = 0;
      // A stored value that DtosToDate rejects is shown trimmed, just as it is stored.
      if (!dbase::DtosToDate(raw, &jdn)) return Trimmed(raw);
      // A day number of zero is written as an empty value; any other day has its stored YYYYMMDD
      // digits regrouped as YYYY-MM-DD.
      if (jdn == 0) return {};
      return std::string(raw.substr(0, 4)) + "-" + std::string(raw.substr(4, 2)) + "-" +
             std::string(raw.substr(6, 2));
    }
    default:
      return Trimmed(raw);
  }
}

// ---- info

std::string LanguageDriverName(uint8_t id) {
  // Names the header's language driver byte for info; 0x03 and 0x57 both read as Windows-1252, and
  // any byte not listed reads as unknown.
  switch (id) {
    case 0x00:
      return "none";
    case 0x01:
      return "DOS code page 437";
    case 0x02:
      return "DOS code page 850";
    case 0x03:
    case 0x57:
      return "Windows-1252";
    case 0xC8:
      return "Windows-1250";
    case 0xC9:
      return "Windows-1251";
    default:
      return "unknown";
  }
}

// Names the header's version byte; a byte not listed falls back to the family name.
std::string VersionName(uint8_t version) {
  switch (version) {
    case 0x03:
      return "dBase III/IV, no memo";
    case 0x83:
      return "dBase III with memo";
    case 0x8B:
      return "dBase IV with memo";
    default:
      return "dBase III/IV family";
  }
}

// What the index is, and what an open of the table does with it: the very test the engine
// makes when it opens the table.
std::string StampText(const dbase::MdxStamp& stamp, uint32_t records, int64_t table_time) {
  // An empty fault from StampFault is shown as up to date; any other fault gets a note on what
  // each kind of open does with the index.
  const std::string fault = dbase::StampFault(stamp, records, table_time);
  if (fault.empty()) return "up to date";
  return fault +
         "; a writable open rebuilds it, a read-only open orders the records itself and "
         "leaves it as it is";
}

// Reports from two views of one file: the raw header through DbfFile, and the fields, tags and
// visible record count through a read-only Table.
int Info(const std::string& path) {
  auto dbf = dbase::DbfFile::Open(env(), path, /*writable=*/false);
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kReadOnly);
  auto line = [](const std::string& label, const std::string& value) {
    std::cout << Padded(label + ":", 18) << value << '\n';
  };
  // Leaves room for YYYY-MM-DD; snprintf cuts rather than overflows if a header field prints
  // longer.
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", dbf->update_year(), dbf->update_month(),
                dbf->update_day());
  line("table", path);
  line("version", Hex(dbf->version()) + " (" + VersionName(dbf->version()) + ")");
  line("last update", date);
  // Both counts are shown, since the header's count can differ from the records the file holds.
  line("records", std::to_string(dbf->record_count()) + " in the file, " +
                      std::to_string(dbf->header_record_count()) + " in the header");
  line("header length", std::to_string(dbf->header_length()));
  line("record length", std::to_string(dbf->record_length()));
  line("language driver",
       Hex(dbf->language_driver()) + " (" + LanguageDriverName(dbf->language_driver()) + ")");
  std::string index = dbf->mdx_flag() ? "yes" : "no";
  // The index line grows in steps: the flag, then the file found, then either its stamp state or
  // the reason it cannot be read.
  if (dbf->mdx_flag()) {
    const std::string mdx_path = FindIndexFile(path);
    if (mdx_path.empty()) {
      index += ", but the .MDX file is missing";
    } else {
      index += ", " + mdx_path;
      try {
        auto mdx = dbase::MdxFile::Open(env(), mdx_path, /*writable=*/false);
        index +=
            ", " + StampText(mdx->ReadStamp(), dbf->record_count(), dbf->file().ModifiedTime());
      } catch (const DatabaseError& e) {
        // The rest of the report is still worth having; the table opens without the index.
        index += std::string(", which cannot be read: ") + e.what();
      }
    }
  }
  line("production index", index);

  std::cout << "fields:\n";
  for (const FieldDef& f : table->fields()) {
    std::cout << "  " << Padded(f.name, 11) << f.type << ' ' << Padded(std::to_string(f.width), 4)
              << f.decimals << '\n';
  }
  std::cout << "tags:" << (table->tag_count() == 0 ? " none" : "") << '\n';
  for (int t = 0; t < table->tag_count(); ++t) {
    const dbase::TagInfo& tag = table->tag(t);
    std::cout << "  " << Padded(tag.name, 11) << static_cast<char>(tag.key_type) << ' '
              << Padded(std::to_string(tag.key_length), 4) << tag.expression
              << (tag.descending ? "  (descending)" : "") << (tag.unique ? "  (unique)" : "")
              << '\n';
  }
  line("records in view", std::to_string(table->RecordCount()));
  return 0;
}

// ---- dump

int Dump(const std::string& path, const std::string& tag, bool with_deleted) {
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kReadOnly);
  // The table refuses an unknown tag, and orders the records itself when its index is out of
  // step with them.
  if (!tag.empty()) table->SetIndex(tag);
  std::vector<std::string> values;
  std::string out;
  table->ForEachRecord(
      [&](uint32_t, const dbase::RecordView& record) {
        values.clear();
        // With --deleted the marker goes first, so each line holds one value more than the table
        // has fields.
        if (with_deleted) values.push_back(record.deleted() ? "*" : "");
        for (const FieldDef& f : table->fields()) values.push_back(FieldText(f, record.raw()));
        out += quillbury_dbf::FormatDelimited(values);
        out += '\n';
        // Output is gathered and written in chunks of about 64 KiB instead of one write per
        // record; the rest goes out after the walk.
        if (out.size() >= 64 * 1024) {
          std::cout << out;
          out.clear();
        }
        return true;
      },
      with_deleted);
  std::cout << out;
  return 0;
}

// ---- check

bool KindFitsKey(dbase::Value::Kind kind, dbase::KeyType type) {
  // A tag can be checked only when its expression gives the kind of value its key type stores:
  // text for C, numbers for N, dates for D.
  switch (type) {
    case dbase::KeyType::kChar:
      return kind == dbase::Value::Kind::kText;
    case dbase::KeyType::kNumeric:
      return kind == dbase::Value::Kind::kNumber;
    case dbase::KeyType::kDate:
      return kind == dbase::Value::Kind::kDate;
  }
  // Reached only for a key type outside the three cases, which counts as a mismatch.
  return false;
}

std::string ShownKey(dbase::KeyType type, std::string_view key) {
  std::string text = dbase::KeyToText(type, key);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "\"" + text + "\"";
}

// Walks a tag in order and compares each entry with the key its expression gives for the
// record (deleted ones too: dBase keeps them in the index). The tree walk itself checks the
// structure and that the stored entries are in (key, record number) order, so with every key
// right the order is right. Keeps one bit per record, whatever the table size. Returns the
// first disagreement, or nothing.
std::optional<std::string> CheckTag(dbase::MdxFile& mdx, int t, const dbase::Expression& expr,
                                    dbase::DbfFile& dbf) {
  const dbase::TagInfo& tag = mdx.tag(t);
  const uint32_t count = dbf.record_count();
  // Indexed by record number, which starts at 1, so slot 0 stays unused; a table of 3 records
  // needs 4 slots.
  std::vector<bool> seen(static_cast<size_t>(count) + 1);
  // One buffer of record_length bytes is reused for every record read.
  std::string record(static_cast<size_t>(dbf.record_length()), '\0');
  std::optional<std::string> fault;
  // Thrown to end the walk at the first fault.
  struct Stop {};
  try {
    mdx.VerifyEach(t, UINT32_MAX, [&](std::string_view key, uint32_t recno) {
      if (recno < 1 || recno > count) {
        fault = "record " + std::to_string(recno) + " is in the index but not in the table";
        throw Stop{};
      }
      // A record number met twice means one record has two entries in this tag.
      if (seen[recno]) {
        fault = "record " + std::to_string(recno) + " is in the index twice";
        throw Stop{};
      }
      seen[recno] = true;
      // Each entry reads its record again and rebuilds the key from the compiled expression at the
      // tag's key type and length, so the comparison is byte for byte.
      dbf.ReadRecords(recno, 1, record.data());
      const std::string expected =
          dbase::MakeKey(expr.Evaluate(record.data()), tag.key_type, tag.key_length);
      if (key != expected) {
        fault = "record " + std::to_string(recno) + ": the index holds the key " +
                ShownKey(tag.key_type, key) + ", the record gives " +
                ShownKey(tag.key_type, expected);
        throw Stop{};
      }
    });
  } catch (const Stop&) {
    return fault;
  }
  // The walk marks each record it meets; the lowest record never marked is reported as missing.
  for (uint32_t r = 1; r <= count; ++r) {
    if (!seen[r]) return "record " + std::to_string(r) + " is missing from the index";
  }
  return std::nullopt;
}

// Reads the files directly, never through Table: opening a table for writing repairs a stale
// index, and a check must report what is on disk.
int Check(const std::string& path) {
  auto dbf = dbase::DbfFile::Open(env(), path, /*writable=*/false);
  // Readers that trust the header see another number of records than the file holds.
  const bool header_ok = dbf->header_record_count() == dbf->record_count();
  if (!header_ok) {
    std::cerr << "quillbury-dbf: " << path << ": the header says " << dbf->header_record_count()
              << " records, the file holds " << dbf->record_count() << '\n';
  }
  // With no production index, a header mismatch alone decides the status; its message has already
  // been printed.
  if (!dbf->mdx_flag()) {
    if (!header_ok) return 1;
    std::cout << "ok (the table has no production index)\n";
    return 0;
  }
  const std::string mdx_path = FindIndexFile(path);
  // A set flag with no file found ends the check with an error thrown to main, which exits with 1.
  if (mdx_path.empty()) {
    throw dbase::FileError(path,
                           "the header says there is a production index, but the .MDX "
                           "file is missing",
                           dbase::ErrorKind::kNotFound);
  }
  auto mdx = dbase::MdxFile::Open(env(), mdx_path, /*writable=*/false);
  const uint32_t count = dbf->record_count();
  const int tags = mdx->tag_count();

  // Every tag's expression is compiled before any walk. faults and exprs each get exactly one
  // entry per tag, so exprs[t] belongs to tag t.
  std::vector<std::string> faults(static_cast<size_t>(tags));
  std::vector<std::optional<dbase::Expression>> exprs;
  for (int t = 0; t < tags; ++t) {
    const dbase::TagInfo& tag = mdx->tag(t);
    try {
      exprs.emplace_back(dbase::Expression::Compile(tag.expression, dbf->fields()));
    } catch (const DatabaseError& e) {
      exprs.emplace_back(std::nullopt);
      faults[t] = std::string("the expression cannot be evaluated: ") + e.what();
      continue;
    }
    // An expression that compiles but gives the wrong kind of value is dropped, so the walk below
    // skips that tag.
    if (!KindFitsKey(exprs.back()->result_kind(), tag.key_type)) {
      faults[t] = std::string("the expression does not give keys of type ") +
                  static_cast<char>(tag.key_type);
      exprs.back().reset();
    }
  }

  // Starting from the header result, every tag is checked and reported instead of stopping at the
  // first bad tag.
  bool ok = header_ok;
  for (int t = 0; t < tags; ++t) {
    const dbase::TagInfo& tag = mdx->tag(t);
    if (faults[t].empty()) {
      try {
        // A database error thrown during a tag walk becomes that tag's fault, and the other tags
        // are still checked.
        if (auto fault = CheckTag(*mdx, t, *exprs[t], *dbf)) faults[t] = *fault;
      } catch (const DatabaseError& e) {
        faults[t] = e.what();
      }
    }
    if (!faults[t].empty()) {
      std::cerr << "quillbury-dbf: " << mdx_path << ": tag " << tag.name << ": " << faults[t]
                << '\n';
      ok = false;
    }
  }
  if (!ok) return 1;
  // Example: 2 tags on 1 record print ok (2 tags, 1 record).
  std::cout << "ok (" << tags << (tags == 1 ? " tag, " : " tags, ") << count
            << (count == 1 ? " record)" : " records)") << '\n';
  return 0;
}

// ---- reindex, pack, index

int Reindex(const std::string& path) {
  // Exclusive use is taken before anything is rebuilt; a table without tags is not an error and
  // exits with 0.
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kExclusive);
  if (table->tag_count() == 0) {
    std::cout << "the table has no index\n";
    return 0;
  }
  table->RegenerateIndexes();
  std::cout << "rebuilt " << table->tag_count() << (table->tag_count() == 1 ? " tag\n" : " tags\n");
  return 0;
}

int Pack(const std::string& path) {
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kExclusive);
  table->Pack();
  std::cout << table->RecordCount() << " records remain\n";
  return 0;
}

int AddIndex(const std::string& path, const std::string& tag, const std::string& expression) {
  // Shared access is enough here, unlike reindex and pack.
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
  table->AddIndex(tag, expression);
  // The report reads the tag in the last position once AddIndex has returned.
  const dbase::TagInfo& info = table->tag(table->tag_count() - 1);
  std::cout << "added tag " << info.name << " (" << static_cast<char>(info.key_type) << ", "
            << info.key_length << " bytes)\n";
  return 0;
}

// ---- create

int ParseWidth(const std::string& text, const std::string& definition) {
  // At most five digits, so std::stoi cannot overflow an int; signs, points and blanks are
  // refused, which makes -1 and 1.5 usage errors.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw UsageError("\"" + definition + "\": a width or decimal count is a whole number");
  }
  return std::stoi(text);
}

// NAME:TYPE:WIDTH[:DEC]; the width of D and L may be left out.
FieldDef ParseFieldDefinition(const std::string& definition) {
  // Splits on every colon, and the last piece runs to the end: AMOUNT:N:10:2 gives four pieces,
  // and a trailing colon gives an empty last piece.
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t colon = definition.find(':', start);
    pieces.push_back(definition.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Needs two to four pieces, a non-empty name and a one-letter type; A::10 fails on its empty
  // type.
  if (pieces.size() < 2 || pieces.size() > 4 || pieces[0].empty() || pieces[1].size() != 1) {
    throw UsageError("\"" + definition + "\" is not a field (NAME:TYPE:WIDTH[:DEC])");
  }
  FieldDef f;
  f.name = Upper(pieces[0]);
  // The name and type are both upper-cased, so d:d becomes field D of type D, and the width 8 is
  // filled in below.
  f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(pieces[1][0])));
  if (pieces.size() >= 3) {
    f.width = ParseWidth(pieces[2], definition);
  } else if (f.type == 'D') {
    f.width = 8;
  } else if (f.type == 'L') {
    f.width = 1;
  } else {
    throw UsageError("\"" + definition + "\" has no width");
  }
  // Decimals come only from a fourth piece; otherwise they stay as FieldDef sets them.
  if (pieces.size() == 4) f.decimals = ParseWidth(pieces[3], definition);
  return f;
}

// Every definition is parsed before the existence check and the create, so a bad argument stops
// the command before any file is made.
int Create(const std::string& path, const std::vector<std::string>& definitions) {
  std::vector<FieldDef> fields;
  for (const std::string& definition : definitions) {
    fields.push_back(ParseFieldDefinition(definition));
  }
  if (env()->Exists(path))
    throw dbase::FileError(path, "the file exists; it is not replaced",
                           dbase::ErrorKind::kBadArgument);
  dbase::Table::Create(path, fields);
  std::cout << "created " << path << " with " << fields.size()
            << (fields.size() == 1 ? " field\n" : " fields\n");
  return 0;
}

// ---- append

int Append(const std::string& path, std::istream& in) {
  // Each value goes in as text through SetText; an empty value sets the field blank instead.
  auto table = dbase::Table::Open(path, dbase::OpenAccess::kShared);
  const size_t field_count = static_cast<size_t>(table->field_count());
  quillbury_dbf::DelimitedReader reader(in);
  std::vector<std::string> values;
  uint64_t appended = 0;
  // BeginBulk is matched by exactly one EndBulk on every path: in the catch before the rethrow, or
  // after the loop.
  table->BeginBulk();
  try {
    while (reader.Next(&values)) {
      const int line = reader.record_line();
      // A record with the wrong number of values stops the whole append, naming the line on which
      // that record began.
      if (values.size() != field_count) {
        throw quillbury_dbf::DelimitedTextError(
            line, std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") +
                      ", but the table has " + std::to_string(field_count) + " fields");
      }
      try {
        table->Insert();
        for (size_t i = 0; i < field_count; ++i) {
          if (values[i].empty()) {
            table->SetBlank(static_cast<int>(i));
          } else {
            table->SetText(static_cast<int>(i), values[i]);
          }
        }
        table->Post();
      } catch (const DatabaseError& e) {
        // A record left in insert or edit state after a failure is cancelled before the error
        // leaves, so only records already posted remain.
        if (table->state() != dbase::Table::State::kBrowse) table->Cancel();
        throw quillbury_dbf::DelimitedTextError(line, e.what());
      }
      ++appended;
    }
  } catch (const std::exception& e) {
    // The records posted so far stay; the bulk end writes their count and the index stamp.
    table->EndBulk();
    const std::string kept =
        appended == 0   ? "no record was appended"
        : appended == 1 ? "the record before it was appended"
                        : "the " + std::to_string(appended) + " records before it were appended";
    throw DatabaseError(std::string(e.what()) + " (" + kept + ")");
  }
  table->EndBulk();
  std::cout << "appended " << appended << (appended == 1 ? " record\n" : " records\n");
  return 0;
}

// ---- command line

void RequireArgs(const std::vector<std::string>& args, size_t min, size_t max) {
  // args[0] is the command and counts toward min and max, so info FILE needs exactly 2.
  if (args.size() < min) throw UsageError(args[0] + ": missing arguments");
  if (args.size() > max) throw UsageError(args[0] + ": too many arguments");
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command");
  const std::string& command = args[0];
  if (command == "dump") {
    std::vector<std::string> positional = {command};
    std::string tag;
    bool with_deleted = false;
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--deleted") {
        with_deleted = true;
      } else if (a == "--tag") {
        // --tag takes the next argument as its name; --tag= with nothing after it falls through to
        // the unknown-option error.
        if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError("--tag needs a name");
        tag = args[++i];
      } else if (a.rfind("--tag=", 0) == 0 && a.size() > 6) {
        tag = a.substr(6);
      } else if (a.rfind("--", 0) == 0) {
        throw UsageError("dump: unknown option " + a);
      } else {
        // Options and the file may come in any order; the command is positional[0], so exactly one
        // file is allowed.
        positional.push_back(a);
      }
    }
    RequireArgs(positional, 2, 2);
    return Dump(positional[1], tag, with_deleted);
  }
  // Commands that take the file and fixed arguments.
  struct Fixed {
    const char* name;
    size_t arg_count;
    int (*run)(const std::vector<std::string>& args);
  };
  static const Fixed kFixed[] = {
      {"info", 2, [](const auto& a) { return Info(a[1]); }},
      {"check", 2, [](const auto& a) { return Check(a[1]); }},
      {"reindex", 2, [](const auto& a) { return Reindex(a[1]); }},
      {"pack", 2, [](const auto& a) { return Pack(a[1]); }},
      {"append", 2, [](const auto& a) { return Append(a[1], std::cin); }},
      {"index", 4, [](const auto& a) { return AddIndex(a[1], a[2], a[3]); }},
  };
  for (const Fixed& f : kFixed) {
    if (command == f.name) {
      RequireArgs(args, f.arg_count, f.arg_count);
      return f.run(args);
    }
  }
  // create needs at least one field definition and takes any number of them.
  if (command == "create") {
    RequireArgs(args, 3, SIZE_MAX);
    return Create(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  // C stdio sync is turned off, since all output goes through iostreams.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help is honoured only as the first argument, whatever follows it; --version only when it
  // stands alone.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "quillbury-dbf (Quillbury Coins 97) " QUILL_VERSION "\n";
    return 0;
  }
  int status;
  try {
    status = Run(args);
  } catch (const UsageError& e) {
    std::cerr << "quillbury-dbf: " << e.what() << "\n\n" << kUsage;
    status = 2;
  } catch (const quillbury_dbf::DelimitedTextError& e) {
    std::cerr << "quillbury-dbf: " << e.what() << '\n';
    status = 1;
  } catch (const DatabaseError& e) {
    std::cerr << "quillbury-dbf: " << e.what() << '\n';
    status = 1;
  } catch (const std::exception& e) {
    std::cerr << "quillbury-dbf: " << e.what() << '\n';
    status = 1;
  }
  // A failed write to standard output turns any status into 1, since the output may be incomplete.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "quillbury-dbf: cannot write the output\n";
    return 1;
  }
  return status;
}
