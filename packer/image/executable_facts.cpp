// Finding the resource directory through the headers, reading it from the file and handing it to
// the resource reader.
#include "image/executable_facts.h"

#include "base/messages.h"
#include "pe/pe_view.h"

namespace {

// More than any resource section korvel-pack writes (an icon file is at most 16 MiB).
constexpr uint64_t kLargestResourceDirectory = uint64_t{32} << 20;

// The bytes from the resource directory to the end of its stretch of the file; empty when the
// image has no resource directory.
std::vector<unsigned char> resource_directory(PackedBlock& block) {
  const ImageDataDirectory& entry = block.headers.optional.DataDirectory[kImageDirectoryEntryResource];
  if (entry.VirtualAddress == 0) return {};
  const std::optional<FileStretch> stretch = stretch_at(block.headers, entry.VirtualAddress);
  if (!stretch || stretch->section < 0)
    fail_damaged_resources(block.path, "its resource directory lies in no section");
  if (stretch->available > kLargestResourceDirectory) {
    fail_damaged_resources(block.path, "its resource section is larger than " +
                                           std::to_string(kLargestResourceDirectory >> 20) + " MiB");
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(stretch->available));
  int error = 0;
  if (!block.file.read_at(stretch->offset, bytes.data(), bytes.size(), &error))
    fail_packed_unreadable(block.path, error);
  return bytes;
}

}  // namespace

ExecutableFacts read_executable_facts(PackedBlock& block) {
  ExecutableFacts facts;
  facts.subsystem = block.headers.optional.Subsystem;
  const std::vector<unsigned char> directory = resource_directory(block);
  if (directory.empty()) return facts;
  const uint32_t directory_rva =
      block.headers.optional.DataDirectory[kImageDirectoryEntryResource].VirtualAddress;
  static_cast<ResourceFacts&>(facts) =
      read_resource_facts(directory, directory_rva).or_else([&](const std::string& problem) {
        fail_damaged_resources(block.path, problem);
      });
  return facts;
}
