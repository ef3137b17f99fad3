// The child reads one name of the payload and then lets its decoder go: whatever window the
// frame declares, the application runs with no more memory committed than beside a tiny one.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

namespace {

unsigned long committed_kib_in_child(const wchar_t* fixture) {
  ScratchFolder scratch;
  const std::wstring app = packed_fixture(fixture);
  ProcessResult result = run_launcher(app, {app, L"memory"}, scratch.make(L"temp"));
  EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
  return std::stoul(Report(result.out).value("committed_kib"));
}

TEST(ChildMemory, DecoderIsReleasedBeforeTheApplicationRuns) {
  // A 32 MiB window against one of a few KiB; both console builds of the same library.
  const unsigned long large_window = committed_kib_in_child(L"bulky_console.exe");
  const unsigned long small_window = committed_kib_in_child(L"app_console.exe");
  EXPECT_LT(large_window, small_window + 1024) << large_window << " KiB against " << small_window << " KiB";
}

}  // namespace
