// The attached data block linked into the executable, and its header check.
//
// Block layout (little-endian):
//   0      3  "KAY"
//   3      F  one zstd frame; its content is the payload stream
//   3+F    6  zero bytes, so a decoder asked to go on past the frame fails
//   9+F    8  block length minus 8 (never read here)
// Payload stream: entries of {UTF-16LE name, zero unit; u64 size; content}, then one zero unit.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" const unsigned char korvel_attached_data[];
extern "C" const unsigned long long korvel_attached_data_length;

inline constexpr size_t kAttachedDataHeaderLength = 3;

// Returns only when `block` begins with "KAY"; the decoder input then starts behind it.
void check_attached_data_header(const unsigned char* block, uint64_t length);
