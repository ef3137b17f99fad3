// Forward-only reader of the payload stream, decompressing on demand.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/capacities.h"

// `input` is the frame and whatever follows it in the block.
void open_stream_reader(const void* input, size_t input_size);
// Copies exactly `count` further bytes of the payload stream, or ends the process.
void read_exactly(void* destination, uint64_t count);
// Decodes the rest of the frame after the end marker and drops it, so that the decoder
// reaches the frame's end and verifies its checksum; a damaged frame ends the process.
void read_to_frame_end();
void close_stream_reader();
