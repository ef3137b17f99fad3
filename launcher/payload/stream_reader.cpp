// The stream reader over zstd's streaming decoder: one 128 KiB output buffer, refilled
// only when a request finds it empty.
#include "payload/stream_reader.h"

#include <cstdlib>
#include <cstring>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_WINDOWLOG_LIMIT_DEFAULT
#include <zstd.h>

#include "base/failure_catalogue.h"
#include "contract/block_layout.h"

// The decoder keeps zstd's default window limit, the one the packer writes frames within.
static_assert(kMaxWindowLog == ZSTD_WINDOWLOG_LIMIT_DEFAULT);

namespace {

ZSTD_DCtx* g_decoder = nullptr;
ZSTD_inBuffer g_input{};
unsigned char* g_output_buffer = nullptr;
// Between decoder calls: size = valid bytes, pos = bytes already handed out.
ZSTD_outBuffer g_output{};
// The last decoder call filled the whole buffer, so the decoder may hold more output.
bool g_output_was_filled = false;
// The decoder has read the frame's end (and checked its content checksum, if it has one)
// and handed out everything.
bool g_frame_finished = false;

void refill() {
  if (g_input.pos >= g_input.size && !g_output_was_filled) fail_decode_attached_data();
  g_output.pos = 0;
  g_output.size = kStreamOutputCapacity;
  size_t result = ZSTD_decompressStream(g_decoder, &g_output, &g_input);
  g_output_was_filled = g_output.pos == kStreamOutputCapacity;
  if (ZSTD_isError(result)) fail_decode_attached_data();
  g_frame_finished = result == 0;
  g_output.size = g_output.pos;
  g_output.pos = 0;
}

}  // namespace

void open_stream_reader(const void* input, size_t input_size) {
  g_output_buffer = static_cast<unsigned char*>(malloc(kStreamOutputCapacity));
  if (g_output_buffer == nullptr) fail_allocate_memory();
  g_decoder = ZSTD_createDCtx();
  if (g_decoder == nullptr) fail_allocate_memory();
  g_input = ZSTD_inBuffer{input, input_size, 0};
  g_output = ZSTD_outBuffer{g_output_buffer, 0, 0};
  g_output_was_filled = false;
  g_frame_finished = false;
}

void read_exactly(void* destination, uint64_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  while (count > 0) {
    size_t waiting = g_output.size - g_output.pos;
    if (waiting == 0) {
      refill();
      continue;
    }
    size_t piece = count < waiting ? static_cast<size_t>(count) : waiting;
    memcpy(out, g_output_buffer + g_output.pos, piece);
    g_output.pos += piece;
    out += piece;
    count -= piece;
  }
}

void read_to_frame_end() {
  while (!g_frame_finished) {
    g_output.pos = g_output.size;  // whatever follows the end marker is not payload
    refill();
  }
}

void close_stream_reader() {
  ZSTD_freeDCtx(g_decoder);
  free(g_output_buffer);
  g_output_buffer = nullptr;
}
