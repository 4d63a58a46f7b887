// Running an import: every line of an ASCII delimited file, or every record of a foreign dBase
// table, becomes one new coin record, each posted before the next is begun. Values are stored
// by the kind of the field that receives them. A value the run cannot store (a date that is no
// date, text the collection's Windows-1252 cannot hold, a number too wide for its field) ends
// the run at that record: the new record is dropped, the records posted before it stay, and the
// reason names the line or record.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "dbase/Table.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "transfer/DelimitedReader.h"
#include "transfer/ImportMapping.h"

namespace transfer {

// What a run has done so far: records added, and how far through its source it is.
struct ImportProgress {
  int count = 0;
  qint64 done = 0;
  qint64 total = 0;
};
using ImportProgressFn = std::function<void(const ImportProgress&)>;

struct ImportResult {
  int count = 0;                 // records added
  std::optional<QString> error;  // why the run stopped before the end (caption "Error")
};

// Field titles by field number - 1, for naming a field in a message.
using FieldTitles = std::array<QString, store::kFieldCount>;

// Text to number as the import reads it: blanks skipped, an optional sign, then digits up to
// the first other character (a decimal point included for money); nothing readable gives 0.
int64_t ReadWholeNumber(std::string_view text);
double ReadMoney(std::string_view text);

// Stores values into the record being inserted into the collection table.
class RecordFiller {
 public:
  RecordFiller(dbase::Table& table, const store::DateDisplay& dates);

  // `bytes` (Windows-1252) into field `number` (1..20) by its kind: text as it is (cut to the
  // field's width), whole numbers and money read as above, a date only when the text holds the
  // date separator and no letter (else the date stays blank). The message of a date that does
  // not read; throws dbase::DatabaseError when the table refuses the value.
  std::optional<QString> Store(int number, std::string_view bytes);

 private:
  dbase::Table& table_;
  const store::DateDisplay& dates_;
  QChar separator_;
  std::array<int, store::kFieldCount> index_{};  // the table's field index by number - 1
};

// Imports the lines of `reader`, from the start of its file (whose first line has `map.size()`
// fields) into `table`; with `skip_first` the first line is read and dropped.
ImportResult ImportDelimited(DelimitedReader& reader, const FieldMap& map, bool skip_first,
                             dbase::Table& table, const store::DateDisplay& dates,
                             const FieldTitles& titles, const ImportProgressFn& progress = {});

// The import fields of the dBase table at `path`: its first 30 field names. Throws
// dbase::DatabaseError when it cannot be read.
QStringList DbaseFieldNames(const QString& path);

// Imports every record of the dBase table at `path` into `table`. Text is read in the code
// page its language driver names; a memo field gives the text of its memo.
ImportResult ImportDbase(const QString& path, const FieldMap& map, dbase::Table& table,
                         const store::DateDisplay& dates, const FieldTitles& titles,
                         const ImportProgressFn& progress = {});

}  // namespace transfer
