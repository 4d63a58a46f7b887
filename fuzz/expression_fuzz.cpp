// Key and filter expressions as a user or a foreign index gives them: compiled against a
// table's fields and evaluated over a few records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/Expression.h"
#include "dbase/FieldCodec.h"

namespace {

std::vector<dbase::FieldDef> Fields() {
  std::vector<dbase::FieldDef> fields{
      dbase::MakeFieldDef("COUNTRY", dbase::FieldKind::kCharacter, 20),
      dbase::MakeFieldDef("VALUE", dbase::FieldKind::kFloat),
      dbase::MakeFieldDef("QTY", dbase::FieldKind::kInteger),
      dbase::MakeFieldDef("BOUGHT", dbase::FieldKind::kDate),
      dbase::MakeFieldDef("NOTE", dbase::FieldKind::kCharacter, 1),
  };
  int offset = 1;
  for (dbase::FieldDef& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  return fields;
}

// Records of the fields above: ordinary values, blanks, and bytes no writer would store.
const std::vector<std::string>& Records() {
  static const std::vector<std::string> records{
      " Peru                          12.5000         12319970102X",
      "*                                                                ",
      " \xff\x01\x02zz                 -9999999999999999.9999-2147483648abcdefgh\x1a",
  };
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<dbase::FieldDef> fields = Fields();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)dbase::Expression::Canonical(text);
  try {
    const dbase::Expression expression = dbase::Expression::Compile(text, fields);
    (void)expression.result_kind();
    (void)expression.result_width();
    for (const std::string& record : Records()) {
      std::string padded = record;
      padded.resize(61, ' ');
      try {
        (void)expression.Evaluate(padded.data());
      } catch (const dbase::DatabaseError&) {
      }
    }
  } catch (const dbase::DatabaseError&) {
    // A bad expression, reported with its position.
  }
  return 0;
}
