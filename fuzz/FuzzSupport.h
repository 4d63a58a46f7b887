// What the fuzz targets share: one scratch folder per process for readers that take a file
// name, and the split of one input into the files of a table and its companion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

// The scratch folder of this process, made on first use and removed with everything in it
// when the process exits.
const std::string& ScratchDir();
// ScratchDir() + "/" + name
std::string ScratchFile(const std::string& name);
// Replaces the file with `bytes`; an empty view still creates the file.
void WriteFile(const std::string& path, std::string_view bytes);
// Removes every file in the scratch folder, so one input never sees what another left.
void ClearScratch();

// One input as two files: the first four bytes (little-endian) give the length of the first
// part, cut to what follows; the rest is the second part. Shorter inputs are all first part.
std::pair<std::string_view, std::string_view> SplitTwo(const uint8_t* data, size_t size);
// The inverse, for the seed generator.
std::string JoinTwo(std::string_view first, std::string_view second);

}  // namespace fuzz
