// Forward-only reader of the payload stream, decompressing on demand.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t kStreamOutputCapacity = 131072;  // ZSTD_DStreamOutSize()

// `input` is the frame and whatever follows it in the block.
void open_stream_reader(const void* input, size_t input_size);
// Copies exactly `count` further bytes of the payload stream, or ends the process.
void read_exactly(void* destination, uint64_t count);
void close_stream_reader();
