/*
 * Converts between a tag's header block and the in-memory Tag. ReadTagHeader decodes the block and
 * checks each field against the others and against the file's size, throwing a corrupt-file error
 * at the first mismatch. The writers fill a block held by the caller: InitTagHeader sets what is
 * known when a tag is created, and SetTagTree, SetTagHasKeys and SetTagLeaves record the tree as
 * it is built or changed.
 */
#include "dbase/TagHeader.h"

#include <cstring>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"
#include "dbase/MdxHeader.h"

namespace dbase {
namespace mdx {
namespace {

constexpr size_t kThRoot = 0;
constexpr size_t kThPagesUsed = 4;
constexpr size_t kThFlags = 8;
constexpr size_t kThKeyType = 9;
constexpr size_t kThMarker = 11;
constexpr size_t kThKeyLength = 12;
constexpr size_t kThMaxKeys = 14;
constexpr size_t kThSecondType = 16;
constexpr size_t kThItemLength = 18;
constexpr size_t kThSerial = 20;
constexpr size_t kThUnique = 23;
constexpr size_t kThExpression = 24;
constexpr size_t kThHasFor = 245;
constexpr size_t kThHasKeys = 246;
constexpr size_t kThFirstLeaf = 248;
constexpr size_t kThLastLeaf = 252;
constexpr size_t kThCreated = 257;
constexpr size_t kThForExpression = 762;
// Bits within the byte at kThFlags; InitTagHeader also stores the kKeyFormat bits there.
constexpr uint8_t kFlagDescending = 0x08;
constexpr uint8_t kFlagUnique = 0x40;

// Takes the text up to the first NUL, or the whole area when no NUL falls within `room` bytes, so
// a missing terminator never reads past the field.
std::string CString(const uint8_t* p, size_t room) {
  const auto* s = reinterpret_cast<const char*>(p);
  const void* end = std::memchr(s, 0, room);
  return std::string(s, end != nullptr ? static_cast<const char*>(end) - s : room);
}

}  // namespace

void ReadTagHeader(const std::string& path, const uint8_t* th, uint8_t slot_key_type,
                   uint32_t pages, Tag* tag) {
  const std::string what = "tag " + tag->info.name;
  const auto fault = [&](const std::string& text) {
    return FileError(path, text, ErrorKind::kCorrupt);
  };
  // The key type is checked first because the allowed key length depends on it.
  const char type = static_cast<char>(th[kThKeyType]);
  if (type != 'C' && type != 'N' && type != 'D') {
    throw fault(what + ": unknown key type " + std::to_string(th[kThKeyType]));
  }
  if (static_cast<char>(slot_key_type) != type) {
    throw fault(what + ": the tag table and the tag header disagree on the key type");
  }
  tag->info.key_type = static_cast<KeyType>(type);
  const int key_length = Get16(th + kThKeyLength);
  // Character keys may be 1 to kMaxKeyLength bytes long; numeric and date keys must have their
  // fixed lengths.
  const bool length_ok = type == 'C'   ? key_length >= 1 && key_length <= kMaxKeyLength
                         : type == 'N' ? key_length == kNumericKeyLength
                                       : key_length == kDateKeyLength;
  if (!length_ok) {
    throw fault(what + ": key length " + std::to_string(key_length) + " does not suit type " +
                std::string(1, type));
  }
  tag->info.key_length = key_length;
  const size_t item = Get16(th + kThItemLength);
  // An item holds the key plus a 4-byte pointer, so it is never shorter than key_length + 4, and
  // it may not exceed the padded length ItemLength gives. For example, a 10-byte key needs at
  // least 14 bytes.
  if (item < static_cast<size_t>(key_length) + 4 ||
      item > ItemLength(static_cast<size_t>(key_length))) {
    throw fault(what + ": key item length " + std::to_string(item) + " does not fit key length " +
                std::to_string(key_length));
  }
  const uint32_t max_keys = Get16(th + kThMaxKeys);
  // The node count must lie between 2 and the number of items of this length that fit in
  // kNodeRoom.
  if (max_keys < 2 || max_keys > kNodeRoom / item) {
    throw fault(what + ": " + std::to_string(max_keys) + " keys per node do not fit a block");
  }
  tag->layout = MakeLayout(static_cast<size_t>(key_length), item, max_keys);
  tag->root = Get32(th + kThRoot);
  if (!MdxHeader::IsBlockPage(tag->root, pages)) {
    throw fault(what + ": root page " + std::to_string(tag->root) +
                " is not a block inside the file");
  }
  tag->pages_used = Get32(th + kThPagesUsed);
  tag->info.descending = (th[kThFlags] & kFlagDescending) != 0;
  // Either the flag bit or the separate unique byte makes the tag unique.
  tag->info.unique = (th[kThFlags] & kFlagUnique) != 0 || th[kThUnique] != 0;
  tag->info.expression = CString(th + kThExpression, kMaxExpressionLength + 1);
  // The FOR text is read only when its flag byte is set; otherwise info.filter keeps its prior
  // value. The text may run to the end of the block.
  if (th[kThHasFor] != 0) {
    tag->info.filter = CString(th + kThForExpression, kBlockSize - kThForExpression);
  }
}

void InitTagHeader(const Tag& tag, uint8_t* th) {
  const TagInfo& info = tag.info;
  th[kThFlags] = kKeyFormat | (info.descending ? kFlagDescending : 0);
  th[kThKeyType] = static_cast<uint8_t>(info.key_type);
  th[kThMarker] = kMarkerByte;
  Put16(th + kThKeyLength, static_cast<uint16_t>(info.key_length));
  Put16(th + kThMaxKeys, static_cast<uint16_t>(tag.layout.capacity));
  Put16(th + kThSecondType, info.key_type == KeyType::kDate ? 1 : 0);
  Put16(th + kThItemLength, static_cast<uint16_t>(tag.layout.item));
  // No terminator is copied; the zeroed block supplies it. Root, pages used, leaves and the
  // has-keys byte stay zero for the setters.
  std::memcpy(th + kThExpression, info.expression.data(), info.expression.size());
  Today(th + kThCreated);
}

void SetTagTree(uint8_t* th, uint32_t root, uint32_t pages_used) {
  Put32(th + kThRoot, root);
  Put32(th + kThPagesUsed, pages_used);
  // The serial byte wraps from 255 back to 0.
  th[kThSerial] = static_cast<uint8_t>(th[kThSerial] + 1);
}

void SetTagHasKeys(uint8_t* th, bool has_keys) { th[kThHasKeys] = has_keys ? 1 : 0; }

void SetTagLeaves(uint8_t* th, uint32_t first_leaf, uint32_t last_leaf) {
  Put32(th + kThFirstLeaf, first_leaf);
  Put32(th + kThLastLeaf, last_leaf);
}

}  // namespace mdx
}  // namespace dbase
