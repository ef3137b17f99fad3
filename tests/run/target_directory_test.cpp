// normalize_target_directory: the target directory made absolute in place, within 4096.
#include <windows.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "abnormal_termination.h"
#include "base/process_state.h"
#include "payload/target_directory.h"
#include "probe.h"
#include "scoped_state.h"

namespace {

// A relative path of `length` characters in components of at most 200.
std::wstring relative_path_of_length(size_t length) {
  std::wstring path(length, L'a');
  for (size_t i = 200; i < length - 1; i += 201) path[i] = L'\\';
  return path;
}

void normalize(const std::wstring& directory) {
  wcscpy(g_target_directory, directory.c_str());
  normalize_target_directory();
}

TEST(TargetDirectory, RelativeBecomesWhatGetFullPathNameWGives) {
  ScopedCurrentDirectory current(system_temp_folder());
  for (const wchar_t* relative : {L"onefile_1_2_x", L".\\a\\..\\b", L"\\rooted", L"C:\\already\\absolute"}) {
    wchar_t expected[kPathCapacity];
    ASSERT_GT(GetFullPathNameW(relative, kPathCapacity, expected, nullptr), 0u);
    normalize(relative);
    EXPECT_STREQ(g_target_directory, expected);
  }
  normalize(L"onefile_1_2_x");
  EXPECT_EQ(std::wstring(g_target_directory), system_temp_folder() + L"onefile_1_2_x");
}

TEST(TargetDirectory, AbsolutePathOfExactly4095CharactersFits) {
  ScopedCurrentDirectory current(L"C:\\");
  std::wstring relative = relative_path_of_length(4095 - 3);
  normalize(relative);
  EXPECT_EQ(std::wstring(g_target_directory), L"C:\\" + relative);
}

// Argument: the target directory, relative to the probe's current directory.
KORVEL_PROBE(normalize_target_directory) {
  normalize(arguments.at(0));
  return 0;
}

TEST(TargetDirectory, AbsolutePathOf4096CharactersOrFailureEndsTheProcess) {
  ProcessOptions options;
  options.current_directory = L"C:\\";
  for (const std::wstring& relative : {relative_path_of_length(4096 - 3), std::wstring()}) {
    SCOPED_TRACE(relative.size());
    expect_silent_abnormal_termination(run_probe("normalize_target_directory", {relative}, options));
  }
}

}  // namespace
