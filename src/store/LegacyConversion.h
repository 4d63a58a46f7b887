// Collections kept by versions 1.X and 2.X of the program: R2OVO.DBF (2.X) and VIZO.DBF (1.X)
// in the data folder. At start-up, once the current database is open, each one found with its
// old layout is offered for conversion; its records are appended to MyTable and the old file
// is deleted.
//
// A conversion is all or nothing, even when the program dies half-way. It has the collection
// to itself while it runs, and before the first record is appended a journal beside the old
// file (R2OVO.CNV, VIZO.CNV) records which collection receives the records and how many
// records its file held. Deleting the old file is the moment the conversion counts as done;
// the journal goes after it. At the next start a journal whose old file is still there means
// the conversion never finished: the collection's file is cut back to the records it held, and
// the old file is offered again as if nothing had happened. A journal whose old file is gone
// belonged to a finished conversion and is simply removed.
//
//   journal file (UTF-8 text, one "key=value" per line, written whole or not at all)
//   collection=<absolute path of the .DBF that receives the records>
//   records=<records in that file before the conversion, deleted ones included>
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dbase/Table.h"
#include "store/Dialogs.h"
#include "store/Workspace.h"

namespace store {

inline const QString kV2FileName = QStringLiteral("R2OVO.DBF");
inline const QString kV1FileName = QStringLiteral("VIZO.DBF");

// True when the table at `path` has the 2.X layout (17 fields; fields 2..17 named Country ..
// YearApprox) or the 1.X layout (22 fields; Country .. YearApprox with the purchase date in
// three parts and four attribute fields). Names are compared on their first 10 characters
// without regard to case; the first field is not looked at. Unlike CheckDBaseFormat these
// tell the user nothing: a file that is no table, or another table, is simply not one.
// Clears the .DBF's index flag first when its .MDX is missing.
bool CheckDBaseFormatV2(const QString& path);
bool CheckDBaseFormatV1(const QString& path);

// The purchase date of a 1.X record from its day, month and year texts (at most 4 characters
// of each are used; "Jan" .. "Dec" stand for months 1 .. 12), read as month/day/year. A year
// of one or two digits is the latest such year not after `today`'s: these are dates a coin
// was bought on. Nothing when the parts make no valid date.
std::optional<QDate> V1PurchaseDate(std::string_view day, std::string_view month,
                                    std::string_view year,
                                    const QDate& today = QDate::currentDate());

// The Miscellaneous text of a 1.X record: "Commemorative", "Controller", "Gold", "Silver" for
// each of the four attribute texts that is exactly "Yes", joined by ", ".
std::string V1Miscellaneous(std::string_view commemorative, std::string_view controller,
                            std::string_view gold, std::string_view silver);

// The steps of one conversion, in order, for a progress display. kRecordPosted comes after
// every record with the number done so far and the number of old records.
enum class ConversionStep {
  kJournalWritten,  // nothing appended yet
  kRecordPosted,    // `done` of `total` records appended
  kRecordsPosted,   // every record appended; the old file is still there
  kOldFileDeleted,  // the conversion is done; the journal is still there
};
using ConversionObserver = std::function<void(ConversionStep step, qint64 done, qint64 total)>;

// Appends every record of the old table at `path` (which has the 2.X / 1.X layout) to `table`,
// positioned in browse state, as new coin records. Returns the number appended. Throws
// dbase::DatabaseError when the engine fails (a record in hand is then cancelled; the records
// posted before it stay). The program-wide date format is not touched.
qint64 ConvertV2(const QString& path, dbase::Table& table, const ConversionObserver& observer = {});
qint64 ConvertV1(const QString& path, dbase::Table& table, const ConversionObserver& observer = {});

class LegacyConversion {
 public:
  LegacyConversion(Workspace& workspace, Dialogs& dialogs);

  // Told of every step of a conversion (progress, and the points tests stop at).
  void set_observer(ConversionObserver observer) { observer_ = std::move(observer); }

  // The name of the old file being converted (kV2FileName or kV1FileName), for the observer;
  // empty before the first conversion.
  const QString& converting() const { return converting_; }
  // Whether MyTable was closed and opened again (a conversion ran or was undone): the views
  // bound to it need fetching again.
  bool table_reopened() const { return table_reopened_; }

  // Start-up, after the current database is open (nothing is done in browse mode): first
  // puts right a conversion that an earlier run left unfinished, then offers R2OVO.DBF and
  // then VIZO.DBF, each when it is there with its old layout ("Convert" questions). On Yes the
  // records are appended to the collection and the old file is deleted (its .MDX stays); on No
  // it stays, to be offered at the next start. MyTable is closed during a conversion and open
  // again afterwards. True when records were added. Engine errors of a conversion (the
  // collection held by another program, a record the engine refuses) reach the caller after
  // the records it added are taken out again; the old file then stays.
  bool CheckForConversion();

 private:
  using Converter = qint64 (*)(const QString&, dbase::Table&, const ConversionObserver&);

  // Runs one conversion of the old file `file_name` if it is there and the user agrees.
  bool Offer(const QString& file_name, bool (*check)(const QString&), const QString& question,
             Converter convert);
  // Takes out what an unfinished conversion of `file_name` appended, and its journal.
  // False when that could not be done now (the file is then not offered this time).
  bool Recover(const QString& file_name);
  QString DataFile(const QString& file_name) const;
  QString JournalPath(const QString& file_name) const;

  Workspace& workspace_;
  Dialogs& dialogs_;
  ConversionObserver observer_;
  QString converting_;
  bool table_reopened_ = false;
};

}  // namespace store
