// --list and --extract on any file: the PE headers, the launcher's section and its header page,
// the block, its frame and the payload stream, as they find and decode them.
#include <cstddef>
#include <cstdint>

#include "support/input_file.h"
#include "support/outcome.h"
#include "support/packed_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_or_refuse([&] { inspect_packed_executable(input_file(data, size)); });
  return 0;
}
