// Where the parts of the zstd frame in an attached data block lie, for tests that damage
// one part on purpose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FrameBlock {
  size_t header;  // offset of the 3-byte block header
  size_t size;    // bytes of block content that follow it in the frame
  unsigned type;  // 0 stored, 1 one repeated byte, 2 compressed
};

struct FrameLayout {
  size_t start = 0;         // the magic number
  size_t blocks_start = 0;  // behind the frame header
  std::vector<FrameBlock> blocks;
  size_t checksum = 0;  // offset of the 4-byte content checksum, 0 when there is none
  size_t end = 0;       // one past the frame
  bool valid = false;
};

// The frame that starts at `offset` of `bytes` (the frame of a block starts 3 bytes in).
FrameLayout read_frame_layout(const std::string& bytes, size_t offset);
// Offset of the attached data block in a packed executable ("KAY" and a zstd magic number),
// or std::string::npos.
size_t find_attached_block(const std::string& executable);
