// A .DBF and its .MDX as they may come from disk: opened read-only and shared (which rebuilds
// a damaged index), then walked in natural order and in the order of every tag.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "dbase/DatabaseError.h"
#include "dbase/Table.h"

namespace {

// Reads every field of every record in view, forwards and then a little backwards. A table of
// n bytes holds fewer than n records, so a walk longer than that goes round in a cycle.
void Walk(dbase::Table& table, size_t limit) {
  size_t steps = 0;
  for (table.First(); !table.eof() && !table.IsEmpty(); table.Next()) {
    if (++steps > limit) std::abort();
    for (int f = 0; f < table.field_count(); ++f) {
      (void)table.GetText(f);
      (void)table.IsBlank(f);
      if (table.field(f).type == 'N' || table.field(f).type == 'F') (void)table.GetNumber(f);
      if (table.field(f).type == 'D') (void)table.GetDate(f);
    }
  }
  steps = 0;
  for (table.Last(); !table.bof() && !table.IsEmpty() && steps < 8; table.Prior()) ++steps;
}

void OpenAndWalk(const std::string& path, dbase::OpenAccess access, size_t limit) {
  try {
    const auto table = dbase::Table::Open(path, access);
    (void)table->RecordCount();
    Walk(*table, limit);
    for (int t = 0; t < table->tag_count(); ++t) {
      table->SetIndex(table->tag(t).name);
      Walk(*table, limit);
    }
  } catch (const dbase::DatabaseError&) {
    // A file the engine refuses, with a message: what it should do.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [dbf, mdx] = fuzz::SplitTwo(data, size);
  const std::string path = fuzz::ScratchFile("T.DBF");
  for (const dbase::OpenAccess access : {dbase::OpenAccess::kReadOnly, dbase::OpenAccess::kShared}) {
    fuzz::WriteFile(path, dbf);
    fuzz::WriteFile(fuzz::ScratchFile("T.MDX"), mdx);
    OpenAndWalk(path, access, dbf.size() + 2);
  }
  fuzz::ClearScratch();
  return 0;
}
