/*
 * Builds a tag's B-tree from the bottom up out of an ordered stream of keys. It spreads the
 * entries evenly over the fewest leaves that hold them, then groups each level's pages under
 * parent nodes until a single page remains as the root. Each node is assembled in one reused block
 * and handed to `store` for its page number. The highest key under each node is kept in a flat
 * string of fixed-width keys, so parents are filled without rereading their children.
 */
#include "dbase/TreeBuild.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/Bytes.h"
#include "dbase/DatabaseError.h"

namespace dbase {

using mdx::PutItem;

BuiltTree WriteTree(const mdx::Layout& l, const SortSpec& sort_spec, SortedKeys& entries,
                    const std::function<uint32_t(const uint8_t* block)>& store) {
  const size_t n = entries.size();
  BuiltTree built;
  std::array<uint8_t, mdx::kBlockSize> block;
  std::vector<uint32_t> level_pages;
  std::string level_last;  // the highest key under each node of the level
  // This is the ceiling of n / capacity, but at least 1, so an empty tag still gets one empty leaf
  // as its root.
  const size_t leaves = std::max<size_t>(1, (n + l.capacity - 1) / l.capacity);
  for (size_t b = 0; b < leaves; ++b) {
    // The remainder goes to the first leaves. For example, n = 10 with capacity 4 gives 3 leaves
    // taking 4, 3 and 3.
    const size_t take = n / leaves + (b < n % leaves ? 1 : 0);
    block.fill(0);
    Put32(block.data(), static_cast<uint32_t>(take));
    std::string_view key;
    uint32_t recno = 0;
    for (size_t k = 0; k < take; ++k) {
      if (!entries.Next(&key, &recno)) {
        throw FileError(sort_spec.index_path,
                        "tag " + sort_spec.tag_name + ": the key list ended early",
                        ErrorKind::kBadArgument);
      }
      PutItem(l, block.data(), static_cast<uint32_t>(k), recno, key);
    }
    const uint32_t page = store(block.data());
    if (b == 0) built.first_leaf = page;
    built.last_leaf = page;
    level_pages.push_back(page);
    // `key` still holds the leaf's last and highest entry; the b-th leaf's key sits at b *
    // key_length in level_last.
    if (take > 0) level_last.append(key);
  }

  // An interior node with `capacity` keys has capacity + 1 child pointers.
  const size_t fan_out = l.capacity + 1;
  while (level_pages.size() > 1) {
    const size_t count = level_pages.size();
    const size_t nodes = (count + fan_out - 1) / fan_out;
    std::vector<uint32_t> upper_pages;
    std::string upper_last;
    size_t at = 0;
    for (size_t b = 0; b < nodes; ++b) {
      const size_t take = count / nodes + (b < count % nodes ? 1 : 0);
      block.fill(0);
      // A node over `take` children stores take - 1 keys; the last child's pointer follows the
      // last key without a key of its own.
      Put32(block.data(), static_cast<uint32_t>(take - 1));
      for (size_t k = 0; k + 1 < take; ++k) {
        // Each key is the highest key under the child to its left.
        PutItem(l, block.data(), static_cast<uint32_t>(k), level_pages[at + k],
                std::string_view(level_last).substr((at + k) * l.key_length, l.key_length));
      }
      Put32(block.data() + l.At(static_cast<uint32_t>(take - 1)), level_pages[at + take - 1]);
      upper_pages.push_back(store(block.data()));
      // The parent's highest key is its last child's highest key.
      upper_last.append(
          std::string_view(level_last).substr((at + take - 1) * l.key_length, l.key_length));
      at += take;
    }
    level_pages = std::move(upper_pages);
    level_last = std::move(upper_last);
  }
  built.root = level_pages[0];
  return built;
}

}  // namespace dbase
