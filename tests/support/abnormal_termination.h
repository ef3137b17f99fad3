// What a process that ended in the launcher's abnormal termination looks like from outside.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "probe.h"

// STATUS_STACK_BUFFER_OVERRUN: how a fail-fast ends a process.
inline constexpr uint32_t kFastFailStatus = 0xC0000409;

// The fail-fast status where the processor feature exists (as under wine), else the
// runtime's abort code 3.
inline uint32_t abnormal_termination_status() {
  return IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE) ? kFastFailStatus : 3u;
}

// The status, and not one byte on either stream.
inline void expect_silent_abnormal_termination(const ProcessResult& result) {
  EXPECT_EQ(result.exit_code, abnormal_termination_status()) << std::hex << result.exit_code;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}
