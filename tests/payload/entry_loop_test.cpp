// The entry loop on packed and hand-made blocks: files byte for byte, replaced files,
// the child's early stop, the name and path bounds, and a file that cannot be created.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "abnormal_termination.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "payload_fixtures.h"
#include "probe.h"

namespace {

// Length of main.dll in small.block, checked in two places: as the size field that the child
// leaves unread, and as the length of the file that the parent writes.
constexpr uint64_t kSmallMainLibrarySize = 5000;

TEST(EntryLoop, ParentWritesEveryEntryByteForByte) {
  // Two missing levels above the target directory: they are created as well.
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\every_entry\\outer\\target";
  std::vector<unsigned char> block = read_fixture("small.block");
  start_unpacking(block, target);
  EXPECT_FALSE(run_entry_loop(/*stop_at_main_library=*/false));
  // Entries of 0, 32,768, 32,769 and 100,000 bytes, some in subdirectories.
  expect_same_files(fixture_path("small_tree"), target);
  EXPECT_EQ(std::wstring(g_main_library_path), target + L"\\main.dll");
}

TEST(EntryLoop, ExistingFilesAreReplacedWhole) {
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\replaced";
  CreateDirectoryW(target.c_str(), nullptr);
  CreateDirectoryW((target + L"\\sub").c_str(), nullptr);
  ASSERT_TRUE(write_file(target + L"\\piece_32769.bin", std::string(200000, 'x')));
  ASSERT_TRUE(write_file(target + L"\\empty.bin", std::string(10, 'x')));
  ASSERT_TRUE(write_file(target + L"\\sub\\second.bin", std::string(5, 'x')));
  std::vector<unsigned char> block = read_fixture("small.block");
  start_unpacking(block, target);
  run_entry_loop(/*stop_at_main_library=*/false);
  expect_same_files(fixture_path("small_tree"), target);
}

TEST(EntryLoop, ChildStopsAfterTheFirstNameAndWritesNothing) {
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\child";
  std::vector<unsigned char> block = read_fixture("small.block");
  start_unpacking(block, target);
  EXPECT_TRUE(run_entry_loop(/*stop_at_main_library=*/true));
  EXPECT_EQ(std::wstring(g_main_library_path), target + L"\\main.dll");
  EXPECT_FALSE(path_exists(target));
  // The main library's size is still the next thing in the stream.
  uint64_t size = 0;
  read_exactly(&size, sizeof size);
  EXPECT_EQ(size, kSmallMainLibrarySize);
  close_stream_reader();
}

TEST(EntryLoop, EndMarkerAloneUnpacksNothingInEitherMode) {
  for (bool child : {false, true}) {
    SCOPED_TRACE(child ? "child" : "parent");
    ScratchFolder folder;
    const std::wstring target = folder.path() + L"\\end_marker_only";
    std::vector<unsigned char> block = read_fixture("end_marker_only.block");
    start_unpacking(block, target);
    EXPECT_FALSE(run_entry_loop(child));
    EXPECT_EQ(g_main_library_path[0], L'\0');
    EXPECT_FALSE(path_exists(target));
    if (child) close_stream_reader();
  }
}

TEST(EntryLoop, NameOf1023UnitsIsWrittenWithItsDirectories) {
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\long_name";
  std::vector<unsigned char> block = read_fixture("name_1023.block");
  start_unpacking(block, target);
  run_entry_loop(/*stop_at_main_library=*/false);
  std::vector<unsigned char> name_bytes = read_fixture("name_1023.name");
  const std::wstring name = widen(std::string(name_bytes.begin(), name_bytes.end()));
  ASSERT_EQ(name.size(), 1023u);
  const std::wstring file = target + L"\\" + name;
  EXPECT_EQ(std::wstring(g_main_library_path), file);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes));
  EXPECT_EQ(attributes.nFileSizeLow, 3000u);
}

// Arguments: block fixture, length of a made-up target directory. Child mode builds the
// entry path without touching the disk; the exit code is the main library path's length.
KORVEL_PROBE(main_library_path_length) {
  size_t target_length = std::stoul(arguments.at(1));
  std::vector<unsigned char> block = read_fixture(narrow(arguments.at(0)));
  start_unpacking(block, L"C:\\" + std::wstring(target_length - 3, L't'));
  run_entry_loop(/*stop_at_main_library=*/true);
  return static_cast<int>(wcslen(g_main_library_path));
}

TEST(EntryLoop, NameAndPathBoundsEndTheProcessAbnormally) {
  struct Case {
    const char* block;
    int target_length;
    unsigned exit_code;
  };
  const Case cases[] = {
      {"name_1023.block", 40, 40 + 1 + 1023},
      {"name_1024.block", 40, abnormal_termination_status()},
      {"name_1023.block", 4095 - 1 - 1023, 4095},
      {"name_1023.block", 4096 - 1 - 1023, abnormal_termination_status()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " below a target of " + std::to_string(c.target_length));
    ProcessResult result =
        run_probe("main_library_path_length", {widen(c.block), std::to_wstring(c.target_length)});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

// Arguments: target directory.
KORVEL_PROBE(unpack_small_block) {
  std::vector<unsigned char> block = read_fixture("small.block");
  start_unpacking(block, arguments.at(0));
  run_entry_loop(/*stop_at_main_library=*/false);
  return 0;
}

TEST(EntryLoop, FileWhereADirectoryBelongsFailsTheEntryBelowIt) {
  ScratchFolder folder;
  const std::wstring target = folder.path() + L"\\blocked";
  CreateDirectoryW(target.c_str(), nullptr);
  CreateDirectoryW((target + L"\\sub").c_str(), nullptr);
  ASSERT_TRUE(write_file(target + L"\\sub\\deeper", ""));
  ProcessResult result = run_probe("unpack_small_block", {target});
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error, failed to open '" + narrow(target) +
                            "\\sub\\deeper\\deepest\\third.bin' for writing.\r\n");
  EXPECT_EQ(read_file(target + L"\\main.dll").size(), kSmallMainLibrarySize);
}

}  // namespace
