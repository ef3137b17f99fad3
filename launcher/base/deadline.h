// Time limits on the performance counter for the work a parent does beside its child (the
// removal of what ended runs left), so that it never delays the run for long.
#pragma once
#include <cstdint>

// The counter's value `milliseconds` from now.
int64_t deadline_after(int64_t milliseconds);
// True once the counter has passed `deadline`; never for the deadline 0, which sets no limit.
bool past(int64_t deadline);
