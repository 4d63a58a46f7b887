#include "store/LegacyConversion.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <memory>
#include <string>

#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "dbase/FieldCodec.h"
#include "store/CollectionTable.h"
#include "store/DatabasePaths.h"
#include "store/FieldTable.h"
#include "store/WholeFile.h"

namespace store {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kConvert = QStringLiteral("Convert");

// Fields 2.. of each old layout; the first field is not looked at.
constexpr std::array<std::string_view, 16> kV2Names{
    "Country",     "FaceValue",    "Year",   "Condition",   "MintMark",  "PurchasePrice",
    "MarketValue", "PremiumValue", "Topic",  "Description", "PurchDate", "Miscellaneous",
    "Quantity",    "Comment",      "YearBC", "YearApprox"};
constexpr std::array<std::string_view, 21> kV1Names{
    "Country",    "FaceValue", "Year",       "Condition", "MintMark",   "PurchasePr", "MarketValu",
    "PremiumVal", "Topic",     "Descriptio", "PurchDay",  "PurchMonth", "PurchYear",  "Commemorat",
    "Controller", "Gold",      "Silver",     "Quantity",  "Comment",    "YearBC",     "YearApprox"};

// Old field positions (0-based, the unexamined first field is 0).
namespace v2 {
constexpr int kFirstCopied = 1;  // Country .. Comment are fields 1..14 of the new record
constexpr int kYearBC = 15;
constexpr int kYearApprox = 16;
}  // namespace v2
namespace v1 {
constexpr int kCountry = 1;  // Country .. Descriptio are fields 1..10 of the new record
constexpr int kPurchDay = 11;
constexpr int kPurchMonth = 12;
constexpr int kPurchYear = 13;
constexpr int kCommemorat = 14;
constexpr int kController = 15;
constexpr int kGold = 16;
constexpr int kSilver = 17;
constexpr int kQuantity = 18;
constexpr int kComment = 19;
constexpr int kYearBC = 20;
constexpr int kYearApprox = 21;
}  // namespace v1

// New field positions (0-based): field number - 1.
constexpr int kYear = 2;
constexpr int kPurchDate = 10;
constexpr int kMiscellane = 11;
constexpr int kQuantity = 12;
constexpr int kComment = 13;
constexpr int kYearApprox = 14;

bool SameName(std::string_view stored, std::string_view wanted) {
  // dBase keeps at most 10 characters of a name.
  stored = stored.substr(0, 10);
  wanted = wanted.substr(0, 10);
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(stored[i]) != lower(wanted[i])) return false;
  }
  return true;
}

template <size_t N>
bool HasLayout(const QString& path, const std::array<std::string_view, N>& names) {
  const QString full = AbsolutePath(path);
  if (!CompanionExists(BasePathOf(full) + u".MDX"_s)) RemoveMDXByte(full);
  try {
    const auto table = dbase::Table::Open(NativePath(full), dbase::OpenAccess::kReadOnly);
    if (table->field_count() != static_cast<int>(N) + 1) return false;
    for (size_t i = 0; i < N; ++i) {
      if (!SameName(table->field(static_cast<int>(i) + 1).name, names[i])) return false;
    }
    return true;
  } catch (const dbase::DatabaseError&) {
    return false;
  }
}

// A text copied into a field of the new record: numbers and dates are converted by the
// engine from the old field's stored form.
void CopyText(const dbase::Table& from, int from_field, dbase::Table& to, int to_field) {
  to.SetText(to_field, from.GetText(from_field));
}

// Steps shared by both layouts: the approximate-year flag and the era after the year.
void SetYearFields(const dbase::Table& from, int year_bc, int year_approx, dbase::Table& to) {
  const QString approx =
      QString::fromLatin1(dbase::TrimBlanks(from.GetText(year_approx))).toUpper();
  to.SetText(kYearApprox, approx == u"ABOUT"_s ? "Yes" : "No");
  // The year as the new field holds it (cut to its width), then the era: "300" and "BC" give
  // "300 BC"; no era leaves the year as it was.
  const std::string year = to.GetText(kYear) + " " + from.GetText(year_bc);
  to.SetText(kYear, dbase::TrimBlanks(year));
}

// Opens the old table and appends a new record for each of its records, filled by `fill`.
template <typename Fill>
qint64 AppendAll(const QString& path, dbase::Table& table, const ConversionObserver& observer,
                 Fill fill) {
  const auto old = dbase::Table::Open(NativePath(AbsolutePath(path)), dbase::OpenAccess::kReadOnly);
  const qint64 total = old->RecordCount();
  qint64 done = 0;
  table.BeginBulk();
  try {
    for (old->First(); !old->eof() && !old->IsEmpty(); old->Next()) {
      table.Insert();
      fill(*old, table);
      table.Post();
      ++done;
      if (observer) observer(ConversionStep::kRecordPosted, done, total);
    }
  } catch (...) {
    if (table.state() != dbase::Table::State::kBrowse) table.Cancel();
    table.EndBulk();
    throw;
  }
  table.EndBulk();
  return done;
}

// Records in the .DBF at `path`, deleted ones included.
uint32_t RecordsInFile(const QString& path) {
  return dbase::DbfFile::Open(dbase::Env::Default(), NativePath(path), false)->record_count();
}

// Cuts the collection at `path` back to its first `records` records. Needs the table to itself
// (throws dbase::DatabaseError while another open holds it); its index no longer matches then,
// and the next open rebuilds it.
void CutBack(const QString& path, uint32_t records) {
  const auto held = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kExclusive);
  const auto file = dbase::DbfFile::Open(dbase::Env::Default(), NativePath(path), true);
  if (file->record_count() > records) file->TruncateTo(records);
}

struct Journal {
  QString collection;
  uint32_t records = 0;
};

std::optional<Journal> ReadJournal(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  Journal journal;
  bool has_records = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QStringView key = QStringView(line).left(eq);
    const QStringView value = QStringView(line).mid(eq + 1);
    if (key == u"collection") journal.collection = value.toString();
    if (key == u"records") journal.records = value.toUInt(&has_records);
  }
  if (journal.collection.isEmpty() || !has_records) return std::nullopt;
  return journal;
}

// Written whole and flushed to the disk, or not at all.
void WriteJournal(const QString& path, const Journal& journal) {
  const QByteArray text = (u"collection="_s + journal.collection + u"\nrecords="_s +
                           QString::number(journal.records) + u'\n')
                              .toUtf8();
  if (const std::optional<QString> why = WriteWholeFile(path, text)) {
    throw dbase::DatabaseError(
        (u"The conversion journal "_s + path + u" could not be written: "_s + *why).toStdString());
  }
}

}  // namespace

bool CheckDBaseFormatV2(const QString& path) { return HasLayout(path, kV2Names); }
bool CheckDBaseFormatV1(const QString& path) { return HasLayout(path, kV1Names); }

std::optional<QDate> V1PurchaseDate(std::string_view day, std::string_view month,
                                    std::string_view year, const QDate& today) {
  static constexpr std::array<std::string_view, 12> kMonths{
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  day = day.substr(0, 4);
  month = month.substr(0, 4);
  year = year.substr(0, 4);
  std::string month_text(month);
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (month == kMonths[i]) month_text = std::to_string(i + 1);
  }
  // Digits only, of the given counts; -1 otherwise.
  const auto number = [](std::string_view text, size_t min_digits, size_t max_digits) {
    text = dbase::TrimBlanks(text);
    if (text.size() < min_digits || text.size() > max_digits) return -1;
    int value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const int d = number(day, 1, 2);
  const int m = number(month_text, 1, 2);
  int y = -1;
  if (dbase::TrimBlanks(year).size() == 4) {
    y = number(year, 4, 4);
  } else if (const int yy = number(year, 1, 2); yy >= 0) {
    y = today.year() - ((today.year() - yy) % 100 + 100) % 100;
  }
  if (d < 0 || m < 0 || y < 0) return std::nullopt;
  const QDate date(y, m, d);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::string V1Miscellaneous(std::string_view commemorative, std::string_view controller,
                            std::string_view gold, std::string_view silver) {
  std::string text;
  if (commemorative == "Yes") text += "Commemorative, ";
  if (controller == "Yes") text += "Controller, ";
  if (gold == "Yes") text += "Gold, ";
  if (silver == "Yes") text += "Silver, ";
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

qint64 ConvertV2(const QString& path, dbase::Table& table, const ConversionObserver& observer) {
  return AppendAll(path, table, observer, [](const dbase::Table& old, dbase::Table& coin) {
    // Country .. Comment stand in the same order in both layouts.
    for (int i = 0; i <= kComment; ++i) CopyText(old, v2::kFirstCopied + i, coin, i);
    SetYearFields(old, v2::kYearBC, v2::kYearApprox, coin);
  });
}

qint64 ConvertV1(const QString& path, dbase::Table& table, const ConversionObserver& observer) {
  const QDate today = QDate::currentDate();
  return AppendAll(path, table, observer, [&today](const dbase::Table& old, dbase::Table& coin) {
    for (int i = 0; i < 10; ++i) CopyText(old, v1::kCountry + i, coin, i);  // .. Descriptio
    CopyText(old, v1::kQuantity, coin, kQuantity);
    CopyText(old, v1::kComment, coin, kComment);
    // A day, month and year that make no date leave the purchase date empty; the record
    // itself is kept.
    if (const auto date = V1PurchaseDate(old.GetText(v1::kPurchDay), old.GetText(v1::kPurchMonth),
                                         old.GetText(v1::kPurchYear), today)) {
      coin.SetDate(kPurchDate, static_cast<int32_t>(date->toJulianDay()));
    }
    coin.SetText(kMiscellane,
                 V1Miscellaneous(old.GetText(v1::kCommemorat), old.GetText(v1::kController),
                                 old.GetText(v1::kGold), old.GetText(v1::kSilver)));
    SetYearFields(old, v1::kYearBC, v1::kYearApprox, coin);
  });
}

LegacyConversion::LegacyConversion(Workspace& workspace, Dialogs& dialogs)
    : workspace_(workspace), dialogs_(dialogs) {}

QString LegacyConversion::DataFile(const QString& file_name) const {
  return FindCompanion(workspace_.data_folder() + u'/' + file_name);
}

QString LegacyConversion::JournalPath(const QString& file_name) const {
  return workspace_.data_folder() + u'/' + TableNameOf(file_name) + u".CNV"_s;
}

bool LegacyConversion::CheckForConversion() {
  // Browse mode promises that nothing changes; the old files wait for a normal start.
  if (workspace_.MyTable() == nullptr || workspace_.browse_mode()) return false;
  bool added = Offer(kV2FileName, &CheckDBaseFormatV2,
                     u"A database from a previous version (2.X) has been detected.  Would you "
                     u"like to convert it now?  NOTE: After conversion the old file will be "
                     u"deleted.  You may wish to make a copy of \"R2OVO.DBF\" first."_s,
                     &ConvertV2);
  added |= Offer(kV1FileName, &CheckDBaseFormatV1,
                 u"A database from a previous version (1.X) has been detected.  Would you like "
                 u"to convert it now?  NOTE: After conversion the old file will be deleted.  You "
                 u"may wish to make a copy of \"VIZO.DBF\" first."_s,
                 &ConvertV1);
  return added;
}

bool LegacyConversion::Recover(const QString& file_name) {
  const QString journal_path = JournalPath(file_name);
  if (!QFileInfo::exists(journal_path)) return true;
  const std::optional<Journal> journal = ReadJournal(journal_path);
  // The old file gone means the conversion was finished: its records are all in. A journal
  // that does not read was never written whole (it is written in one step), so no record was
  // appended under it.
  if (journal && QFileInfo::exists(DataFile(file_name)) && QFileInfo::exists(journal->collection)) {
    WaitCursor wait(dialogs_);
    const bool current = AbsolutePath(workspace_.current_database_path()) == journal->collection;
    if (current) {
      workspace_.CloseTable();
      table_reopened_ = true;
    }
    try {
      CutBack(journal->collection, journal->records);
    } catch (const dbase::DatabaseError&) {
      // Held by another program: the old file waits for a start that has the table to itself.
      if (current) workspace_.OpenTable();
      return false;
    }
    if (current) workspace_.OpenTable();
  }
  return QFile::remove(journal_path);
}

bool LegacyConversion::Offer(const QString& file_name, bool (*check)(const QString&),
                             const QString& question, Converter convert) {
  if (!Recover(file_name)) return false;
  const QString path = DataFile(file_name);
  if (!QFileInfo::exists(path) || !check(path)) return false;
  if (!dialogs_.Ask(kConvert, question)) return false;

  const QString collection = AbsolutePath(workspace_.current_database_path());
  const QString journal_path = JournalPath(file_name);
  converting_ = file_name;
  WaitCursor wait(dialogs_);
  // The records go in through a table object of the conversion's own that has the collection
  // to itself, so that nobody else's records come between them and they can be cut off again
  // as one block. MyTable is open again afterwards, whatever happens.
  workspace_.CloseTable();
  table_reopened_ = true;
  std::optional<uint32_t> records_before;  // set once the journal is written
  // Cuts off what the conversion appended, then the journal. When even that fails, the
  // journal stays for the next start to finish the job.
  const auto undo = [&] {
    if (!records_before) return;
    try {
      CutBack(collection, *records_before);
      QFile::remove(journal_path);
    } catch (const dbase::DatabaseError&) {
    }
  };
  try {
    auto table = dbase::Table::Open(NativePath(collection), dbase::OpenAccess::kExclusive);
    const uint32_t records = RecordsInFile(collection);
    WriteJournal(journal_path, Journal{collection, records});
    records_before = records;
    if (observer_) observer_(ConversionStep::kJournalWritten, 0, 0);
    convert(path, *table, observer_);
    table.reset();
    if (observer_) observer_(ConversionStep::kRecordsPosted, 0, 0);
  } catch (...) {
    undo();
    workspace_.OpenTable();
    throw;
  }

  // Deleting the old file is the moment the conversion is done.
  QFile old(path);
  if (!old.remove()) {
    // Kept, the old file would be converted a second time: the conversion is undone instead.
    const QString reason = old.errorString();
    undo();
    workspace_.OpenTable();
    wait.End();
    dialogs_.ShowMessage(u"Error"_s,
                         u"The file "_s + path + u" could not be deleted ("_s + reason +
                             u"), so it has not been converted."_s,
                         MessageIcon::kError);
    return false;
  }
  if (observer_) observer_(ConversionStep::kOldFileDeleted, 0, 0);
  QFile::remove(journal_path);
  workspace_.OpenTable();
  return true;
}

}  // namespace store
