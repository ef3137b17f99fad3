// The .ico reader behind --icon on any file, and the resource section made of what it took.
#include <cstddef>
#include <cstdint>

#include "resources/icon_file.h"
#include "support/input_file.h"
#include "support/outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IconResources icon;
  if (!read_or_refuse([&] { icon = read_icon_file(input_file(data, size)); })) return 0;
  must_succeed("the resource section of an icon the reader took",
               [&] { build_resource_section(std::move(icon.resources), 0x1000); });
  return 0;
}
