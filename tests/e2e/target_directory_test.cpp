// The target directory is removed completely after the run, whatever the application
// left in it.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "frame_layout.h"

namespace {

TEST(TargetDirectoryRemoval, TreeWithPathBeyondMaxPathAndReadOnlyFilesIsRemovedCompletely) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessResult result = run_launcher(app, {app, L"write-tree"}, temp);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  const std::wstring target = Report(result.out).value("target");
  EXPECT_EQ(directory_part(target), temp);
  EXPECT_FALSE(path_exists(target));
  EXPECT_TRUE(folder_entries(temp).empty());
}

// The application starts the launcher again while the parent is alive: that process is a
// child as well, runs from the same target directory and keeps a file there open, so
// the parent's cleanup gives up after its bounded retries, silently, with the child's code.
TEST(TargetDirectoryRemoval, DirectoryHeldOpenBySecondChildIsLeftInPlaceWithoutMessage) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring markers = scratch.make(L"markers");
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessResult result = run_launcher(app, {app, L"spawn-holder", markers}, temp);
  const std::wstring target = widen(read_file(markers + L"\\holding"));
  const bool held_file_left = path_exists(target + L"\\held.txt");
  const bool data_left = path_exists(target + L"\\data");
  create_folders(markers + L"\\release");
  for (int waited = 0; path_exists(target) && waited < 60000; waited += 100) {
    remove_tree(target);
    Sleep(100);
  }

  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(target, Report(result.out).value("target"));  // the same directory, not one of its own
  EXPECT_EQ(directory_part(target), temp);
  EXPECT_TRUE(held_file_left);
  EXPECT_FALSE(data_left);  // what could be deleted was
}

// A frame whose checksum does not match is only known to be damaged once every entry has
// been written: the parent then removes the whole unpacked tree before it ends.
TEST(TargetDirectoryRemoval, ParentThatFailsAfterUnpackingLeavesNothingBehind) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  std::string executable = read_file(packed_fixture(L"app.exe"));
  const size_t block = find_attached_block(executable);
  ASSERT_NE(block, std::string::npos);
  const FrameLayout frame = read_frame_layout(executable, block + 3);
  ASSERT_TRUE(frame.valid && frame.checksum != 0);
  executable[frame.checksum] ^= 0x5A;
  const std::wstring damaged = scratch.path() + L"\\damaged.exe";
  ASSERT_TRUE(write_file(damaged, executable));

  ProcessResult result = run_launcher(damaged, {damaged, L"exit", L"0"}, temp);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "Error, couldn't decode attached data.\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(folder_entries(temp).empty());
}

}  // namespace
