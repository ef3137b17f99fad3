// Entry names that would leave the target directory, name a drive or a stream, or carry
// control characters are unsafe; the entry loop ends the run on them before creating anything.
#include <gtest/gtest.h>

#include <string>

#include "contract/entry_name_rules.h"
#include "payload/entry_loop.h"
#include "payload_fixtures.h"
#include "probe.h"

namespace {

TEST(EntryNameRules, OnlyRelativeNamesBelowTheTargetDirectoryAreSafe) {
  const struct {
    const wchar_t* name;
    bool safe;
  } rows[] = {
      {L"main.dll", true},
      {L"sub\\deeper\\file.bin", true},
      {L"..name", true},
      {L"a..b\\...", true},
      {L"caf\u00e9\\\u4e2d.txt", true},
      {L"", false},
      {L"..", false},
      {L".", false},
      {L"..\\escaped.txt", false},
      {L"sub\\..\\..\\escaped.txt", false},
      {L"sub\\.\\file", false},
      {L"sub\\..", false},
      {L"\\rooted.txt", false},
      {L"\\\\server\\share\\file", false},
      {L"C:\\escaped.txt", false},
      {L"C:escaped.txt", false},
      {L"file.txt:stream", false},
      {L"sub/../escaped.txt", false},
      {L"sub\\\\file", false},
      {L"sub\\", false},
      {L"tab\there", false},
      {L"\x1f", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(is_safe_entry_name(row.name), row.safe) << narrow(row.name);
  }
}

// Arguments: block fixture, target directory, "child" or "parent".
KORVEL_PROBE(unpack_hand_made_block) {
  std::vector<unsigned char> block = read_fixture(narrow(arguments.at(0)));
  start_unpacking(block, arguments.at(1));
  run_entry_loop(/*stop_at_main_library=*/arguments.at(2) == L"child");
  return 0;
}

TEST(EntryNameRules, UnsafeNameEndsTheRunBeforeItsFileIsCreated) {
  const struct {
    const char* block;
    const wchar_t* mode;
    bool main_library_written;
  } cases[] = {
      {"unsafe_second_name.block", L"parent", true},
      {"unsafe_first_name.block", L"parent", false},
      // The child would otherwise load a library from outside the target directory.
      {"unsafe_first_name.block", L"child", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + narrow(c.mode));
    ScratchFolder scratch;
    const std::wstring target = scratch.path() + L"\\target";
    ProcessResult result = run_probe("unpack_hand_made_block", {widen(c.block), target, c.mode});
    EXPECT_EQ(result.exit_code, 2u);
    EXPECT_EQ(result.out, "Error, attached data names an unsafe path.\r\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(path_exists(target + L"\\main.dll"), c.main_library_written);
    EXPECT_FALSE(path_exists(scratch.path() + L"\\escaped.txt"));
    EXPECT_FALSE(path_exists(scratch.path() + L"\\main.dll"));
  }
}

}  // namespace
