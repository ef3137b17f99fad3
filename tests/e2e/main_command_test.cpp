// Fixed arguments and variables for the main program: both kinds get the arguments between
// argument 0 and the caller's, {APP} the folder they run from, and the variable in their own
// environment only, per run and cached; a line that grows too long fails as a launch.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

TEST(MainCommand, BothKindsGetTheArgumentsAndTheVariablePerRunAndCached) {
  const struct {
    const wchar_t* packed;
    bool library;
    bool cached;
  } cases[] = {
      {L"program_command.exe", false, false},
      {L"program_command_cached.exe", false, true},
      {L"app_command.exe", true, false},
  };
  const std::wstring cache = cache_name_folder(L"korvel-test-command");
  remove_tree(cache);
  ScratchFolder scratch;
  for (const auto& c : cases) {
    const std::wstring app = packed_fixture(c.packed);
    const std::wstring temp = scratch.make(std::wstring(L"temp ") + c.packed);
    ProcessOptions options;
    options.environment[L"fixture_variable"] = L"the caller's";  // replaced, whatever its letter case
    ProcessResult result = run_launcher(app, {app, L"one", L"two \"words\""}, temp, options);
    ASSERT_EQ(result.exit_code, 0u) << narrow(c.packed) << result.out << result.err;
    Report report(result.out);
    const std::wstring folder = directory_part(report.value("library"));
    EXPECT_EQ(report.values("argv"),
              (std::vector<std::wstring>{c.library ? app : report.value("library"), L"report",
                                         folder + L"\\data\\x y", L"", L"{x}", L"one", L"two \"words\""}))
        << narrow(c.packed);
    EXPECT_EQ(report.value("FIXTURE_VARIABLE"), folder + L"\\data") << narrow(c.packed);
    EXPECT_EQ(report.value("KORVEL_ORIGINAL_ARGV0"), app);
    if (c.cached) {
      EXPECT_EQ(directory_part(folder), cache);
    } else {
      EXPECT_TRUE(folder_entries(temp).empty()) << narrow(c.packed);
    }
  }
  remove_tree(cache);
}

TEST(MainCommand, ALineTooLongOnceAppIsExpandedFailsAsALaunchAndTheFolderGoes) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"program_overlong.exe");
  ProcessResult result = run_launcher(app, {app, L"report"}, temp);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, system_error_line("Error, couldn't launch child", ERROR_FILENAME_EXCED_RANGE));
  EXPECT_TRUE(folder_entries(temp).empty());
}

}  // namespace
