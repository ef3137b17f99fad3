// Drawing and clearing the progress line.
#include "tool/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "system/host_system.h"
#include "system/interrupt_cleanup.h"
#include "tool/report.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
// Below this, the rate says more about zstd's start-up than about the input.
constexpr double kSecondsBeforeRate = 1.0;

std::string time_left_text(double seconds) {
  if (seconds < 60) return std::to_string(static_cast<long long>(std::ceil(seconds))) + " s left";
  return std::to_string(static_cast<long long>(std::ceil(seconds / 60))) + " min left";
}

}  // namespace

std::string progress_text(const CompressionProgress& progress, double seconds) {
  std::string text = size_text(progress.consumed) + "/" + size_text(progress.total) + " read, " +
                     size_text(progress.produced) + " compressed";
  if (seconds >= kSecondsBeforeRate && progress.consumed > 0) {
    const double rate = static_cast<double>(progress.consumed) / seconds;
    text += ", " + size_text(static_cast<uint64_t>(rate)) + "/s, " +
            time_left_text(static_cast<double>(progress.total - progress.consumed) / rate);
  }
  return text;
}

ProgressLine::ProgressLine(bool shown) : shown_(shown) {}

ProgressLine::~ProgressLine() {
  note_progress_line_length(0);
  if (drawn_length_ > 0) write_standard_error("\r" + std::string(drawn_length_, ' ') + "\r");
}

ProgressObserver ProgressLine::observer() {
  if (!shown_) return {};
  return [this](const CompressionProgress& progress) { update(progress); };
}

void ProgressLine::update(const CompressionProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  if (!started_) start_ = now, started_ = true;
  if (drawn_length_ > 0 && now - drawn_at_ < kRedrawInterval) return;
  drawn_at_ = now;
  std::string text =
      "korvel-pack: " + progress_text(progress, std::chrono::duration<double>(now - start_).count());
  // A line as wide as the terminal would wrap, and the carriage return would go back to its
  // second half only.
  const unsigned columns = standard_error_columns();
  if (columns > 1 && text.size() >= columns) text.resize(columns - 1);
  // Spaces cover what is left of a longer line drawn before.
  const size_t length = text.size();
  if (length < drawn_length_) text += std::string(drawn_length_ - length, ' ');
  // The interrupt handler learns the length before the line is out: an interrupt between the two
  // would otherwise find nothing to clear and print its line after the progress.
  drawn_length_ = std::max(length, drawn_length_);
  note_progress_line_length(drawn_length_);
  write_standard_error("\r" + text);
}
