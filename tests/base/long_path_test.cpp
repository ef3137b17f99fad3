// The "\\?\" forms through which the parent creates its files and directories and the
// cleanup removes them, and the room they take.
#include <gtest/gtest.h>

#include <string>

#include "abnormal_termination.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "probe.h"

namespace {

TEST(LongPath, DrivePathsGetThePrefixUncPathsTheirOwnAndPrefixedPathsStay) {
  const struct {
    const wchar_t* path;
    const wchar_t* expected;
  } rows[] = {
      {L"C:\\Users\\u\\Temp\\onefile_1\\main.dll", L"\\\\?\\C:\\Users\\u\\Temp\\onefile_1\\main.dll"},
      {L"C:", L"\\\\?\\C:"},
      {L"\\\\server\\share\\t\\a.txt", L"\\\\?\\UNC\\server\\share\\t\\a.txt"},
      {L"\\\\?\\C:\\t\\a.txt", L"\\\\?\\C:\\t\\a.txt"},
      {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
      {L"\\\\.\\C:\\t\\a.txt", L"\\\\.\\C:\\t\\a.txt"},
  };
  for (const auto& row : rows) {
    wchar_t output[64];
    make_long_path(output, row.path, 64);
    EXPECT_EQ(std::wstring(output), row.expected);
  }
}

// Argument: "drive" or "unc", and the number of units above the longest entry path.
KORVEL_PROBE(long_form_of_longest_path) {
  const size_t extra = std::stoul(arguments.at(1));
  std::wstring path = arguments.at(0) == L"unc" ? L"\\\\server\\share\\" : L"C:\\";
  path.append(kPathCapacity - 1 + extra - path.size(), L'x');
  static wchar_t output[kPathCapacity + kLongPathPrefixRoom];
  make_long_path(output, path.c_str(), kPathCapacity + kLongPathPrefixRoom);
  return static_cast<int>(wcslen(output));
}

TEST(LongPath, TheLongestEntryPathFitsInEitherFormAndOneMoreDoesNot) {
  EXPECT_EQ(run_probe("long_form_of_longest_path", {L"drive", L"0"}).exit_code, kPathCapacity - 1 + 4);
  EXPECT_EQ(run_probe("long_form_of_longest_path", {L"unc", L"0"}).exit_code, kPathCapacity - 1 + 6);
  expect_silent_abnormal_termination(run_probe("long_form_of_longest_path", {L"unc", L"1"}));
}

}  // namespace
