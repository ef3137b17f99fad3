// The role decision reads the named process's image path a second way when the first is
// refused, so that a child never takes itself for a parent for that reason.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "base/environment.h"
#include "probe.h"
#include "run/role.h"
#include "scoped_state.h"

namespace {

bool refused(DWORD, wchar_t*, DWORD) { return false; }

std::wstring own_image_path_by(ImagePathQuery query) {
  static wchar_t path[4097];
  return query(GetCurrentProcessId(), path, 4097) ? std::wstring(path) : L"<refused>";
}

TEST(Role, BothImagePathQueriesNameTheSameExecutable) {
  EXPECT_EQ(own_image_path_by(query_image_path_limited), own_executable_path());
  EXPECT_EQ(own_image_path_by(query_image_path_from_modules), own_executable_path());
  static wchar_t tiny[8];
  EXPECT_FALSE(query_image_path_limited(GetCurrentProcessId(), tiny, 8));  // a path cut short is no path
}

TEST(Role, RefusedFirstQueryStillRecognisesAProcessOfThisExecutable) {
  // This test executable names itself as the parent: a process of the same executable.
  ScopedVariable parent(L"KORVEL_ONEFILE_PARENT", std::to_wstring(GetCurrentProcessId()));
  EXPECT_EQ(decide_role(refused), Role::child);
  EXPECT_EQ(decide_role(), Role::child);
}

TEST(Role, ProcessOfAnotherExecutableMakesAParentWhicheverQueryReadsIt) {
  wchar_t system_folder[MAX_PATH];
  GetSystemDirectoryW(system_folder, MAX_PATH);
  std::wstring command = std::wstring(system_folder) + L"\\cmd.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other{};
  ASSERT_TRUE(CreateProcessW(command.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, nullptr, &startup, &other))
      << GetLastError();
  {
    ScopedVariable parent(L"KORVEL_ONEFILE_PARENT", std::to_wstring(other.dwProcessId));
    EXPECT_EQ(decide_role(refused), Role::parent);
    EXPECT_EQ(decide_role(), Role::parent);
  }
  TerminateProcess(other.hProcess, 0);
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
}

}  // namespace
