// About 80 MB of real executables and libraries, packed by korvel-pack, come out of the
// reader and the entry loop byte-identical.
#include <gtest/gtest.h>

#include "payload/entry_loop.h"
#include "payload_fixtures.h"
#include "process_runner.h"

namespace {

TEST(LargeUnpack, RealFilesComeOutByteIdentical) {
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\large";
  std::vector<unsigned char> block = read_fixture("large.block");
  start_unpacking(block, target);
  EXPECT_FALSE(run_entry_loop(/*stop_at_main_library=*/false));
  expect_same_files(fixture_path("large_tree"), target);
  EXPECT_EQ(std::wstring(g_main_library_path), target + L"\\" + widen(KORVEL_LARGE_MAIN_LIBRARY));
}

}  // namespace
