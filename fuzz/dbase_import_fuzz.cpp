// A foreign dBase table (.DBF with its .DBT memo file) imported into a new collection: every
// source field goes to the coin field of its position.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "dbase/DatabaseError.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DisplayFormats.h"
#include "store/FieldTable.h"
#include "transfer/DelimitedReader.h"
#include "transfer/ImportRun.h"

// The titles, date display and field map are built once per process and shared by every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const transfer::FieldTitles titles = [] {
    transfer::FieldTitles t;
    for (int n = 1; n <= store::kFieldCount; ++n) t[n - 1] = store::DefaultTitle(n);
    return t;
  }();
  static const store::DateDisplay dates = [] {
    store::DateDisplay d;
    d.Set(10, false);
    return d;
  }();
  static const transfer::FieldMap map = [] {
    transfer::FieldMap m;
    for (int k = 0; k < transfer::DelimitedReader::kMaxFields; ++k) {
      // Source field k goes to collection field k+1 while k is below kFieldCount; positions beyond
      // that map to -1.
      m.push_back(k < store::kFieldCount ? k + 1 : -1);
    }
    return m;
  }();

  const auto [dbf, dbt] = fuzz::SplitTwo(data, size);
  const std::string source = fuzz::ScratchFile("SOURCE.DBF");
  fuzz::WriteFile(source, dbf);
  // The memo file is written even when its part is empty, so a SOURCE.DBT always exists beside the
  // table.
  fuzz::WriteFile(fuzz::ScratchFile("SOURCE.DBT"), dbt);
  const QString qsource = QString::fromStdString(source);
  // Reading the field names on their own is checked only for not crashing; a DatabaseError is an
  // accepted outcome.
  try {
    (void)transfer::DbaseFieldNames(qsource);
  } catch (const dbase::DatabaseError&) {
  }

  const std::string target = fuzz::ScratchFile("MASTER.DBF");
  dbase::Table::Create(target, store::CollectionFieldDefs());
  {
    // The scope closes the table before ClearScratch removes its files.
    const auto table = dbase::Table::Open(target, dbase::OpenAccess::kShared);
    table->AddIndex(std::string(store::kSortTagName), "UPPER(COUNTRY)");
    table->SetIndex(std::string(store::kSortTagName));
    const transfer::ImportResult result = transfer::ImportDbase(qsource, map, *table, dates, titles);
    // The import's count must be non-negative and equal the records now in the table; abort marks
    // any mismatch as a finding.
    if (result.count < 0 || static_cast<uint32_t>(result.count) != table->RecordCount()) {
      std::abort();
    }
  }
  fuzz::ClearScratch();
  return 0;
}
