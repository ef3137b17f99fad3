// Compresses the payload stream into one zstd frame with the header the launcher expects:
// frame header descriptor 0x04 (content checksum; no content size, no dictionary ID, not single-segment)
// and a declared window no larger than the stream needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/output_file.h"
#include "contract/block_layout.h"

inline constexpr int kMinCompressionLevel = 1;
inline constexpr int kMaxCompressionLevel = 22;
// Release default; the compression benchmark is the place to revisit it.
inline constexpr int kDefaultCompressionLevel = 19;

// Input per zstd worker job. zstd's own choice at high levels is 64 MiB or more, which leaves an
// 80 MB stream on one or two threads. Measured on 84 MB of DLLs at level 19 with 16 threads:
// one 64 MiB job size gave 13.1% of the input in 19 s, 8 MiB jobs 13.4% in 3.6 s.
inline constexpr size_t kCompressionJobSize = size_t{8} << 20;
// How much of the preceding data each job reloads. With long distance matching on, zstd measures
// it against its own reference size (2^24 at level 19), so 6 (one eighth) reloads 2 MiB per job;
// 7 gained 0.3% of size for 25% more time in the same measurement.
inline constexpr int kCompressionOverlapLog = 6;

// The smallest window a frame declares; the largest is the launcher's limit, kMaxWindowLog.
inline constexpr unsigned kMinWindowLog = 10;
// The largest window declared unless --window-log says otherwise. A window of 2^27 makes the
// reference application's executable about 3 % smaller than 2^25 does, but its unpacking 20 to
// 30 ms slower and the decoder's memory up to 96 MiB larger.
inline constexpr unsigned kDefaultWindowLogCap = 25;

// The decoder reserves the whole declared window (the frame carries no content size), so the
// window is the smallest power of two that covers the stream, and 2^cap above that.
unsigned window_log_for_stream(uint64_t stream_size, unsigned cap = kDefaultWindowLogCap);

// The window descriptor byte of a window of 2^window_log bytes.
inline unsigned char window_descriptor(unsigned window_log) {
  return static_cast<unsigned char>((window_log - kMinWindowLog) << 3);
}

// zstd workers to use when --threads is not given: one per hardware thread.
unsigned default_thread_count();

// How far a compression has come, in bytes of the payload stream and of the frame.
struct CompressionProgress {
  uint64_t consumed = 0;  // stream bytes compressed so far
  uint64_t total = 0;     // the whole stream
  uint64_t produced = 0;  // frame bytes made so far
};
using ProgressObserver = std::function<void(const CompressionProgress&)>;

struct CompressionSettings {
  int level = kDefaultCompressionLevel;
  // zstd worker threads (ZSTD_c_nbWorkers), at least 1. zstd's multithreaded output does not
  // depend on the number of workers, so every count gives the same bytes; 1 is one worker
  // compressing while the calling thread reads files, the single-threaded figure for benchmarks.
  // (nbWorkers 0, zstd's in-caller mode, would produce different bytes and is not used.)
  unsigned threads = 1;
  unsigned window_log_cap = kDefaultWindowLogCap;
  // Called after each compression step, many times a second; empty: not called.
  ProgressObserver progress;
};

class FrameCompressor {
 public:
  // `stream_size` must be the exact number of bytes that compress() will be given.
  FrameCompressor(OutputFile& output, uint64_t stream_size, const CompressionSettings& settings);
  ~FrameCompressor();
  FrameCompressor(const FrameCompressor&) = delete;
  FrameCompressor& operator=(const FrameCompressor&) = delete;

  void compress(const unsigned char* bytes, size_t count);
  void finish();  // ends the frame and writes the rest of it

 private:
  struct State;
  std::unique_ptr<State> state_;
};
