/*
 * Resolves the paths of a table's companion files: FindCompanionFile tries the exact path, then a
 * case-insensitive match in that folder's listing, and TableBasePath strips the extension.
 */
#include "dbase/Companion.h"

#include "dbase/Bytes.h"

namespace dbase {

std::string FindCompanionFile(Env* env, const std::string& path) {
  if (env->Exists(path)) return path;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path such as "/x.mdx" gets "/" as its folder, so the join below yields "/x.mdx" rather than
  // "//x.mdx".
  const std::string dir = slash == std::string::npos ? std::string()
                          : slash == 0               ? std::string("/")
                                                     : path.substr(0, slash);
  for (const std::string& candidate : env->FileNames(dir)) {
    if (EqualNoCase(candidate, name)) {
      if (dir.empty()) return candidate;
      return dir == "/" ? "/" + candidate : dir + "/" + candidate;
    }
  }
  return path;
}

std::string TableBasePath(const std::string& table_path) {
  const size_t slash = table_path.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // The dot is sought only after the last slash, so "a.b/coins.dbf" gives "a.b/coins".
  const size_t dot = table_path.find('.', name_start);
  return dot == std::string::npos ? table_path : table_path.substr(0, dot);
}

}  // namespace dbase
