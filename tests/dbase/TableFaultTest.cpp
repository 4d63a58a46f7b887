// What the table survives while it is being written: processes killed at any instant, writes
// that fail or stop half-way, and other opens (in this process and in others) that want the
// same table or the same record. After each, the table must open, hold every record that was
// posted, and have an index that matches it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbase/DatabaseError.h"
#include "dbase/DbfFile.h"
#include "dbase/MdxFile.h"
#include "dbase/Table.h"
#include "support/ChildProcess.h"
#include "support/FaultEnv.h"
#include "support/IndexCheck.h"
#include "support/TempDir.h"

namespace dbase {
namespace {

using testing_support::ChildProcess;
using testing_support::FaultEnv;
using testing_support::ParentLink;
using testing_support::TempDir;

// ---- Records that say who they are

// The Id is unique; the Name carries the version of the record's contents, from which every
// other field follows. A torn or mixed-up record shows at once.
std::vector<FieldDef> Fields() {
  return {MakeFieldDef("Id", FieldKind::kInteger), MakeFieldDef("Name", FieldKind::kCharacter, 40),
          MakeFieldDef("Value", FieldKind::kFloat)};
}
constexpr int kIdField = 0;
constexpr int kNameField = 1;
constexpr int kValueField = 2;

// Ids in one block of 50 share the start of their name, so a run of new ids lands at one
// place in the NAME order and overfills a node there.
std::string NameFor(uint32_t id, uint32_t version) {
  uint32_t h = (id / 50 + 1) * 2654435761u;
  std::string name;
  for (int i = 0; i < 4; ++i) {
    name += static_cast<char>((i % 2 == 0 ? 'A' : 'a') + h % 26);
    h /= 26;
  }
  return name + " " + std::to_string(id) + "/" + std::to_string(version);
}
double ValueFor(uint32_t id, uint32_t version) { return (id % 97) * 2.5 + version; }

uint32_t VersionOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(name.substr(slash + 1)));
}

// Both kinds of key: a character expression and a numeric field.
const std::vector<std::pair<std::string, std::string>> kTags = {{"NAME", "UPPER(Name)"},
                                                                {"VALUE", "Value"}};
const char* const kMixTag = "MIX";
const char* const kMixExpression = "LEFT(UPPER(Name),4)+STR(Value,10,2)";

void SetRecord(Table& t, uint32_t id, uint32_t version) {
  t.SetInteger(kIdField, id);
  t.SetText(kNameField, NameFor(id, version));
  t.SetNumber(kValueField, ValueFor(id, version));
}

void Add(Table& t, uint32_t id) {
  t.Insert();
  SetRecord(t, id, 0);
  t.Post();
}

// ---- What the disk holds, and what it may hold

struct Found {
  uint32_t version = 0;
  bool deleted = false;
  bool whole = true;  // every field agrees with the Id and the version
  int copies = 1;
};

// Every record of the table, read straight from the .DBF.
std::map<uint32_t, Found> ReadRecords(const std::string& path) {
  auto dbf = DbfFile::Open(Env::Default(), path, false);
  const auto& fields = dbf->fields();
  std::map<uint32_t, Found> found;
  std::string record(static_cast<size_t>(dbf->record_length()), '\0');
  for (uint32_t r = 1; r <= dbf->record_count(); ++r) {
    dbf->ReadRecords(r, 1, record.data());
    const auto id = static_cast<uint32_t>(DecodeField(fields[kIdField], record.data()).number);
    const std::string name = DecodeField(fields[kNameField], record.data()).text;
    const double value = DecodeField(fields[kValueField], record.data()).number;
    Found f;
    f.deleted = record[0] == '*';
    try {
      f.version = VersionOf(name);
    } catch (const std::exception&) {
      f.whole = false;
    }
    f.whole = f.whole && name == NameFor(id, f.version) &&
              std::fabs(value - ValueFor(id, f.version)) < 1e-6;
    auto [it, added] = found.emplace(id, f);
    if (!added) ++it->second.copies;
  }
  return found;
}

struct Expect {
  uint32_t version = 0;
  bool deleted = false;
  bool operator==(const Expect&) const = default;
};
// Ids missing from a model have no record.
using Model = std::map<uint32_t, Expect>;

bool Matches(const Model& model, uint32_t id, const Found* f) {
  const auto it = model.find(id);
  if (it == model.end()) return f == nullptr;
  return f != nullptr && f->whole && f->copies == 1 && f->version == it->second.version &&
         f->deleted == it->second.deleted;
}

std::string Describe(const Found* f) {
  if (f == nullptr) return "no record";
  std::string s = f->whole ? "version " + std::to_string(f->version) : "a torn record";
  if (f->deleted) s += ", deleted";
  if (f->copies > 1) s += ", " + std::to_string(f->copies) + " copies";
  return s;
}

std::string Describe(const Model& model, uint32_t id) {
  const auto it = model.find(id);
  if (it == model.end()) return "no record";
  return "version " + std::to_string(it->second.version) + (it->second.deleted ? ", deleted" : "");
}

std::set<std::string> SetOf(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

std::string Join(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
  return "{" + s + "}";
}

// ---- Injected write failures

enum class WriteFault {
  kNothingWritten,  // the write throws before any byte reaches the file
  kShortWrite,      // half of the bytes reach the file, then the write throws
  kCrash,           // nothing more reaches the disk from this write on
};

struct FaultOp {
  const char* name;
  bool with_index;  // the seeded table has the two tags
  OpenAccess access;
  std::function<void(Table&)> run;
  std::function<void(Model&, std::set<std::string>& tags)> effect;  // of a run that succeeds
  bool all_or_nothing;  // false where each record is posted apart
};

std::vector<FaultOp> FaultOps() {
  const auto none = [](Model&, std::set<std::string>&) {};
  const auto add_ids = [](uint32_t first, uint32_t n) {
    return [=](Model& m, std::set<std::string>&) {
      for (uint32_t id = first; id < first + n; ++id) m[id] = {};
    };
  };
  return {
      {"posting a new record", true, OpenAccess::kShared, [](Table& t) { Add(t, 5000); },
       add_ids(5000, 1), true},
      {"posting thirty records at one place in the NAME order", true, OpenAccess::kShared,
       [](Table& t) {
         for (uint32_t id = 2000; id < 2030; ++id) Add(t, id);
       },
       add_ids(2000, 30), false},
      {"editing a record so that both of its keys move", true, OpenAccess::kShared,
       [](Table& t) {
         ASSERT_TRUE(t.GotoBookmark(7));
         t.Edit();
         SetRecord(t, 7, 1);
         t.Post();
       },
       [](Model& m, std::set<std::string>&) { m[7].version = 1; }, true},
      {"deleting a record", true, OpenAccess::kShared,
       [](Table& t) {
         ASSERT_TRUE(t.GotoBookmark(8));
         t.Delete();
       },
       [](Model& m, std::set<std::string>&) { m[8].deleted = true; }, true},
      {"importing thirty records in bulk", true, OpenAccess::kShared,
       [](Table& t) {
         t.BeginBulk();
         for (uint32_t id = 3000; id < 3030; ++id) Add(t, id);
         t.EndBulk();
       },
       add_ids(3000, 30), false},
      {"adding a third tag", true, OpenAccess::kShared,
       [](Table& t) { t.AddIndex(kMixTag, kMixExpression); },
       [](Model&, std::set<std::string>& tags) { tags.insert(kMixTag); }, true},
      {"adding the first tag of a table without an index", false, OpenAccess::kShared,
       [](Table& t) { t.AddIndex(kTags[0].first, kTags[0].second); },
       [](Model&, std::set<std::string>& tags) { tags.insert(kTags[0].first); }, true},
      {"deleting a tag", true, OpenAccess::kShared, [](Table& t) { t.DeleteIndex("VALUE"); },
       [](Model&, std::set<std::string>& tags) { tags.erase("VALUE"); }, true},
      {"packing the table", true, OpenAccess::kExclusive, [](Table& t) { t.Pack(); },
       [](Model& m, std::set<std::string>&) {
         std::erase_if(m, [](const auto& entry) { return entry.second.deleted; });
       },
       true},
      {"regenerating the indexes", true, OpenAccess::kExclusive,
       [](Table& t) { t.RegenerateIndexes(); }, none, true},
  };
}

// A table of 150 records (ids 1..150, every tenth deleted), with or without the two tags
// (and blocks on the index's free list), saved so that every attempt starts from the same
// bytes.
class TableFaultTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeedRecords = 150;
  static constexpr uint32_t kCarryOnId = 999999;

  void Seed(bool with_index) {
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    Table::Create(path_, Fields());
    model_.clear();
    {
      auto t = Table::Open(path_, OpenAccess::kExclusive);
      if (with_index) t->AddIndex(kTags[0].first, kTags[0].second);
      for (uint32_t id = 1; id <= kSeedRecords; ++id) {
        Add(*t, id);
        model_[id] = {};
      }
      if (with_index) {
        t->AddIndex(kTags[1].first, kTags[1].second);
        // A tag made and dropped leaves blocks on the free list, as in the file of a user
        // who once tried an index: new nodes then come from the list, not the file's end.
        t->AddIndex("OLD", "Name");
        t->DeleteIndex("OLD");
      }
      for (uint32_t id = 10; id <= kSeedRecords; id += 10) {
        ASSERT_TRUE(t->GotoBookmark(id));
        t->Delete();
        model_[id].deleted = true;
      }
    }
    saved_.clear();
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::ifstream in(entry.path(), std::ios::binary);
      saved_[entry.path().filename().string()] = {
          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
          entry.last_write_time()};
    }
  }

  // The saved files with their modification times too: the index stamp remembers the
  // table's, and a table that looks touched by another program would be reindexed on open.
  void Restore() {
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    for (const auto& [name, file] : saved_) {
      {
        std::ofstream out(dir_.File(name), std::ios::binary);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
      }
      std::filesystem::last_write_time(dir_.File(name), file.time);
    }
  }

  std::set<std::string> FileNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Empty when the table on disk is in a state the operation may leave: each record as it
  // was before or as the operation makes it (a record it rewrote may be torn when
  // `allow_torn`), the tags likewise, and the index matching the records.
  std::string CheckOutcome(const Model& before, const Model& after,
                           const std::set<std::string>& tags_before,
                           const std::set<std::string>& tags_after, bool allow_torn,
                           bool all_or_nothing) const {
    const std::map<uint32_t, Found> found = ReadRecords(path_);
    std::set<uint32_t> ids;
    for (const auto& m : {&before, &after}) {
      for (const auto& [id, e] : *m) ids.insert(id);
    }
    for (const auto& [id, f] : found) ids.insert(id);
    bool only_before = false, only_after = false;
    for (uint32_t id : ids) {
      const auto it = found.find(id);
      const Found* f = it == found.end() ? nullptr : &it->second;
      const bool b = Matches(before, id, f), a = Matches(after, id, f);
      if (!b && !a) {
        const bool target = before.count(id) != after.count(id) ||
                            (before.count(id) != 0 && !(before.at(id) == after.at(id)));
        if (allow_torn && target && f != nullptr && f->copies == 1) continue;
        return "record " + std::to_string(id) + " holds " + Describe(f) + ", expected " +
               Describe(before, id) +
               (Describe(after, id) != Describe(before, id) ? " or " + Describe(after, id) : "");
      }
      only_before = only_before || (b && !a);
      only_after = only_after || (a && !b);
    }
    if (all_or_nothing && only_before && only_after) return "the operation is half done";

    const testing_support::IndexReport index = testing_support::CheckIndex(path_);
    if (!index.fault.empty()) return "the index does not match: " + index.fault;
    const std::set<std::string> tags = SetOf(index.tags);
    if (tags != tags_before && tags != tags_after) {
      return (index.has_index ? "the index holds tags " + Join(tags) : "the index is gone") +
             ", expected tags " + Join(tags_before) +
             (tags_after != tags_before ? " or " + Join(tags_after) : "");
    }
    return {};
  }

  // Fails each write of each operation in turn (the first, then the second, ... until the
  // operation gets through), then either closes the table at once or carries on with it:
  // cancels and posts one more record, as a user does after an error box.
  void FailEveryWrite(WriteFault fault);

  TempDir dir_;
  std::string path_ = dir_.File("COINS.DBF");
  Model model_;  // the seeded records
  struct SavedFile {
    std::string bytes;
    std::filesystem::file_time_type time;
  };
  std::map<std::string, SavedFile> saved_;
};

void TableFaultTest::FailEveryWrite(WriteFault fault) {
  for (const FaultOp& op : FaultOps()) {
    Seed(op.with_index);
    if (HasFatalFailure()) return;
    const std::set<std::string> tags_before =
        op.with_index ? std::set<std::string>{"NAME", "VALUE"} : std::set<std::string>{};
    for (const bool carry_on : {false, true}) {
      if (carry_on && fault == WriteFault::kCrash) continue;  // a dead process does nothing more
      const std::string how = std::string(op.name) + (carry_on ? ", carrying on" : ", closing");
      // Every write whose failure goes wrong, reported once with the first problem.
      std::vector<int> bad;
      std::string first_problem;
      int n = 1;
      for (;; ++n) {
        ASSERT_LT(n, 5000) << how << ": the operation never gets through";
        Restore();
        Model before = model_;
        Model after = before;
        std::set<std::string> tags_after = tags_before;
        op.effect(after, tags_after);
        FaultEnv env;
        bool completed = false;
        std::string problem;
        {
          std::unique_ptr<Table> t = Table::Open(path_, op.access, &env);
          switch (fault) {
            case WriteFault::kNothingWritten:
              env.FailWrite(n);
              break;
            case WriteFault::kShortWrite:
              env.ShortWrite(n);
              break;
            case WriteFault::kCrash:
              env.CrashAt(n);
              break;
          }
          try {
            op.run(*t);
            completed = true;
            if (env.fired()) problem = "the operation succeeded although a write failed";
          } catch (const DatabaseError& e) {
            if (!env.fired())
              problem = std::string("failed without an injected fault: ") + e.what();
          }
          // A crashed process writes nothing more, not even while closing.
          if (fault != WriteFault::kCrash) env.Clear();
          if (problem.empty() && !completed && carry_on) {
            try {
              t->Cancel();
              Add(*t, kCarryOnId);
              before[kCarryOnId] = after[kCarryOnId] = {};
            } catch (const DatabaseError& e) {
              problem = std::string("the next record cannot be posted: ") + e.what();
            }
          }
        }
        if (problem.empty()) {
          try {
            Table::Open(path_, OpenAccess::kShared).reset();
            problem = completed ? CheckOutcome(after, after, tags_after, tags_after, false, true)
                                : CheckOutcome(before, after, tags_before, tags_after,
                                               fault == WriteFault::kShortWrite, op.all_or_nothing);
          } catch (const DatabaseError& e) {
            problem = std::string("the table does not open again: ") + e.what();
          }
        }
        if (!problem.empty()) {
          bad.push_back(n);
          if (first_problem.empty()) first_problem = problem;
        }
        if (completed) break;
      }
      if (!bad.empty()) {
        std::string list;
        for (int b : bad) list += (list.empty() ? "" : ", ") + std::to_string(b);
        ADD_FAILURE() << how << ": failing write " << list << " of " << n - 1
                      << " goes wrong; when write " << bad[0] << " fails: " << first_problem;
      }
      EXPECT_GT(n, 1) << how << ": the operation wrote nothing";
    }
  }
}

TEST_F(TableFaultTest, AWriteThatFailsLeavesEveryPostedRecordAndAMatchingIndex) {
  FailEveryWrite(WriteFault::kNothingWritten);
}

TEST_F(TableFaultTest, AWriteThatStopsHalfWayLeavesEveryPostedRecordAndAMatchingIndex) {
  FailEveryWrite(WriteFault::kShortWrite);
}

TEST_F(TableFaultTest, ACrashAtAnyWriteLeavesEveryPostedRecordAndAMatchingIndex) {
  FailEveryWrite(WriteFault::kCrash);
}

// The next open repairs what a crash left, and may itself be killed part-way; the open after
// that must still repair everything. Each crash point of the operation is combined with each
// crash point of the repair.
TEST_F(TableFaultTest, ACrashWhileRepairingAnEarlierCrashStillLeavesAMatchingIndex) {
  for (const FaultOp& op : FaultOps()) {
    const std::string name = op.name;
    if (name != "adding a third tag" && name != "deleting a tag" &&
        name != "regenerating the indexes" && name != "posting a new record") {
      continue;
    }
    Seed(op.with_index);
    const std::set<std::string> tags_before = {"NAME", "VALUE"};
    Model after = model_;
    std::set<std::string> tags_after = tags_before;
    op.effect(after, tags_after);
    std::vector<std::string> bad;
    std::string first_problem;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 1000);
      bool op_crashed = false;
      for (int m = 1;; ++m) {
        ASSERT_LT(m, 1000);
        Restore();
        {
          FaultEnv env;
          auto t = Table::Open(path_, op.access, &env);
          env.CrashAt(n);
          try {
            op.run(*t);
          } catch (const DatabaseError&) {
          }
          op_crashed = env.crashed();
        }
        if (!op_crashed) break;
        bool repair_crashed = false;
        {
          FaultEnv env;
          env.CrashAt(m);
          try {
            Table::Open(path_, OpenAccess::kShared, &env).reset();
          } catch (const DatabaseError&) {
          }
          repair_crashed = env.crashed();
        }
        std::string problem;
        try {
          Table::Open(path_, OpenAccess::kShared).reset();
          problem = CheckOutcome(model_, after, tags_before, tags_after, false, true);
        } catch (const DatabaseError& e) {
          problem = std::string("the table does not open: ") + e.what();
        }
        if (!problem.empty()) {
          bad.push_back(std::to_string(n) + "/" + std::to_string(m));
          if (first_problem.empty()) first_problem = problem;
        }
        if (!repair_crashed) break;
      }
      if (!op_crashed) break;
    }
    if (!bad.empty()) {
      std::string list;
      for (size_t i = 0; i < std::min<size_t>(bad.size(), 8); ++i) {
        list += (list.empty() ? "" : ", ") + bad[i];
      }
      ADD_FAILURE() << name << ": crashing at write n, then the repair at its write m goes "
                    << "wrong for " << bad.size() << " pairs n/m (" << list
                    << (bad.size() > 8 ? ", ..." : "") << "); for " << bad[0] << ": "
                    << first_problem;
    }
  }
}

// The user presses Post again after an error box: the record is stored once, as edited.
TEST_F(TableFaultTest, APostRetriedAfterAFailedWriteStoresTheRecordOnce) {
  Seed(true);
  struct Retry {
    const char* name;
    std::function<void(Table&)> start;
    std::function<void(Model&)> effect;
  };
  const std::vector<Retry> cases = {
      {"a new record",
       [](Table& t) {
         t.Insert();
         SetRecord(t, 5000, 0);
       },
       [](Model& m) { m[5000] = {}; }},
      {"an edited record",
       [](Table& t) {
         ASSERT_TRUE(t.GotoBookmark(7));
         t.Edit();
         SetRecord(t, 7, 1);
       },
       [](Model& m) { m[7].version = 1; }},
  };
  const std::set<std::string> tags = {"NAME", "VALUE"};
  for (const Retry& c : cases) {
    Model expected = model_;
    c.effect(expected);
    std::vector<int> bad;
    std::string first_problem;
    int n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 1000);
      Restore();
      FaultEnv env;
      bool failed = false;
      std::string problem;
      {
        auto t = Table::Open(path_, OpenAccess::kShared, &env);
        c.start(*t);
        env.FailWrite(n);
        try {
          t->Post();
        } catch (const DatabaseError&) {
          failed = true;
          env.Clear();
          try {
            t->Post();
          } catch (const DatabaseError& e) {
            problem = std::string("the second Post fails too: ") + e.what();
          }
        }
      }
      if (problem.empty()) {
        Table::Open(path_, OpenAccess::kShared).reset();
        problem = CheckOutcome(expected, expected, tags, tags, false, true);
      }
      if (!problem.empty()) {
        bad.push_back(n);
        if (first_problem.empty()) first_problem = problem;
      }
      if (!failed) break;
    }
    if (!bad.empty()) {
      std::string list;
      for (int b : bad) list += (list.empty() ? "" : ", ") + std::to_string(b);
      ADD_FAILURE() << c.name << ": retrying after failing write " << list << " of " << n
                    << " goes wrong; after write " << bad[0] << ": " << first_problem;
    }
  }
}

TEST_F(TableFaultTest, AFailedFlushOrRenameLeavesTheTableWholeAndNoFileBehind) {
  Seed(true);
  struct Case {
    const char* name;
    bool fail_syncs;
    std::function<void(FaultEnv&)> run;
  };
  const std::vector<Case> cases = {
      {"packing, when the packed copy cannot be flushed", true,
       [&](FaultEnv& env) { Table::Open(path_, OpenAccess::kExclusive, &env)->Pack(); }},
      {"packing, when the packed copy cannot be renamed over the table", false,
       [&](FaultEnv& env) { Table::Open(path_, OpenAccess::kExclusive, &env)->Pack(); }},
      {"replacing the table, when the new file cannot be flushed", true,
       [&](FaultEnv& env) { Table::Create(path_, Fields(), &env); }},
      {"replacing the table, when the new file cannot be renamed over it", false,
       [&](FaultEnv& env) { Table::Create(path_, Fields(), &env); }},
  };
  const std::set<std::string> tags = {"NAME", "VALUE"};
  std::set<std::string> files;
  for (const auto& [name, bytes] : saved_) files.insert(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    FaultEnv env;
    if (c.fail_syncs) {
      env.FailSyncs(true);
    } else {
      env.FailRenames(true);
    }
    EXPECT_THROW(c.run(env), DatabaseError);
    Table::Open(path_, OpenAccess::kShared).reset();
    const std::string problem = CheckOutcome(model_, model_, tags, tags, false, true);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(FileNames(), files);
  }
}

// ---- Processes killed at any instant

// A child reports each change twice through its pipe: before it starts (so the parent knows
// what may be half done when the kill comes) and once the call has returned.
enum class Op : uint8_t {
  kOpened = 1,
  kInsert,
  kEdit,
  kDelete,
  kEndBulk,
  kAddTag,
  kDropTag,
  kPack
};
enum class Phase : uint8_t { kIntent = 1, kDone };
struct Note {
  Phase phase;
  Op op;
  uint8_t unused[2];
  uint32_t id;
  uint32_t version;
};
static_assert(sizeof(Note) == 12);

// Relative weights of what the child does.
struct Mix {
  int insert, edit, remove, bulk, tag, pack;
};

[[noreturn]] void CrashChild(ParentLink& parent, const std::string& path, uint32_t seed,
                             uint32_t first_id, const Mix& mix) {
  const auto note = [&](Phase phase, Op op, uint32_t id = 0, uint32_t version = 0) {
    const Note n{phase, op, {0, 0}, id, version};
    parent.Send(&n, sizeof n);
  };
  auto t = Table::Open(path, OpenAccess::kExclusive);
  note(Phase::kDone, Op::kOpened);
  std::mt19937 rng(seed);
  std::vector<uint32_t> live;
  const auto collect = [&] {
    live.clear();
    t->ForEachInView([&](uint32_t recno) {
      live.push_back(recno);
      return true;
    });
  };
  collect();
  uint32_t next_id = first_id;
  const auto insert = [&] {
    const uint32_t id = next_id++;
    t->Insert();
    SetRecord(*t, id, 0);
    note(Phase::kIntent, Op::kInsert, id, 0);
    t->Post();
    note(Phase::kDone, Op::kInsert, id, 0);
    live.push_back(t->recno());
  };
  const int total = mix.insert + mix.edit + mix.remove + mix.bulk + mix.tag + mix.pack;
  // The parent kills long before this; the limit only keeps an orphan from running forever.
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < stop) {
    int r = static_cast<int>(rng() % static_cast<uint32_t>(total));
    if ((r -= mix.insert) < 0) {
      insert();
    } else if ((r -= mix.edit) < 0 || (r -= mix.remove) < 0) {
      const bool edit = r + mix.remove < 0;
      if (live.empty()) continue;
      const size_t at = rng() % live.size();
      if (!t->GotoBookmark(live[at])) std::abort();
      const auto id = static_cast<uint32_t>(t->GetInteger(kIdField));
      const uint32_t version = VersionOf(t->GetText(kNameField));
      if (edit) {
        t->Edit();
        SetRecord(*t, id, version + 1);
        note(Phase::kIntent, Op::kEdit, id, version + 1);
        t->Post();
        note(Phase::kDone, Op::kEdit, id, version + 1);
      } else {
        note(Phase::kIntent, Op::kDelete, id, version);
        t->Delete();
        note(Phase::kDone, Op::kDelete, id, version);
        live.erase(live.begin() + static_cast<long>(at));
      }
    } else if ((r -= mix.bulk) < 0) {
      t->BeginBulk();
      for (int i = 0; i < 25; ++i) insert();
      note(Phase::kIntent, Op::kEndBulk);
      t->EndBulk();
      note(Phase::kDone, Op::kEndBulk);
    } else if ((r -= mix.tag) < 0) {
      bool present = false;
      for (int i = 0; i < t->tag_count(); ++i) present = present || t->tag(i).name == kMixTag;
      const Op op = present ? Op::kDropTag : Op::kAddTag;
      note(Phase::kIntent, op);
      if (present) {
        t->DeleteIndex(kMixTag);
      } else {
        t->AddIndex(kMixTag, kMixExpression);
      }
      note(Phase::kDone, op);
    } else {
      note(Phase::kIntent, Op::kPack);
      t->Pack();
      note(Phase::kDone, Op::kPack);
      collect();
    }
  }
  std::_Exit(0);
}

const char* OpName(Op op) {
  switch (op) {
    case Op::kOpened:
      return "opening";
    case Op::kInsert:
      return "inserting";
    case Op::kEdit:
      return "editing";
    case Op::kDelete:
      return "deleting";
    case Op::kEndBulk:
      return "ending a bulk import";
    case Op::kAddTag:
      return "adding a tag";
    case Op::kDropTag:
      return "deleting a tag";
    case Op::kPack:
      return "packing";
  }
  return "?";
}

// Runs series of children on one table, killing each after a random time and checking the
// table after every kill. The table carries over from run to run, so a later child may be
// killed while its open is still repairing what the last kill left.
void KillRepeatedly(uint32_t seed, int series, int runs, const Mix& mix) {
  std::map<std::string, int> killed_while;
  for (int s = 0; s < series; ++s) {
    TempDir dir;
    const std::string path = dir.File("COINS.DBF");
    Table::Create(path, Fields());
    {
      auto t = Table::Open(path, OpenAccess::kExclusive);
      for (const auto& [name, expression] : kTags) t->AddIndex(name, expression);
    }
    Model model;
    bool mix_tag = false;
    std::mt19937 rng(seed + static_cast<uint32_t>(s));
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE("series " + std::to_string(s) + ", run " + std::to_string(run));
      // One kill in six comes within half a millisecond: usually inside the open.
      const auto delay =
          std::chrono::microseconds(rng() % 6 == 0 ? rng() % 500 : 1000 + rng() % 30000);
      const uint32_t child_seed = static_cast<uint32_t>(rng());
      const auto first_id = static_cast<uint32_t>(run + 1) * 1000000;
      ChildProcess child(
          [&](ParentLink& parent) -> int { CrashChild(parent, path, child_seed, first_id, mix); });
      std::string bytes = child.ReceiveFor(delay);
      child.Kill();
      const ChildProcess::Status status = child.Wait(10000);
      bytes += child.ReceiveRest();
      ASSERT_EQ(status.signal, SIGKILL) << status.Describe() << " (its message is above)";
      ASSERT_EQ(bytes.size() % sizeof(Note), 0u);

      // What was done, and what may be half done.
      std::optional<Note> pending;
      bool opened = false;
      for (size_t at = 0; at < bytes.size(); at += sizeof(Note)) {
        Note n;
        std::memcpy(&n, bytes.data() + at, sizeof n);
        if (n.op == Op::kOpened) {
          opened = true;
        } else if (n.phase == Phase::kIntent) {
          pending = n;
        } else {
          ASSERT_TRUE(pending && pending->op == n.op && pending->id == n.id);
          pending.reset();
          switch (n.op) {
            case Op::kInsert:
            case Op::kEdit:
              model[n.id] = {n.version, false};
              break;
            case Op::kDelete:
              model[n.id] = {n.version, true};
              break;
            case Op::kAddTag:
              mix_tag = true;
              break;
            case Op::kDropTag:
              mix_tag = false;
              break;
            default:
              break;
          }
        }
      }
      const std::string when = !opened   ? "opening"
                               : pending ? OpName(pending->op)
                                         : "between changes";
      ++killed_while[when];
      Model maybe = model;
      bool maybe_mix_tag = mix_tag;
      if (pending) {
        switch (pending->op) {
          case Op::kInsert:
          case Op::kEdit:
            maybe[pending->id] = {pending->version, false};
            break;
          case Op::kDelete:
            maybe[pending->id] = {pending->version, true};
            break;
          case Op::kAddTag:
          case Op::kDropTag:
            maybe_mix_tag = !mix_tag;
            break;
          default:
            break;
        }
      }

      try {
        Table::Open(path, OpenAccess::kExclusive).reset();
      } catch (const DatabaseError& e) {
        FAIL() << "killed while " << when << ", the table does not open: " << e.what();
      }
      const std::map<uint32_t, Found> found = ReadRecords(path);
      std::set<uint32_t> ids;
      for (const auto& [id, e] : model) ids.insert(id);
      for (const auto& [id, e] : maybe) ids.insert(id);
      for (const auto& [id, f] : found) ids.insert(id);
      for (uint32_t id : ids) {
        const auto it = found.find(id);
        const Found* f = it == found.end() ? nullptr : &it->second;
        // A packed table has dropped its deleted records.
        const auto gone = [&](const Model& m) {
          return f == nullptr && m.count(id) != 0 && m.at(id).deleted;
        };
        ASSERT_TRUE(Matches(model, id, f) || Matches(maybe, id, f) || gone(model) || gone(maybe))
            << "killed while " << when << ", record " << id << " holds " << Describe(f)
            << ", posted as " << Describe(model, id);
      }
      const testing_support::IndexReport index = testing_support::CheckIndex(path);
      ASSERT_TRUE(index.fault.empty()) << "killed while " << when << ": " << index.fault;
      std::set<std::string> tags = SetOf(index.tags);
      ASSERT_TRUE(tags.count("NAME") && tags.count("VALUE"))
          << "killed while " << when << ", the index holds tags " << Join(tags);
      ASSERT_TRUE(tags.count(kMixTag) == mix_tag || tags.count(kMixTag) == maybe_mix_tag)
          << "killed while " << when << ", the index holds tags " << Join(tags);

      // The next run starts from what is on disk.
      model.clear();
      for (const auto& [id, f] : found) model[id] = {f.version, f.deleted};
      mix_tag = tags.count(kMixTag) != 0;
    }
    // The command-line check reaches the same verdict on what the series left.
    const std::string command = std::string(QUILLBURY_DBF) + " check '" + path + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }
  std::string summary;
  for (const auto& [what, n] : killed_while) summary += " " + what + " " + std::to_string(n);
  std::printf("kills while:%s\n", summary.c_str());
}

TEST(TableFaultCrashTest, KillsDuringEverydayEditingLoseNoPostedRecord) {
  KillRepeatedly(20240101, 4, 25, {50, 30, 15, 5, 0, 0});
}

TEST(TableFaultCrashTest, KillsWhileTagsAreBuiltAndTheTableIsPackedLoseNoPostedRecord) {
  KillRepeatedly(20240202, 3, 20, {10, 10, 10, 35, 30, 4});
}

// ---- Other opens of the same table

class TableLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table::Create(path_, Fields());
    auto t = Table::Open(path_, OpenAccess::kExclusive);
    for (const auto& [name, expression] : kTags) t->AddIndex(name, expression);
    for (uint32_t id = 1; id <= 10; ++id) Add(*t, id);
  }

  TempDir dir_;
  std::string path_ = dir_.File("COINS.DBF");
};

// An open of the table held in this process or in a child that keeps it until told to go.
class Holder {
 public:
  Holder(const std::string& path, OpenAccess access, bool other_process) {
    if (!other_process) {
      table_ = Table::Open(path, access);
      return;
    }
    child_ = std::make_unique<ChildProcess>([path, access](ParentLink& parent) {
      auto t = Table::Open(path, access);
      parent.Send('r');
      parent.Wait();
      return 0;
    });
    char ready = 0;
    EXPECT_TRUE(child_->Receive(&ready, 1, 30000)) << "the child did not open the table";
  }
  ~Holder() { Release(); }
  void Release() {
    table_.reset();
    if (child_) {
      child_->Send('q');
      EXPECT_TRUE(child_->Wait(30000).exited);
      child_.reset();
    }
  }

 private:
  std::unique_ptr<Table> table_;
  std::unique_ptr<ChildProcess> child_;
};

TEST_F(TableLockTest, ExclusiveAndSharedUseExcludeEachOtherAtOnce) {
  struct Case {
    const char* name;
    OpenAccess held;
    bool other_process;
    OpenAccess wanted;
  };
  const std::vector<Case> cases = {
      {"exclusive while this process has it shared", OpenAccess::kShared, false,
       OpenAccess::kExclusive},
      {"exclusive while this process has it read-only", OpenAccess::kReadOnly, false,
       OpenAccess::kExclusive},
      {"exclusive while another process has it shared", OpenAccess::kShared, true,
       OpenAccess::kExclusive},
      {"exclusive while another process has it read-only", OpenAccess::kReadOnly, true,
       OpenAccess::kExclusive},
      {"exclusive while this process has it exclusive", OpenAccess::kExclusive, false,
       OpenAccess::kExclusive},
      {"shared while this process has it exclusive", OpenAccess::kExclusive, false,
       OpenAccess::kShared},
      {"shared while another process has it exclusive", OpenAccess::kExclusive, true,
       OpenAccess::kShared},
      {"read-only while another process has it exclusive", OpenAccess::kExclusive, true,
       OpenAccess::kReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder holder(path_, c.held, c.other_process);
    const auto start = std::chrono::steady_clock::now();
    try {
      Table::Open(path_, c.wanted);
      ADD_FAILURE() << "opened";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it waited";
    holder.Release();
    EXPECT_NO_THROW(Table::Open(path_, c.wanted)) << "refused after the other open went away";
  }
}

TEST_F(TableLockTest, TwoProcessesAppendingAtOnceKeepEveryRecordInTheIndex) {
  constexpr uint32_t kEach = 2000;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (uint32_t w = 1; w <= 2; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([this, w](ParentLink& parent) {
      auto t = Table::Open(path_, OpenAccess::kShared);
      parent.Send('r');
      if (!parent.Wait()) return 3;
      for (uint32_t i = 0; i < kEach; ++i) Add(*t, w * 100000 + i);
      return 0;
    }));
  }
  for (auto& w : writers) {
    char ready = 0;
    ASSERT_TRUE(w->Receive(&ready, 1, 30000));
  }
  for (auto& w : writers) w->Send('g');  // both start together
  for (auto& w : writers) {
    const ChildProcess::Status status = w->Wait(300000);
    EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  }

  const std::map<uint32_t, Found> found = ReadRecords(path_);
  EXPECT_EQ(found.size(), 10 + 2 * kEach);
  for (uint32_t w = 1; w <= 2; ++w) {
    for (uint32_t i = 0; i < kEach; ++i) {
      const auto it = found.find(w * 100000 + i);
      ASSERT_TRUE(it != found.end()) << "record " << w * 100000 + i << " is lost";
      ASSERT_TRUE(it->second.whole && it->second.copies == 1 && !it->second.deleted);
    }
  }
  const testing_support::IndexReport index = testing_support::CheckIndex(path_);
  EXPECT_TRUE(index.fault.empty()) << index.fault;
  EXPECT_EQ(SetOf(index.tags), (std::set<std::string>{"NAME", "VALUE"}));
  auto t = Table::Open(path_, OpenAccess::kReadOnly);
  t->SetIndex("NAME");
  uint32_t in_order = 0;
  std::string last;
  for (t->First(); !t->eof(); t->Next(), ++in_order) {
    const std::string name = t->GetText(kNameField);
    ASSERT_LE(last, name);
    last = name;
  }
  EXPECT_EQ(in_order, 10 + 2 * kEach);
}

TEST_F(TableLockTest, EditingARecordThatAnotherOpenIsEditingFails) {
  for (const bool other_process : {false, true}) {
    SCOPED_TRACE(other_process ? "held by another process" : "held by this process");
    const uint32_t version = other_process ? 2 : 1;
    // The other open edits record 1 and holds it until told to post.
    std::unique_ptr<Table> editor;
    std::unique_ptr<ChildProcess> child;
    if (other_process) {
      child = std::make_unique<ChildProcess>([&](ParentLink& parent) {
        auto t = Table::Open(path_, OpenAccess::kShared);
        if (!t->GotoBookmark(1)) return 3;
        t->Edit();
        SetRecord(*t, 1, version);
        parent.Send('r');
        if (!parent.Wait()) return 4;
        t->Post();
        return 0;
      });
      char ready = 0;
      ASSERT_TRUE(child->Receive(&ready, 1, 30000));
    } else {
      editor = Table::Open(path_, OpenAccess::kShared);
      ASSERT_TRUE(editor->GotoBookmark(1));
      editor->Edit();
      SetRecord(*editor, 1, version);
    }

    auto t = Table::Open(path_, OpenAccess::kShared);
    ASSERT_TRUE(t->GotoBookmark(1));
    try {
      t->Edit();
      ADD_FAILURE() << "a second edit of record 1 was allowed";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    EXPECT_EQ(t->state(), Table::State::kBrowse);
    EXPECT_THROW(t->Delete(), DatabaseError);
    // Other records stay free.
    ASSERT_TRUE(t->GotoBookmark(2));
    t->Edit();
    SetRecord(*t, 2, version);
    t->Post();

    if (other_process) {
      child->Send('p');
      const ChildProcess::Status status = child->Wait(30000);
      EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
    } else {
      editor->Post();
      editor.reset();
    }
    // Once the other open has posted, the record can be edited, as it now is on disk.
    ASSERT_TRUE(t->GotoBookmark(1));
    t->Edit();
    EXPECT_EQ(t->GetText(kNameField), NameFor(1, version));
    t->Cancel();
  }
  const testing_support::IndexReport index = testing_support::CheckIndex(path_);
  EXPECT_TRUE(index.fault.empty()) << index.fault;
}

// The records in the order of their NAME keys (UPPER(Name), ties by record number), read in
// natural order through a table.
std::vector<uint32_t> SortedByName(const std::string& path) {
  auto t = Table::Open(path, OpenAccess::kReadOnly);
  std::vector<std::pair<std::string, uint32_t>> keyed;
  for (t->First(); !t->eof(); t->Next()) {
    std::string key = t->GetText(kNameField);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    keyed.emplace_back(key, t->recno());
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint32_t> order;
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

// A writer killed between changing a record and bringing the index in step leaves the index
// marked half updated, with one entry per record still: the read-only open of a viewer must
// not walk the old tree.
TEST_F(TableLockTest, AReadOnlyOpenOrdersRecordsByTheirKeysAfterAWriterWasKilledMidEdit) {
  ChildProcess child([this](ParentLink& parent) {
    FaultEnv env;
    auto t = Table::Open(path_, OpenAccess::kShared, &env);
    if (!t->GotoBookmark(7)) return 3;
    t->Edit();
    t->SetText(kNameField, "AAAA first now");
    // Writes of a post: the stamp saying "half updated", the record, then the index blocks.
    // From the third on nothing reaches the disk, as if the process died there.
    env.CrashAt(3);
    try {
      t->Post();
    } catch (const DatabaseError&) {
    }
    parent.Send('x');
    parent.Wait();
    return 0;
  });
  char stopped = 0;
  ASSERT_TRUE(child.Receive(&stopped, 1, 30000));
  child.Kill();
  ASSERT_EQ(child.Wait(10000).signal, SIGKILL);

  const std::vector<uint32_t> expected = SortedByName(path_);
  ASSERT_EQ(expected.front(), 7u) << "the edited record did not reach the table";
  {
    auto mdx = MdxFile::Open(Env::Default(), dir_.File("COINS.MDX"), false);
    ASSERT_TRUE(mdx->ReadStamp().dirty);
    IndexEntry first;
    ASSERT_TRUE(mdx->First(mdx->FindTag("NAME"), &first));
    ASSERT_NE(first.recno, 7u) << "the tree was brought in step after all";
  }
  for (const bool switch_orders : {false, true}) {
    auto t = Table::Open(path_, OpenAccess::kReadOnly);
    t->SetIndex("NAME");
    std::vector<uint32_t> walked, listed;
    for (t->First(); !t->eof(); t->Next()) walked.push_back(t->recno());
    t->ForEachInView([&](uint32_t recno) {
      listed.push_back(recno);
      return true;
    });
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(listed, expected);
    if (switch_orders) {
      // Natural order and back: the order is built again, the same.
      t->SetIndex("");
      t->SetIndex("NAME");
      walked.clear();
      for (t->First(); !t->eof(); t->Next()) walked.push_back(t->recno());
      EXPECT_EQ(walked, expected);
    }
  }
  const std::string command = std::string(QUILLBURY_DBF) + " dump --tag NAME '" + path_ + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<uint32_t> dumped;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // The first value is the Id, which the fixture gives record n as n.
    dumped.push_back(static_cast<uint32_t>(std::strtoul(line + 1, nullptr, 10)));
  }
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(dumped, expected);

  // A writable open puts the index right.
  Table::Open(path_, OpenAccess::kShared).reset();
  const testing_support::IndexReport index = testing_support::CheckIndex(path_);
  EXPECT_TRUE(index.fault.empty()) << index.fault;
}

}  // namespace
}  // namespace dbase
