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
  // Components are separated at index 200, 401, 602 and so on, which keeps each one to 200
  // characters. The bound of length - 1 stops the path from ending in a backslash. As it is
  // unsigned, length must be at least 1.
  std::wstring path(length, L'a');
  for (size_t i = 200; i < length - 1; i += 201) path[i] = L'\\';
  return path;
}

// The copy has no length check, so the directory and its terminator must fit the global buffer;
// the longest one passed here has 4093 characters.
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
  // This expectation is built without GetFullPathNameW. The temporary folder already ends in a
  // backslash, so the name is simply appended.
  EXPECT_EQ(std::wstring(g_target_directory), system_temp_folder() + L"onefile_1_2_x");
}

// Argument: the target directory, relative to the probe's current directory.
KORVEL_PROBE(normalize_target_directory) {
  // Returning at all makes the exit code 0, which the test tells apart from an abnormal end.
  normalize(arguments.at(0));
  return 0;
}

// Absolute paths (from C:\) of up to 4095 characters fit; one of 4096, or a path that
// GetFullPathNameW cannot make absolute (the empty one), ends the process silently.
TEST(TargetDirectory, AbsolutePathBoundIs4095Characters) {
  struct Case {
    std::wstring relative;
    bool fits;
  };
  const Case cases[] = {{relative_path_of_length(4094 - 3), true},
                        {relative_path_of_length(4095 - 3), true},
                        {relative_path_of_length(4096 - 3), false},
                        {std::wstring(), false}};
  ProcessOptions options;
  options.current_directory = L"C:\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative.size() + 3);
    if (c.fits) {
      ScopedCurrentDirectory current(L"C:\\");
      normalize(c.relative);
      EXPECT_EQ(std::wstring(g_target_directory), L"C:\\" + c.relative);
    } else {
      expect_silent_abnormal_termination(run_probe("normalize_target_directory", {c.relative}, options));
    }
  }
}

}  // namespace
