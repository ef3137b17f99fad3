// What the headers and the resource section of a packed executable say about it, besides its
// block: read for --list, as hostile data.
#pragma once
#include <cstdint>

#include "image/block_reader.h"
#include "resources/resource_facts.h"

struct ExecutableFacts : ResourceFacts {
  uint16_t subsystem = 0;  // the optional header's
};

// Fails with fail_damaged_resources when the resource section does not hold together.
ExecutableFacts read_executable_facts(PackedBlock& block);
