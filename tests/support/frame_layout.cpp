// Walks a zstd frame's header and block headers.
#include "frame_layout.h"

namespace {

// Goes through unsigned char because a signed char would turn 0xB5 into 0xFFFFFFB5.
unsigned byte_at(const std::string& bytes, size_t offset) {
  return static_cast<unsigned char>(bytes[offset]);
}

}  // namespace

// Every early return leaves `valid` false, with the parts found up to there filled in.
FrameLayout read_frame_layout(const std::string& bytes, size_t offset) {
  FrameLayout layout;
  layout.start = offset;
  if (bytes.size() < offset + 6 || bytes.compare(offset, 4, "\x28\xB5\x2F\xFD") != 0) return layout;
  const unsigned descriptor = byte_at(bytes, offset + 4);
  const bool single_segment = descriptor & 0x20;
  const unsigned content_size_bytes[] = {single_segment ? 1u : 0u, 2, 4, 8};
  const unsigned dictionary_bytes[] = {0, 1, 2, 4};
  // Descriptor 0x24 has a single segment, no dictionary and a 1-byte content size: the blocks
  // start at offset + 6.
  size_t at = offset + 5 + (single_segment ? 0 : 1) + dictionary_bytes[descriptor & 3] +
              content_size_bytes[descriptor >> 6];
  layout.blocks_start = at;
  for (;;) {
    if (bytes.size() < at + 3) return layout;
    const uint32_t header = byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16;
    // Header 0x15 is a last block (bit 0) of type 2 and size 2. For type 1 the size field is the
    // repeat count, while the frame holds one byte.
    const FrameBlock block{at, (header >> 1 & 3) == 1 ? 1u : header >> 3, header >> 1 & 3};
    layout.blocks.push_back(block);
    at += 3 + block.size;
    if (header & 1) break;
  }
  if (descriptor & 0x04) {
    layout.checksum = at;
    at += 4;
  }
  layout.end = at;
  layout.valid = at <= bytes.size();
  return layout;
}

size_t find_attached_block(const std::string& executable) {
  return executable.find(std::string("KAY\x28\xB5\x2F\xFD", 7));
}
