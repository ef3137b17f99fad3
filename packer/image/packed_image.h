// Writing a packed executable from a template: the template's sections up to its resources, a
// fresh resource section, the base relocations, and the launcher's section with the header page
// and the attached data block. Everything that changes in the headers is computed in
// plan_packed_layout and nowhere else; the result is read back and checked after writing.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/output_file.h"
#include "image/launcher_section.h"
#include "image/launcher_template.h"

// Where the three rewritten sections go and the header fields that follow from them.
struct PackedLayout {
  SectionHeader resources{};
  SectionHeader relocations{};
  SectionHeader launcher{};
  uint32_t size_of_image = 0;
  uint32_t size_of_initialized_data = 0;
  uint64_t file_size = 0;
  // How far the launcher's section moves in memory against the template's.
  int64_t launcher_shift = 0;
  uint64_t block_file_offset() const { return uint64_t{launcher.PointerToRawData} + kHeaderPageSize; }
};

// Images stay below 2 GiB: the image size field is 32 bits, and code reaches data RIP-relative.
inline constexpr uint64_t kLargestImageSize = uint64_t{1} << 31;

// The layout for a resource section of `resource_size` bytes, a block of `block_length` bytes
// and a main command's record of `record_size` bytes behind it. The offsets of everything before
// the block do not depend on `block_length`.
PackedLayout plan_packed_layout(const LauncherTemplate& image, uint32_t resource_size, uint64_t block_length,
                                uint64_t record_size = 0);

// The largest block that keeps the image below kLargestImageSize with a record of `record_size`.
uint64_t largest_block_length(const LauncherTemplate& image, uint32_t resource_size,
                              uint64_t record_size = 0);

// Writes the block at the current end of `output` and returns its length and payload id; it
// must stop (fail) as soon as the block would grow beyond `largest_length`.
using BlockWriter = std::function<WrittenBlock(OutputFile& output, uint64_t largest_length)>;

// Writes the whole executable to `output`, which is empty. `resource_section` must have been
// built for the template's resource RVA (resources().VirtualAddress), which does not move.
void write_packed_executable(const LauncherTemplate& image,
                             const std::vector<unsigned char>& resource_section, const SectionTexts& texts,
                             const BlockWriter& write_block, OutputFile& output,
                             const HeaderSettings& settings = {});
