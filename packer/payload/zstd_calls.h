// The zstd functions that the frame compressor calls to set up and run a compression, in one table
// bound at start. A test replaces one entry to make zstd fail as it would without memory, and puts
// it back; nothing else writes the table.
#pragma once
#include <zstd.h>

struct ZstdCalls {
  decltype(&ZSTD_createCCtx) create_context;
  decltype(&ZSTD_CCtx_setParameter) set_parameter;
  decltype(&ZSTD_compressStream2) compress_stream;
};

// The real functions, bound at start (frame_compressor.cpp).
extern ZstdCalls g_zstd_calls;
