// What the headers and the resource section of a packed executable say about it, besides its
// block: read for --list, as hostile data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/block_reader.h"
#include "resources/icon_file.h"
#include "resources/splash_image.h"
#include "resources/version_resource.h"

struct ExecutableFacts {
  uint16_t subsystem = 0;                  // the optional header's
  std::optional<std::string> manifest;     // RT_MANIFEST's text
  std::optional<ReadVersionInfo> version;  // RT_VERSION's
  std::vector<IconSize> icon_sizes;        // RT_GROUP_ICON's; none without an icon
  std::optional<SplashFacts> splash;       // the splash resource's image
  uint64_t splash_bytes = 0;               // and its file's size
};

// Fails with fail_damaged_resources when the resource section does not hold together.
ExecutableFacts read_executable_facts(PackedBlock& block);
