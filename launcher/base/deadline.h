// Time limits on the performance counter for the work a parent does beside its child (the
// removal of what ended runs left), so that it never delays the run for long.
#pragma once
#include <cstdint>

// The counter's value `milliseconds` from now.
int64_t deadline_after(int64_t milliseconds);
// True once the counter has passed `deadline`; never for the deadline 0, which sets no limit.
bool past(int64_t deadline);

// The bound of a run's clearing up after others, the sweep of ended runs' folders as the
// collection of cache versions: at most this many removals, within about this long; the rest
// is left for later runs.
constexpr int kMostRemovalsPerRun = 16;
constexpr int64_t kClearingMilliseconds = 50;
