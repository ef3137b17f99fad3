// zstd streaming compression of the payload stream into a single frame.
#include "payload/frame_compressor.h"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameProgression for the progress observer
#include <zstd.h>

#include <thread>
#include <vector>

#include "base/messages.h"
#include "payload/zstd_calls.h"

ZstdCalls g_zstd_calls = {ZSTD_createCCtx, ZSTD_CCtx_setParameter, ZSTD_compressStream2};

namespace {

const ZstdCalls& zstd() { return g_zstd_calls; }

void check(size_t zstd_result) {
  if (ZSTD_isError(zstd_result)) fail_compression(ZSTD_getErrorName(zstd_result));
}

}  // namespace

unsigned window_log_for_stream(uint64_t stream_size, unsigned cap) {
  unsigned window_log = kMinWindowLog;
  while (window_log < cap && (uint64_t{1} << window_log) < stream_size) ++window_log;
  return window_log;
}

unsigned default_thread_count() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

struct FrameCompressor::State {
  OutputFile& output;
  uint64_t stream_size;
  ProgressObserver progress;
  ZSTD_CCtx* context = nullptr;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(ZSTD_CStreamOutSize());

  // Freed here rather than in ~FrameCompressor, which does not run when a setting fails in the
  // constructor.
  ~State() { ZSTD_freeCCtx(context); }

  // Runs one compression step and writes whatever it produced; returns zstd's "still to flush".
  size_t step(ZSTD_inBuffer& input, ZSTD_EndDirective directive) {
    ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
    const size_t remaining = zstd().compress_stream(context, &out, &input, directive);
    check(remaining);
    output.write(buffer.data(), out.pos);
    if (progress) {
      const ZSTD_frameProgression done = ZSTD_getFrameProgression(context);
      progress(CompressionProgress{done.consumed, stream_size, done.produced});
    }
    return remaining;
  }
};

FrameCompressor::FrameCompressor(OutputFile& output, uint64_t stream_size,
                                 const CompressionSettings& settings)
    : state_(new State{output, stream_size, settings.progress}) {
  ZSTD_CCtx* context = state_->context = zstd().create_context();
  if (!context) fail_compression("out of memory");
  check(zstd().set_parameter(context, ZSTD_c_compressionLevel, settings.level));
  // An explicit window log is kept as it is: zstd shrinks the window only for inputs whose size it
  // knows, and it never learns the size here (no pledged size, and the first call never ends the
  // frame). The frame header then carries exactly this window and no content size.
  check(zstd().set_parameter(context, ZSTD_c_windowLog,
                             static_cast<int>(window_log_for_stream(stream_size, settings.window_log_cap))));
  check(zstd().set_parameter(context, ZSTD_c_contentSizeFlag, 0));
  // The content checksum lets the launcher's decoder catch a damaged block that still decodes,
  // before any unpacked file is run.
  check(zstd().set_parameter(context, ZSTD_c_checksumFlag, 1));
  check(zstd().set_parameter(context, ZSTD_c_dictIDFlag, 0));
  // zstd would switch long distance matching on by itself only for 2^27 windows at level 16+;
  // fixing it on keeps the choice independent of level and stream size.
  check(zstd().set_parameter(context, ZSTD_c_enableLongDistanceMatching, ZSTD_ps_enable));
  if (ZSTD_isError(zstd().set_parameter(context, ZSTD_c_nbWorkers, static_cast<int>(settings.threads)))) {
    fail_zstd_without_threads();
  }
  check(zstd().set_parameter(context, ZSTD_c_jobSize, static_cast<int>(kCompressionJobSize)));
  check(zstd().set_parameter(context, ZSTD_c_overlapLog, kCompressionOverlapLog));
}

FrameCompressor::~FrameCompressor() = default;

void FrameCompressor::compress(const unsigned char* bytes, size_t count) {
  ZSTD_inBuffer input{bytes, count, 0};
  while (input.pos < input.size) state_->step(input, ZSTD_e_continue);
}

void FrameCompressor::finish() {
  ZSTD_inBuffer nothing{nullptr, 0, 0};
  while (state_->step(nothing, ZSTD_e_end) != 0) {
  }
}
