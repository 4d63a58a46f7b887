/*
 * Shared helpers for tree walks: key order, fault messages, and page and count checks.
 */
#include "dbase/MdxTag.h"

#include "dbase/MdxHeader.h"

namespace dbase {
namespace mdx {

int CompareTagKeys(const Tag& tag, std::string_view a, std::string_view b) {
  const int c = CompareKeys(tag.info.key_type, a, b);
  // Negating the comparison reverses the order for descending tags read from foreign files.
  return tag.info.descending ? -c : c;
}

std::string Printable(KeyType type, std::string_view key) {
  std::string text = KeyToText(type, key);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "\"" + text + "\"";
}

DatabaseError TagFault(const std::string& path, const Tag& tag, const std::string& what,
                       ErrorKind kind) {
  return FileError(path, "tag " + tag.info.name + ": " + what, kind);
}

DatabaseError PageFault(const std::string& path, const Tag& tag, uint32_t page,
                        const std::string& what) {
  return TagFault(path, tag, "page " + std::to_string(page) + ": " + what);
}

// The message is chosen in this order: inside the header, off a block boundary, past the end. In a
// 20-page file, page 5 is off a boundary, page 18 passes, and page 20 lies beyond.
void CheckTreePage(const std::string& path, const Tag& tag, uint32_t page, uint32_t pages) {
  if (!MdxHeader::IsBlockPage(page, pages)) {
    throw PageFault(path, tag, page,
                    page < MdxHeader::kPages     ? "lies inside the file header"
                    : page % kPagesPerBlock != 0 ? "is not on a block boundary"
                                                 : "lies beyond the file's blocks");
  }
}

void CheckCount(const std::string& path, const Tag& tag, uint32_t page, const uint8_t* d) {
  // Only the upper bound is checked here, so a node of zero keys passes.
  if (Count(d) > tag.layout.capacity) {
    throw PageFault(path, tag, page,
                    "holds " + std::to_string(Count(d)) + " keys; a node has room for " +
                        std::to_string(tag.layout.capacity));
  }
}

}  // namespace mdx
}  // namespace dbase
