// A launcher placed in a folder whose path has spaces and is as long as the system lets a
// program start from still recognises its child: one parent, one child, the application
// run once.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// Wine 8 starts no program whose path reaches MAX_PATH (CreateProcessW fails with
// ERROR_INVALID_NAME, and a path of a thousand characters or more crashes the caller),
// so the launcher's own limits of 2048 and 4096 characters cannot be reached here.
constexpr size_t kLongestStartablePath = MAX_PATH - 1;

TEST(InstallPath, LauncherInAFolderWithSpacesAtTheLongestStartablePathRunsInOneChild) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring file_name = L"\\packed app.exe";
  std::wstring folder = scratch.path() + L"\\install folder with spaces ";
  ASSERT_LT(folder.size() + file_name.size(), kLongestStartablePath);
  folder.append(kLongestStartablePath - folder.size() - file_name.size(), L'x');
  const std::wstring launcher = folder + file_name;
  ASSERT_EQ(launcher.size(), kLongestStartablePath);
  ASSERT_TRUE(create_folders(folder));
  ASSERT_TRUE(CopyFileW(packed_fixture(L"app.exe").c_str(), launcher.c_str(), FALSE)) << GetLastError();

  ProcessOptions options;
  options.timeout_ms = 60000;
  ProcessResult result = run_launcher(launcher, {L"argv0", L"report", L"an argument"}, temp, options);
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  Report report(result.out);
  EXPECT_EQ(report.values("argv"), (std::vector<std::wstring>{launcher, L"report", L"an argument"}));
  EXPECT_EQ(report.value("KORVEL_ONEFILE_DIRECTORY"), folder);
  // A child that took itself for a parent would have set both anew and started another.
  EXPECT_EQ(report.value("KORVEL_ORIGINAL_ARGV0"), L"argv0");
  EXPECT_EQ(report.value("grandparent_pid"), std::to_wstring(GetCurrentProcessId()));
  EXPECT_TRUE(folder_entries(temp).empty());
}

}  // namespace
