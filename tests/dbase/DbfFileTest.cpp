// Damaged and foreign files: every one is refused with a message naming it or opened as far as
// it can be, without a crash, a hang, or a byte of it changed by an open that fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/Table.h"
#include "support/ChildProcess.h"
#include "support/IndexCheck.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::ChildProcess;
using testing_support::ParentLink;
using testing_support::TempDir;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// the unopened stream reads as immediately at its end.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so a damaged copy shorter than the last one written leaves none of the older
// bytes behind.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian read. Each byte goes through unsigned char first, so a byte of 0x80 or more cannot
// sign-extend into the higher bits; bytes 0x81 0x00 0x00 0x00 give 129.
uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
// Stores the low byte, then the next one; any bits of v above the lowest 16 are dropped.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// ---- .DBF

// NAME C(10), QTY N(11), BOUGHT D: header 32 + 3 * 32 + 1 = 129 bytes, records 30 bytes.
constexpr size_t kHeaderLength = 129;
// A deletion flag byte plus the field widths: 1 + 10 + 11 + 8 = 30.
constexpr size_t kRecordLength = 30;
// Records are inserted in this order, so record n holds kNames[n - 1]; the count tests slice this
// list to get the names they expect.
const std::vector<std::string> kNames = {"Thaler", "Ducat", "Florin"};

class DbfFileTest : public ::testing::Test {
 protected:
  // Builds a three-record table and keeps its bytes in good_. The assertions pin the layout the
  // damage offsets rely on: 129 + 3 * 30 + 1 = 220 bytes, with the header length at offset 8 and
  // the record length at offset 10.
  void SetUp() override {
    Table::Create(good_path_, {MakeFieldDef("NAME", FieldKind::kCharacter, 10),
                               MakeFieldDef("QTY", FieldKind::kInteger),
                               MakeFieldDef("BOUGHT", FieldKind::kDate)});
    auto t = Table::Open(good_path_, OpenAccess::kShared);
    int qty = 1;
    for (const std::string& name : kNames) {
      t->Insert();
      t->SetText("NAME", name);
      t->SetInteger(t->FieldIndex("QTY"), qty++);
      // qty has already been incremented, so QTY runs 1, 2, 3 while the dates fall on the 2nd, 3rd
      // and 4th of March.
      t->SetDate(t->FieldIndex("BOUGHT"), JulianDay(1997, 3, qty));
      t->Post();
    }
    // Closes the table so that everything it wrote is on disk before the bytes are read back.
    t.reset();
    good_ = ReadFile(good_path_);
    ASSERT_EQ(good_.size(), kHeaderLength + kNames.size() * kRecordLength + 1);
    ASSERT_EQ(Get16(good_, 8), kHeaderLength);
    ASSERT_EQ(Get16(good_, 10), kRecordLength);
  }

  // Walks from First to eof in whatever order the table is currently set to.
  static std::vector<std::string> NamesIn(Table& t) {
    std::vector<std::string> names;
    for (t.First(); !t.eof(); t.Next()) names.push_back(t.GetText("NAME"));
    return names;
  }

  TempDir dir_;
  std::string good_path_ = dir_.File("GOOD.DBF");
  // Each case writes its damaged copy here; good_path_ is never touched after SetUp.
  std::string path_ = dir_.File("BAD.DBF");
  std::string good_;
};

struct BadDbf {
  const char* name;
  std::function<void(std::string&)> damage;
};

TEST_F(DbfFileTest, DamagedOrForeignTablesAreRefusedAndLeftAsTheyWere) {
  // Descriptors start at offset 32, 32 bytes each. b[32 + 11] is the type byte of the first one
  // (NAME), b[64 + 16] the width byte of the second (QTY), and b[32] the first name byte. A header
  // length of 32 + 2 * 32 + 1 = 97 covers only two of the three descriptors.
  const std::vector<BadDbf> cases = {
      {"an empty file", [](std::string& b) { b.clear(); }},
      {"a header cut short at 31 bytes", [](std::string& b) { b.resize(31); }},
      {"a file cut inside the field descriptors", [](std::string& b) { b.resize(80); }},
      {"a Visual FoxPro version byte", [](std::string& b) { b[0] = 0x30; }},
      {"a dBase 7 version byte", [](std::string& b) { b[0] = 0x04; }},
      {"a header length beyond the end of the file", [](std::string& b) { Put16(b, 8, 0xFFFF); }},
      {"a header length too small for any field", [](std::string& b) { Put16(b, 8, 32); }},
      {"a header length that leaves out the last field",
       [](std::string& b) { Put16(b, 8, 32 + 2 * 32 + 1); }},
      {"a record length that disagrees with the fields",
       [](std::string& b) { Put16(b, 10, kRecordLength + 1); }},
      {"a record length of zero", [](std::string& b) { Put16(b, 10, 0); }},
      {"no 0x0D after the last field descriptor",
       [](std::string& b) { b[kHeaderLength - 1] = ' '; }},
      {"a field descriptor of type '?'", [](std::string& b) { b[32 + 11] = '?'; }},
      {"a numeric field of width 0", [](std::string& b) { b[64 + 16] = 0; }},
      {"a field descriptor without a name", [](std::string& b) { b[32] = 0; }},
      {"the encrypted flag set", [](std::string& b) { b[15] = 1; }},
  };
  const std::vector<std::pair<const char*, std::function<void()>>> opens = {
      {"DbfFile read-only", [&] { DbfFile::Open(Env::Default(), path_, false); }},
      {"DbfFile writable", [&] { DbfFile::Open(Env::Default(), path_, true); }},
      {"Table read-only", [&] { Table::Open(path_, OpenAccess::kReadOnly); }},
      {"Table shared", [&] { Table::Open(path_, OpenAccess::kShared); }},
      {"Table exclusive", [&] { Table::Open(path_, OpenAccess::kExclusive); }},
  };
  for (const BadDbf& c : cases) {
    std::string bytes = good_;
    c.damage(bytes);
    WriteFile(path_, bytes);
    // Every damaged copy goes through all five ways of opening. A successful open is recorded as a
    // failure, and a refusal must be a DatabaseError whose message contains the path.
    for (const auto& [how, open] : opens) {
      SCOPED_TRACE(std::string(c.name) + ", opened by " + how);
      try {
        open();
        ADD_FAILURE() << "opened";
      } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
      }
      // Checked after every open, whether it failed or not, so a writable open may not patch the
      // header before it refuses the file.
      EXPECT_TRUE(ReadFile(path_) == bytes) << "the file was changed";
    }
  }
}

struct CountCase {
  const char* name;
  std::function<void(std::string&)> change;
  size_t records;  // what the file really holds
};

// The header count at offset 4 is set wrong, and the expected count is the number of whole records
// the file size holds. Cutting at end_of_record(2) + 7 = 196 bytes leaves 2 whole records. Count 0
// with the end marker removed leaves 219 = 129 + 3 * 30 bytes, so 3 records.
TEST_F(DbfFileTest, ARecordCountThatDisagreesWithTheFileSizeIsReconciledWithTheSize) {
  // Offset just past record n; for example end_of_record(2) = 129 + 2 * 30 = 189.
  const auto end_of_record = [](size_t n) { return kHeaderLength + n * kRecordLength; };
  const std::vector<CountCase> cases = {
      {"a count beyond the records the file holds", [](std::string& b) { Put32(b, 4, 5); }, 3},
      {"a count far beyond the file", [](std::string& b) { Put32(b, 4, 0xFFFFFFF0u); }, 3},
      {"a count whose update was lost after two appends", [](std::string& b) { Put32(b, 4, 1); },
       3},
      {"a count of zero and no end marker",
       [](std::string& b) {
         Put32(b, 4, 0);
         b.pop_back();
       },
       3},
      {"a last record cut in the middle", [&](std::string& b) { b.resize(end_of_record(2) + 7); },
       2},
      {"a last record missing only its final byte",
       [&](std::string& b) { b.resize(end_of_record(3) - 1); }, 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good_;
    c.change(bytes);
    WriteFile(path_, bytes);
    // The first c.records names, since records were inserted in kNames order.
    const std::vector<std::string> kept(kNames.begin(), kNames.begin() + c.records);
    {
      auto t = Table::Open(path_, OpenAccess::kReadOnly);
      EXPECT_EQ(t->RecordCount(), c.records);
      EXPECT_EQ(NamesIn(*t), kept);
    }
    // A read-only open may reconcile the count only in memory.
    EXPECT_TRUE(ReadFile(path_) == bytes) << "a read-only open changed the file";

    {
      auto t = Table::Open(path_, OpenAccess::kShared);
      EXPECT_EQ(t->RecordCount(), c.records);
      t->Insert();
      t->SetText("NAME", "Sovereign");
      t->Post();
      // The insert lands right after the last whole record, so a partial record at the end is
      // overwritten rather than kept.
      EXPECT_EQ(t->recno(), c.records + 1);
    }
    // Well formed: the header counts every record, the file ends right after the last one
    // with the end marker, and the records that were whole are untouched.
    const std::string after = ReadFile(path_);
    EXPECT_EQ(Get32(after, 4), c.records + 1);
    // For example, c.records = 2 gives 129 + 3 * 30 + 1 = 220 bytes: three records and the end
    // marker.
    ASSERT_EQ(after.size(), end_of_record(c.records + 1) + 1);
    EXPECT_EQ(after.back(), '\x1A');
    EXPECT_EQ(after.substr(kHeaderLength, c.records * kRecordLength),
              good_.substr(kHeaderLength, c.records * kRecordLength));
    auto t = Table::Open(path_, OpenAccess::kReadOnly);
    std::vector<std::string> expected = kept;
    expected.push_back("Sovereign");
    EXPECT_EQ(NamesIn(*t), expected);
  }
}

// ---- .MDX beside a good .DBF

// Documented offsets of the index file.
constexpr size_t kPage = 512;
constexpr size_t kTagTable = 544;
// The slot scans below run from 544 to 4 * kPage = 2048, which is (2048 - 544) / 32 = 47 slots.
constexpr size_t kTagSlot = 32;

class DbfFileDamagedIndexTest : public ::testing::Test {
 protected:
  // 300 records are enough for the NAMES tree to need more than one level, which the test asserts
  // before it damages anything.
  static constexpr int kRecords = 300;

  void SetUp() override {
    Table::Create(dbf_path_, {MakeFieldDef("NAME", FieldKind::kCharacter, 20),
                              MakeFieldDef("QTY", FieldKind::kInteger)});
    {
      auto t = Table::Open(dbf_path_, OpenAccess::kShared);
      t->BeginBulk();
      for (int i = 0; i < kRecords; ++i) {
        t->Insert();
        t->SetText("NAME", Name(i));
        // Gives repeated values in 0..100 out of record order; i = 3 gives 111 % 101 = 10.
        t->SetInteger(t->FieldIndex("QTY"), (i * 37) % 101);
        t->Post();
      }
      t->EndBulk();
      // The tags are added after all the records, so every existing record is keyed when the index
      // is built.
      t->AddIndex("NAMES", "UPPER(NAME)");
      t->AddIndex("QTY", "QTY");
    }
    good_dbf_ = ReadFile(dbf_path_);
    // COINS.MDX is the index file written by AddIndex beside the table.
    good_mdx_ = ReadFile(mdx_path_);
    dbf_time_ = std::filesystem::last_write_time(dbf_path_);
    ASSERT_TRUE(testing_support::CheckIndex(dbf_path_).fault.empty());
  }

  // 7919 shares no factor with 1000, so i from 0 to 299 gives 300 distinct values between 1000 and
  // 1999; for example i = 1 gives "Coin 1919" and i = 2 gives "Coin 1838". Every name differs, so
  // the key order is fully determined.
  static std::string Name(int i) { return "Coin " + std::to_string((i * 7919) % 1000 + 1000); }

  // File offset of the tag header of the tag called `tag`.
  size_t TagHeader(const std::string& tag) const {
    // The name at slot + 4 is compared together with its terminating NUL, so "QTY" cannot match a
    // longer tag name. The slot's first four bytes are a page number, which is turned into a byte
    // offset by multiplying by kPage. Offsets are taken from the intact good_mdx_, never from a
    // damaged copy.
    for (size_t slot = kTagTable; slot + kTagSlot <= 4 * kPage; slot += kTagSlot) {
      if (good_mdx_.compare(slot + 4, tag.size() + 1, tag.c_str(), tag.size() + 1) == 0) {
        return Get32(good_mdx_, slot) * kPage;
      }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
  }
  // Returns the slot's own offset, so a case can overwrite the tag's page pointer there.
  size_t TagSlot(const std::string& tag) const {
    for (size_t slot = kTagTable; slot + kTagSlot <= 4 * kPage; slot += kTagSlot) {
      if (good_mdx_.compare(slot + 4, tag.size() + 1, tag.c_str(), tag.size() + 1) == 0) {
        return slot;
      }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
  }

  TempDir dir_;
  std::string dbf_path_ = dir_.File("COINS.DBF");
  std::string mdx_path_ = dir_.File("COINS.MDX");
  // The index stamp remembers the table's modification time; the table put back for each
  // case keeps it, so that only the damage to the index can give the damage away.
  void PutBackGoodTable() {
    WriteFile(dbf_path_, good_dbf_);
    std::filesystem::last_write_time(dbf_path_, dbf_time_);
  }

  std::string good_dbf_;
  std::string good_mdx_;
  std::filesystem::file_time_type dbf_time_;
};

// Opens the table in a child process and walks it in every order, so that a crash or an
// endless walk shows as a failed test rather than a dead test run. A walk the engine refuses
// with a DatabaseError is fine; one that does not end is not.
ChildProcess::Status WalkInChild(const std::string& path, OpenAccess access) {
  // limit = 2 * RecordCount + 10, which is 610 for 300 records. A walk that reaches it is treated
  // as endless, and the child returns 2. The tag loop runs tag_count + 1 times; the last pass uses
  // an empty name, which walks in record order.
  ChildProcess child([&](ParentLink&) {
    auto t = Table::Open(path, access);
    const uint32_t limit = 2 * t->RecordCount() + 10;
    for (int tag = 0; tag <= t->tag_count(); ++tag) {
      try {
        t->SetIndex(tag < t->tag_count() ? t->tag(tag).name : std::string());
        uint32_t steps = 0;
        for (t->First(); !t->eof() && steps < limit; t->Next()) ++steps;
        // steps can equal limit only when the loop was stopped by the limit, because limit is
        // larger than the record count.
        if (steps == limit) return 2;
        steps = 0;
        for (t->Last(); !t->bof() && steps < limit; t->Prior()) ++steps;
        if (steps == limit) return 2;
      } catch (const DatabaseError&) {
      }
    }
    return 0;
  });
  return child.Wait(60000);
}

// Adds a record in a child process; sets `posted` when Post returned.
ChildProcess::Status PostInChild(const std::string& path, bool* posted) {
  ChildProcess child([&](ParentLink& parent) {
    auto t = Table::Open(path, OpenAccess::kShared);
    char ok = 0;
    try {
      t->Insert();
      t->SetText("NAME", "Added after");
      t->Post();
      ok = 1;
    } catch (const DatabaseError&) {
    }
    parent.Send(ok);
    return 0;
  });
  char ok = 0;
  *posted = child.Receive(&ok, 1, 60000) && ok == 1;
  return child.Wait(60000);
}

std::vector<std::string> NamesOnDisk(const std::string& path) {
  std::vector<std::string> names;
  auto t = Table::Open(path, OpenAccess::kReadOnly);
  for (t->First(); !t->eof(); t->Next()) names.push_back(t->GetText("NAME"));
  return names;
}

struct BadMdx {
  const char* name;
  std::function<void(std::string& mdx)> damage;
};

TEST_F(DbfFileDamagedIndexTest, TheTableOpensWithEveryRecordAndTheIndexRebuiltOrDropped) {
  const size_t names = TagHeader("NAMES");
  const size_t qty = TagHeader("QTY");
  // The root page number is read from the first four bytes of the tag header. The word at the root
  // node's offset 0 is used as its key count, each item is `item` bytes long, and the word after
  // the last item is the pointer that marks the node as interior.
  const size_t root = Get32(good_mdx_, names) * kPage;
  ASSERT_GT(root, 0u);
  // The fixture needs a tree of more than one level: the root is an interior node, which
  // carries a non-zero pointer after its last key.
  const uint32_t root_keys = Get32(good_mdx_, root);
  const size_t item = Get16(good_mdx_, names + 18);
  const size_t key_length = Get16(good_mdx_, names + 12);
  ASSERT_GT(root_keys, 0u);
  ASSERT_NE(Get32(good_mdx_, root + 8 + root_keys * item), 0u) << "the root is a leaf";
  const size_t first_leaf = Get32(good_mdx_, names + 248) * kPage;
  // At least two keys in the first leaf are needed by the case that swaps the first two keys.
  ASSERT_GE(Get32(good_mdx_, first_leaf), 2u);

  // 0x00FFFFF0 is a page number far past the end of the file. The self-child case points the
  // root's first child pointer, at root + 8, back to the root's own page. Offset 36 is where the
  // free list page is written.
  const std::vector<BadMdx> cases = {
      {"an empty file", [](std::string& m) { m.clear(); }},
      {"garbage over the file header", [](std::string& m) { std::memset(m.data(), 0xA5, 64); }},
      {"a file cut after its header", [](std::string& m) { m.resize(4 * kPage); }},
      {"a tag header page beyond the end of the file",
       [&](std::string& m) { Put32(m, TagSlot("QTY"), 0x00FFFFF0); }},
      {"a root page beyond the end of the file",
       [&](std::string& m) { Put32(m, qty, 0x00FFFFF0); }},
      {"a root node whose first child is itself",
       [&](std::string& m) { Put32(m, root + 8, static_cast<uint32_t>(root / kPage)); }},
      {"a leaf claiming more keys than a node holds",
       [&](std::string& m) { Put32(m, first_leaf, 5000); }},
      {"a free list that starts at a leaf a tag still uses",
       [&](std::string& m) { Put32(m, 36, static_cast<uint32_t>(first_leaf / kPage)); }},
      {"a leaf whose first two keys are swapped",
       [&](std::string& m) {
         for (size_t k = 0; k < key_length; ++k) {
           // Each item's key starts 4 bytes in, after a 4-byte number, so this swaps only the key
           // bytes of items 0 and 1.
           std::swap(m[first_leaf + 8 + 4 + k], m[first_leaf + 8 + item + 4 + k]);
         }
       }},
  };
  std::vector<std::string> expected;
  for (int i = 0; i < kRecords; ++i) expected.push_back(Name(i));

  for (const BadMdx& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mdx = good_mdx_;
    c.damage(mdx);
    // Each case starts from the good table and its original modification time, paired with a
    // freshly damaged index.
    PutBackGoodTable();
    WriteFile(mdx_path_, mdx);

    ChildProcess::Status status = WalkInChild(dbf_path_, OpenAccess::kReadOnly);
    EXPECT_TRUE(status.exited && status.code == 0) << "read-only: " << status.Describe();
    EXPECT_TRUE(ReadFile(dbf_path_) == good_dbf_) << "a read-only open changed the table";
    EXPECT_TRUE(ReadFile(mdx_path_) == mdx) << "a read-only open changed the index";

    // Opening for writing is where a damaged index gets rebuilt or dropped.
    status = WalkInChild(dbf_path_, OpenAccess::kShared);
    EXPECT_TRUE(status.exited && status.code == 0) << "read/write: " << status.Describe();
    testing_support::IndexReport index = testing_support::CheckIndex(dbf_path_);
    EXPECT_TRUE(index.fault.empty()) << "after a read/write open: " << index.fault;
    EXPECT_EQ(NamesOnDisk(dbf_path_), expected);

    // The table stays usable: a record posted now is kept.
    bool posted = false;
    status = PostInChild(dbf_path_, &posted);
    EXPECT_TRUE(status.exited && status.code == 0) << "posting: " << status.Describe();
    EXPECT_TRUE(posted) << "Post failed";
    // One more shared open and close before the names are read back.
    Table::Open(dbf_path_, OpenAccess::kShared).reset();
    std::vector<std::string> found = NamesOnDisk(dbf_path_);
    // A failed Post may leave no new record. When the record was kept it is removed from the list,
    // so the rest must equal the original 300 names either way.
    const bool kept = found.size() == expected.size() + 1 && found.back() == "Added after";
    EXPECT_TRUE(kept || !posted) << "the posted record is missing";
    if (kept) found.pop_back();
    EXPECT_EQ(found, expected);
    index = testing_support::CheckIndex(dbf_path_);
    EXPECT_TRUE(index.fault.empty()) << "after posting: " << index.fault;
  }
}

}  // namespace
}  // namespace dbase
