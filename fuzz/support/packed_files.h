// Packed executables around a fuzzed part, and their reading as --list and --extract read them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/launcher_section.h"

// The attached data block of a payload stream: "KAY", one zstd frame that stores `stream` in raw
// blocks (no compression for the fuzzer to wait for; no checksum, no content size), six zero
// bytes and the block length minus 8.
std::vector<unsigned char> block_of_stream(const uint8_t* stream, size_t size);

// The texts of the launcher's section by korvel-pack's defaults.
SectionTexts default_section_texts();

// A resource directory and the RVA where it starts.
struct ResourceDirectory {
  uint32_t rva;
  const uint8_t* bytes;
  size_t size;
};

// The smallest executable that the block reader opens: PE32+ headers for x86-64 and one section,
// the launcher's, holding the header page (the default texts, the length of `block`) and `block`.
// With `resources`, a resource section before it holds them at their RVA (a section of no data
// fills the pages below; an RVA below the first section's or from 256 MiB on is moved into that range).
std::vector<unsigned char> executable_around_block(const uint8_t* block, size_t size,
                                                   const ResourceDirectory* resources = nullptr);

// Finds and decodes the block of the packed executable at `path` as --list and --extract do:
// every name through both their checks, every entry's content counted against its size. Stops
// quietly after 64 MiB of payload stream, which takes a few KiB of frame: the decoder's speed
// on a stream of any length is no fault. Fails (PackFailure) as korvel-pack would.
void inspect_packed_executable(const std::string& path);
