// The progress line of a pack on a terminal: what the compression has read of the payload stream,
// what it has made of it, its rate and the time left, redrawn in place (a carriage return, no
// new line) at most four times a second and cleared when the pack ends, so that the next line
// starts on an empty one. Only a terminal gets it: a log stays free of it.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "payload/frame_compressor.h"

class ProgressLine {
 public:
  explicit ProgressLine(bool shown);
  ~ProgressLine();  // clears the line, on success and on failure alike
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // What the compression reports to; empty when the line is not shown.
  ProgressObserver observer();

 private:
  void update(const CompressionProgress& progress);

  bool shown_;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_{};  // the first report
  std::chrono::steady_clock::time_point drawn_at_{};
  size_t drawn_length_ = 0;  // 0: nothing drawn
};

// "41.3 MB/83.2 MB read, 7.9 MB compressed, 23.5 MB/s, 2 s left" after `seconds` of compressing;
// rate and time left once a second has passed and something was read.
std::string progress_text(const CompressionProgress& progress, double seconds);
