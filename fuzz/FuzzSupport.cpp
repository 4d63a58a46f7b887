/*
 * Gives each fuzz process a single temporary folder, made with mkdtemp under TMPDIR or /tmp on the
 * first ScratchDir call and removed with all its contents when a function-local static is
 * destroyed at exit. ScratchFile, WriteFile and ClearScratch all work inside that folder, so
 * targets call ClearScratch after each input. SplitTwo and JoinTwo pack two byte strings into one
 * input behind a four-byte little-endian length of the first.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fuzz {
namespace {

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ScratchDir() {
  // Constructed once on first call; a mkdtemp failure throws out of that first call.
  static const Scratch scratch;
  return scratch.path();
}

std::string ScratchFile(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void ClearScratch() {
  std::error_code ignored;
  // With an error_code the iterator ends at once on failure, so an unreadable folder removes
  // nothing and throws nothing.
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::pair<std::string_view, std::string_view> SplitTwo(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  if (size < 4) return {std::string_view(text, size), {}};
  const size_t claimed = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8) |
                         (static_cast<size_t>(data[2]) << 16) |
                         (static_cast<size_t>(data[3]) << 24);
  // The claimed length is capped at what follows the prefix, e.g. a claim of 100 with size 10
  // gives a first part of 6 bytes and an empty second part.
  const size_t first = std::min(claimed, size - 4);
  return {std::string_view(text + 4, first), std::string_view(text + 4 + first, size - 4 - first)};
}

std::string JoinTwo(std::string_view first, std::string_view second) {
  std::string out;
  const auto n = static_cast<uint32_t>(first.size());
  // Low byte first, e.g. a 5-byte first part gives the prefix 05 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((n >> shift) & 0xFF);
  out.append(first);
  out.append(second);
  return out;
}

}  // namespace fuzz
