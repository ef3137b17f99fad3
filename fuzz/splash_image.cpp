// The splash image check behind --splash on any file, and the resource section made of what it took.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "resources/splash_image.h"
#include "support/input_file.h"
#include "support/outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Resource splash;
  // A refusal ends the run quietly. Once an image is taken, every later failure is a fault.
  if (!read_or_refuse([&] { splash = read_splash_file(input_file(data, size)); })) return 0;
  // The size is compared first so that memcmp stays within both buffers, and it is skipped for an
  // empty input, whose pointers may be null.
  if (splash.data.size() != size || (size > 0 && std::memcmp(splash.data.data(), data, size) != 0))
    fault("the splash resource is not the image file's bytes");
  const ReadResult<SplashFacts> read = read_splash_facts(splash.data);
  if (!read.ok()) fault("the taken image refused again: " + read.problem());
  const SplashFacts& facts = read.value();
  if (facts.width < 1 || facts.width > kMaxSplashSide || facts.height < 1 || facts.height > kMaxSplashSide)
    fault("a taken image's sides beyond 1 to 2048");
  std::vector<Resource> resources;
  // The move empties splash, so it has to follow the byte comparison and the reading of the facts.
  resources.push_back(std::move(splash));
  must_succeed("the resource section of a splash image the check took",
               [&] { build_resource_section(std::move(resources), 0x1000); });
  return 0;
}
