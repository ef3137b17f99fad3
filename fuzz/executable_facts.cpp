// The resource readers behind --list (the manifest, the version resource and the icon group, found
// through the resource directory) on any resource section. Input: the directory's RVA (4 bytes,
// little-endian: the data entries inside hold RVAs), then the directory's bytes, which become the
// resource section of a packed executable whose payload is empty.
#include <cstddef>
#include <cstdint>

#include "image/executable_facts.h"
#include "pe/pe_format.h"
#include "support/input_file.h"
#include "support/outcome.h"
#include "support/packed_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const ResourceDirectory resources{load_u32(data), data + 4, size - 4};
  const std::vector<unsigned char> empty_block = block_of_stream(nullptr, 0);
  const std::vector<unsigned char> executable =
      executable_around_block(empty_block.data(), empty_block.size(), &resources);
  const std::string& path = input_file(executable.data(), executable.size());
  PackedBlock block;
  must_succeed("opening the packed executable made for the input", [&] { block = open_packed_block(path); });
  ExecutableFacts facts;
  if (!read_or_refuse([&] { facts = read_executable_facts(block); })) return 0;
  if (facts.manifest && facts.manifest->size() > size) fault("a manifest longer than the resource section");
  if (facts.icon_sizes.size() > size) fault("more icon sizes than the resource section has bytes");
  return 0;
}
