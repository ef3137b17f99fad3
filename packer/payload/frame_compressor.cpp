// zstd streaming compression of the payload stream into a single frame.
#include "payload/frame_compressor.h"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameProgression for the progress line
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/failure.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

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
  bool show_progress;
  ZSTD_CCtx* context = nullptr;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(ZSTD_CStreamOutSize());
  std::chrono::steady_clock::time_point last_progress{};
  bool progress_line_open = false;

  // Runs one compression step and writes whatever it produced; returns zstd's "still to flush".
  size_t step(ZSTD_inBuffer& input, ZSTD_EndDirective directive) {
    ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
    const size_t remaining = ZSTD_compressStream2(context, &out, &input, directive);
    check(remaining);
    output.write(buffer.data(), out.pos);
    report_progress(false);
    return remaining;
  }

  void report_progress(bool last) {
    if (!show_progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - last_progress < kProgressInterval) return;
    last_progress = now;
    const double done = static_cast<double>(last ? stream_size : ZSTD_getFrameProgression(context).consumed);
    std::fprintf(stderr, "\rcompressing %.1f / %.1f MiB%s", done / kMiB,
                 static_cast<double>(stream_size) / kMiB, last ? "\n" : "");
    std::fflush(stderr);
    progress_line_open = !last;
  }
};

FrameCompressor::FrameCompressor(OutputFile& output, uint64_t stream_size,
                                 const CompressionSettings& settings)
    : state_(new State{output, stream_size, settings.show_progress}) {
  ZSTD_CCtx* context = state_->context = ZSTD_createCCtx();
  if (!context) fail_compression("out of memory");
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, settings.level));
  // An explicit window log is kept as it is: zstd shrinks the window only for inputs whose size it
  // knows, and it never learns the size here (no pledged size, and the first call never ends the
  // frame). The frame header then carries exactly this window and no content size.
  check(
      ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog,
                             static_cast<int>(window_log_for_stream(stream_size, settings.window_log_cap))));
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0));
  // The content checksum lets the launcher's decoder catch a damaged block that still decodes,
  // before any unpacked file is run.
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1));
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_dictIDFlag, 0));
  // zstd would switch long distance matching on by itself only for 2^27 windows at level 16+;
  // fixing it on keeps the choice independent of level and stream size.
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, ZSTD_ps_enable));
  if (ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, static_cast<int>(settings.threads)))) {
    fail_zstd_without_threads();
  }
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_jobSize, static_cast<int>(kCompressionJobSize)));
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_overlapLog, kCompressionOverlapLog));
}

FrameCompressor::~FrameCompressor() {
  // A failure message must not land at the end of the progress line.
  if (state_->progress_line_open) std::fputc('\n', stderr);
  ZSTD_freeCCtx(state_->context);
}

void FrameCompressor::compress(const unsigned char* bytes, size_t count) {
  ZSTD_inBuffer input{bytes, count, 0};
  while (input.pos < input.size) state_->step(input, ZSTD_e_continue);
}

void FrameCompressor::finish() {
  ZSTD_inBuffer nothing{nullptr, 0, 0};
  while (state_->step(nothing, ZSTD_e_end) != 0) {
  }
  state_->report_progress(true);
}
