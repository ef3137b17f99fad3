// --list and --extract on any payload stream (names, sizes, contents, the end marker) in a
// well-formed frame, block and executable.
#include <cstddef>
#include <cstdint>

#include "support/input_file.h"
#include "support/outcome.h"
#include "support/packed_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> block = block_of_stream(data, size);
  const std::vector<unsigned char> executable = executable_around_block(block.data(), block.size());
  read_or_refuse([&] { inspect_packed_executable(input_file(executable.data(), executable.size())); });
  return 0;
}
