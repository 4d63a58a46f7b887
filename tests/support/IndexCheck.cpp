/*
 * Checks that a closed table's production index agrees with its records, reading the .DBF through
 * DbfFile and the .MDX both through MdxFile and as raw bytes. CheckIndex runs the checks from
 * cheapest to deepest and stops at the first fault: the stamp against the record and deleted
 * counts, then BlockFault's raw walk of block ownership, then each tag's entries against keys
 * rebuilt from the records. A DatabaseError thrown on the way becomes the fault text.
 */
#include "support/IndexCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/Expression.h"
#include "dbase/Key.h"
#include "dbase/MdxFile.h"

namespace testing_support {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The .MDX beside the table, under any letter case; empty when there is none.
std::string FindMdx(const std::string& dbf_path) {
  const std::filesystem::path p(dbf_path);
  const std::string wanted = Upper(p.stem().string() + ".MDX");
  // With an error code, a missing folder yields no entries instead of throwing, so the result is
  // empty.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    if (Upper(entry.path().filename().string()) == wanted) return entry.path().string();
  }
  return {};
}

uint32_t Get32(const std::string& b, uint64_t at) {
  uint32_t v = 0;
  // Little-endian: bytes 01 02 03 04 at `at` give 0x04030201.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t Get16(const std::string& b, uint64_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// Reads the .MDX by its documented layout and checks what the tag walks cannot see: every
// block belongs to one owner only, a tag (its header block or a tree node) or the free
// list. A block owned twice is one that a later change overwrites under the other owner.
std::string BlockFault(const std::string& mdx_path) {
  constexpr uint64_t kPage = 512;
  std::ifstream in(mdx_path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < 4 * kPage) return "the index file is shorter than its header";
  const uint32_t pages = Get32(file, 32);
  if (pages * kPage > file.size()) return "the header counts more pages than the file holds";
  std::map<uint32_t, std::string> owner;
  const auto claim = [&](uint32_t page, const std::string& who) -> std::string {
    // Blocks are two 512-byte pages, so a valid number is even, past the four header pages, and
    // ends within the counted pages: with pages 10, blocks 4, 6 and 8 pass and 10 fails.
    if (page < 4 || page % 2 != 0 || page + 2 > pages) {
      return who + " uses page " + std::to_string(page) + ", which is no block of the file";
    }
    // A node reached twice, as in a cycle, is claimed twice and reported, which also ends the
    // walk.
    const auto [it, fresh] = owner.emplace(page, who);
    if (!fresh) return "page " + std::to_string(page) + " is used by " + it->second + " and " + who;
    return {};
  };
  const int tags = Get16(file, 28);
  for (int t = 0; t < tags; ++t) {
    // Tag slots are 32 bytes each from offset 544; the header block number comes first and the
    // name, read as a C string, starts 4 bytes in.
    const uint64_t slot = 544 + 32 * static_cast<uint64_t>(t);
    const std::string name = "tag " + std::string(file.c_str() + slot + 4);
    const uint32_t header = Get32(file, slot);
    if (std::string f = claim(header, name + " (its header)"); !f.empty()) return f;
    const uint64_t item = Get16(file, header * kPage + 18);
    if (item == 0) return name + ": its header gives no key item length";
    std::vector<uint32_t> stack = {Get32(file, header * kPage)};
    while (!stack.empty()) {
      const uint32_t page = stack.back();
      stack.pop_back();
      if (std::string f = claim(page, name); !f.empty()) return f;
      const uint64_t node = page * kPage;
      const uint32_t keys = Get32(file, node);
      // A node holds a key count, items from offset 8 and a closing pointer within its 1024 bytes:
      // with 16-byte items, 63 keys take 1020 bytes and pass, while 64 take 1036 and fail.
      if (8 + keys * item + 4 > 1024) return name + ": page " + std::to_string(page) + " overflows";
      // The first four bytes of each item, and of the slot after the last key, point to a child
      // block; zero in that last slot marks a leaf, and an inner node with k keys pushes k + 1
      // children.
      if (Get32(file, node + 8 + keys * item) == 0) continue;  // a leaf
      for (uint32_t i = 0; i <= keys; ++i) stack.push_back(Get32(file, node + 8 + i * item));
    }
  }
  // The free list starts at the block number at offset 36 and links through offset 4 of each free
  // block until zero; a loop shows up as a repeated claim.
  for (uint32_t page = Get32(file, 36); page != 0; page = Get32(file, page * kPage + 4)) {
    if (std::string f = claim(page, "the free list"); !f.empty()) return f;
  }
  return {};
}

std::string Describe(const dbase::TagInfo& tag, size_t i, const dbase::IndexEntry& e) {
  return "tag " + tag.name + " entry " + std::to_string(i) + " (record " + std::to_string(e.recno) +
         ", key \"" + dbase::KeyToText(tag.key_type, e.key) + "\")";
}

}  // namespace

IndexReport CheckIndex(const std::string& dbf_path) {
  IndexReport report;
  try {
    auto dbf = dbase::DbfFile::Open(dbase::Env::Default(), dbf_path, false);
    // A table without the index flag, or whose .MDX is not found, gives has_index false and no
    // fault.
    if (!dbf->mdx_flag()) return report;
    const std::string mdx_path = FindMdx(dbf_path);
    if (mdx_path.empty()) return report;
    auto mdx = dbase::MdxFile::Open(dbase::Env::Default(), mdx_path, false);
    report.has_index = true;
    for (int t = 0; t < mdx->tag_count(); ++t) report.tags.push_back(mdx->tag(t).name);

    const uint32_t count = dbf->record_count();
    std::string records(static_cast<size_t>(count) * dbf->record_length(), '\0');
    if (count > 0) dbf->ReadRecords(1, count, records.data());
    const auto record = [&](uint32_t recno) {
      return records.data() + static_cast<size_t>(recno - 1) * dbf->record_length();
    };
    uint32_t deleted = 0;
    // A deleted record has '*' as its first byte.
    for (uint32_t r = 1; r <= count; ++r) deleted += record(r)[0] == '*';

    const dbase::MdxStamp stamp = mdx->ReadStamp();
    if (!stamp.present || stamp.dirty || stamp.records != count || stamp.deleted != deleted) {
      report.fault = "the stamp (present " + std::to_string(stamp.present) + ", dirty " +
                     std::to_string(stamp.dirty) + ", records " + std::to_string(stamp.records) +
                     ", deleted " + std::to_string(stamp.deleted) + ") does not describe " +
                     std::to_string(count) + " records with " + std::to_string(deleted) +
                     " deleted";
      return report;
    }

    report.fault = BlockFault(mdx_path);
    if (!report.fault.empty()) return report;

    for (int t = 0; t < mdx->tag_count(); ++t) {
      const dbase::TagInfo& tag = mdx->tag(t);
      const auto expr = dbase::Expression::Compile(tag.expression, dbf->fields());
      std::vector<dbase::IndexEntry> expected;
      expected.reserve(count);
      for (uint32_t r = 1; r <= count; ++r) {
        expected.push_back(
            {dbase::MakeKey(expr.Evaluate(record(r)), tag.key_type, tag.key_length), r});
      }
      // Equal keys order by ascending record number even in a descending tag.
      std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        const int c = dbase::CompareKeys(tag.key_type, a.key, b.key);
        return c != 0 ? (tag.descending ? c > 0 : c < 0) : a.recno < b.recno;
      });
      const std::vector<dbase::IndexEntry> actual = mdx->Verify(t, count);
      // The common prefix is compared first so the first wrong entry is named; a differing count
      // is the fault only when the prefix matches.
      for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i].recno != expected[i].recno || actual[i].key != expected[i].key) {
          report.fault =
              Describe(tag, i, actual[i]) + " should be " + Describe(tag, i, expected[i]);
          return report;
        }
      }
      if (actual.size() != expected.size()) {
        report.fault = "tag " + tag.name + " holds " + std::to_string(actual.size()) +
                       " entries for " + std::to_string(expected.size()) + " records";
        return report;
      }
    }
  } catch (const dbase::DatabaseError& e) {
    // Only a DatabaseError becomes a fault; other exceptions leave CheckIndex.
    report.fault = e.what();
  }
  return report;
}

}  // namespace testing_support
