// What the resource section of a packed executable holds for --list, read as hostile data: the
// manifest, the version resource, the icon group and the splash image, found through the
// resource directory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/read_result.h"
#include "resources/icon_file.h"
#include "resources/splash_image.h"
#include "resources/version_resource.h"

struct ResourceFacts {
  std::optional<std::string> manifest;     // RT_MANIFEST's text
  std::optional<ReadVersionInfo> version;  // RT_VERSION's
  std::vector<IconSize> icon_sizes;        // RT_GROUP_ICON's; none without an icon
  std::optional<SplashFacts> splash;       // the splash image's (RT_RCDATA)
  uint64_t splash_bytes = 0;               // and its file's size
};

// `directory` holds the bytes from the resource directory, which lies at `directory_rva`, to the
// end of its section's data; the problem says which table or resource does not hold together.
ReadResult<ResourceFacts> read_resource_facts(const std::vector<unsigned char>& directory,
                                              uint32_t directory_rva);
