// Finding the files that belong to a table (its .MDX, and the program's lists and settings
// beside it) when they were made elsewhere under another letter case (coins.dbf with
// coins.mdx, say). dBase compares names by the ASCII rule: A-Z match a-z, every other byte
// only itself.
#pragma once

#include <string>
#include <string_view>

#include "dbase/Env.h"

namespace dbase {

// `path` when that file exists; else a regular file in the same folder whose name differs
// from it only in the letter case of ASCII letters; else `path` again.
std::string FindCompanionFile(Env* env, const std::string& path);

// The path of a table without its extension: the file name cut at its first '.'
// ("dir/coins.dbf" -> "dir/coins").
std::string TableBasePath(const std::string& table_path);

}  // namespace dbase
