// Reading the attached data block of a packed executable from the file: found through the PE
// headers and the launcher's section, checked, and decoded piece by piece into entries.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "image/launcher_section.h"
#include "pe/pe_headers.h"
#include "system/host_system.h"

struct PackedBlock {
  std::string path;
  HostFile file;
  PeHeaders headers;          // the image's, checked
  HeaderPage page;            // the build texts and the block length
  uint64_t block_offset = 0;  // file offset of the block
};

// Opens `path` and finds its block; fails with fail_not_packed for a file that is not a packed
// executable (no PE image, no launcher section last, no "KAY" block there, as in a template), and
// with fail_damaged_block when the section's header page does not fit its section.
PackedBlock open_packed_block(const std::string& path);

// What the frame header says, and how long the frame turned out to be.
struct FrameFacts {
  uint64_t frame_size = 0;
  uint64_t window_size = 0;
  bool has_checksum = false;
};

// Called for each entry in stream order: `begin` with its name and size, `content` with its bytes
// in pieces, `end` when they are complete.
struct EntrySink {
  std::function<void(const std::u16string& name, uint64_t size)> begin;
  std::function<void(const unsigned char* bytes, size_t count)> content;
  std::function<void()> end;
};

// Decodes the block with zstd's default decoder limits, as the launcher does, and hands the
// entries to `sink`. Fails with fail_damaged_block when the frame does not decode, its checksum
// does not match, the stream ends inside an entry or without its end marker, anything follows
// the end marker, or the trailer is not six zero bytes and the length.
FrameFacts decode_packed_block(PackedBlock& block, const EntrySink& sink);
