// Compares a table's production index with its records by reading both files directly through
// the engine's file classes, without a Table: what an open table believes plays no part, only
// what is on disk.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct IndexReport {
  bool has_index = false;         // the .DBF says it has one and the .MDX opens
  std::vector<std::string> tags;  // names, in the index's order
  std::string fault;              // empty when the index matches the records
};

// For a closed table: the stamp is clean and covers every record (and counts the deleted ones
// right), no block of the index file serves two owners (tags, free list), each tag's tree
// walks cleanly, and its entries are exactly the keys computed from the records, one per
// record, in (key, record number) order.
IndexReport CheckIndex(const std::string& dbf_path);

}  // namespace testing_support
