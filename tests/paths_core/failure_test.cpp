// Each failure operation's exact bytes, channel and exit status, seen from outside.
#include <gtest/gtest.h>

#include "core/failure.h"
#include "probe.h"

namespace {

KORVEL_PROBE(fail_with_message) { fail_with_message("Error, couldn't allocate memory."); }

TEST(Failure, MessageGoesToStandardOutputWithOneNewlineAndExitCode2) {
  ProcessResult result = run_probe("fail_with_message");
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "Error, couldn't allocate memory.\r\n");  // text-mode stdout
  EXPECT_EQ(result.err, "");
}

}  // namespace
