// Tables in the layouts versions 1.X and 2.X of the program wrote (R2OVO.DBF, VIZO.DBF), made
// with the engine for the conversion tests.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "store/DatabasePaths.h"

namespace store {

inline dbase::FieldDef Def(const char* name, char type, int width, int decimals = 0) {
  dbase::FieldDef def;
  def.name = name;
  def.type = type;
  def.width = width;
  def.decimals = decimals;
  return def;
}

// The layouts the old versions wrote: a record number first, then the fields they share with
// today's record (the money fields as numbers, the 2.X purchase date as a date).
inline std::vector<dbase::FieldDef> Leading() {
  return {
      Def("RECNO", 'N', 6),          Def("COUNTRY", 'C', 20),       Def("FACEVALUE", 'C', 20),
      Def("YEAR", 'C', 6),           Def("CONDITION", 'C', 30),     Def("MINTMARK", 'C', 3),
      Def("PURCHASEPR", 'N', 12, 2), Def("MARKETVALU", 'N', 12, 2), Def("PREMIUMVAL", 'N', 12, 2),
      Def("TOPIC", 'C', 20),         Def("DESCRIPTIO", 'C', 40)};
}

inline std::vector<dbase::FieldDef> V2Fields() {
  std::vector<dbase::FieldDef> defs = Leading();
  for (const auto& def :
       {Def("PURCHDATE", 'D', 8), Def("MISCELLANE", 'C', 110), Def("QUANTITY", 'N', 5),
        Def("COMMENT", 'C', 80), Def("YEARBC", 'C', 2), Def("YEARAPPROX", 'C', 5)}) {
    defs.push_back(def);
  }
  return defs;
}

inline std::vector<dbase::FieldDef> V1Fields() {
  std::vector<dbase::FieldDef> defs = Leading();
  for (const auto& def :
       {Def("PURCHDAY", 'C', 2), Def("PURCHMONTH", 'C', 3), Def("PURCHYEAR", 'C', 4),
        Def("COMMEMORAT", 'C', 3), Def("CONTROLLER", 'C', 3), Def("GOLD", 'C', 3),
        Def("SILVER", 'C', 3), Def("QUANTITY", 'N', 5), Def("COMMENT", 'C', 80),
        Def("YEARBC", 'C', 2), Def("YEARAPPROX", 'C', 5)}) {
    defs.push_back(def);
  }
  return defs;
}

// Old field name -> text, as the engine takes it (dates as YYYYMMDD).
using OldRecord = std::map<std::string, std::string>;

inline void MakeTable(const QString& path, const std::vector<dbase::FieldDef>& fields,
                      const std::vector<OldRecord>& records) {
  dbase::Table::Create(NativePath(path), fields);
  const auto table = dbase::Table::Open(NativePath(path), dbase::OpenAccess::kExclusive);
  for (const OldRecord& record : records) {
    table->Insert();
    for (const auto& [name, text] : record) table->SetText(name, text);
    table->Post();
  }
}

}  // namespace store
