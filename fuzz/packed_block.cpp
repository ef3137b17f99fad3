// --list and --extract on any attached data block ("KAY", the zstd frame, the trailer) in an
// executable that is otherwise well-formed.
#include <cstddef>
#include <cstdint>

#include "support/input_file.h"
#include "support/outcome.h"
#include "support/packed_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> executable = executable_around_block(data, size);
  read_or_refuse([&] { inspect_packed_executable(input_file(executable.data(), executable.size())); });
  return 0;
}
