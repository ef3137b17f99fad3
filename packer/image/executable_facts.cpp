// Finding the resource directory through the headers and reading the three resources --list shows.
#include "image/executable_facts.h"

#include "base/failure.h"
#include "resources/resource_section.h"

namespace {

// More than any resource section korvel-pack writes (an icon file is at most 16 MiB).
constexpr uint64_t kLargestResourceDirectory = uint64_t{32} << 20;

// The bytes from the resource directory to the end of its section's data in the file; empty
// when the image has no resource directory.
std::vector<unsigned char> resource_directory(PackedBlock& block) {
  const ImageDataDirectory& entry = block.headers.optional.DataDirectory[kImageDirectoryEntryResource];
  if (entry.VirtualAddress == 0) return {};
  for (const SectionHeader& section : block.headers.sections) {
    const uint64_t data_size = std::min(section.VirtualSize, section.SizeOfRawData);
    if (entry.VirtualAddress < section.VirtualAddress ||
        entry.VirtualAddress - section.VirtualAddress >= data_size) {
      continue;
    }
    const uint64_t offset = entry.VirtualAddress - section.VirtualAddress;
    if (data_size - offset > kLargestResourceDirectory) {
      fail_damaged_resources(block.path, "its resource section is larger than " +
                                             std::to_string(kLargestResourceDirectory >> 20) + " MiB");
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(data_size - offset));
    int error = 0;
    if (!block.file.read_at(section.PointerToRawData + offset, bytes.data(), bytes.size(), &error))
      fail_packed_unreadable(block.path, error);
    return bytes;
  }
  fail_damaged_resources(block.path, "its resource directory lies in no section");
}

}  // namespace

ExecutableFacts read_executable_facts(PackedBlock& block) {
  ExecutableFacts facts;
  facts.subsystem = block.headers.optional.Subsystem;
  const std::vector<unsigned char> directory = resource_directory(block);
  if (directory.empty()) return facts;
  const uint32_t directory_rva =
      block.headers.optional.DataDirectory[kImageDirectoryEntryResource].VirtualAddress;
  std::string problem;
  const auto find = [&](uint16_t type) {
    std::optional<std::vector<unsigned char>> data;
    if (!find_first_resource(directory, directory_rva, type, &data, &problem))
      fail_damaged_resources(block.path, problem);
    return data;
  };
  if (const auto manifest = find(kRtManifest)) facts.manifest.emplace(manifest->begin(), manifest->end());
  if (const auto version = find(kRtVersion)) {
    facts.version.emplace();
    if (!read_version_resource(*version, &*facts.version, &problem))
      fail_damaged_resources(block.path, problem);
  }
  if (const auto group = find(kRtGroupIcon)) {
    if (!read_group_icon(*group, &facts.icon_sizes, &problem)) fail_damaged_resources(block.path, problem);
  }
  if (const auto splash = find(kRtRcdata)) {
    facts.splash.emplace();
    facts.splash_bytes = splash->size();
    if (!read_splash_facts(*splash, &*facts.splash, &problem))
      fail_damaged_resources(block.path, "its splash image is refused: " + problem);
  }
  return facts;
}
