// The Windows host's system-call table: one entry replaced for one pack makes that call fail as a
// full disk, a denied rename, a folder that cannot be listed or a growing file would, and the
// pack ends with its exact line, the Windows error mapped as every host error is.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "replaced_calls.h"
#include "system/host_system.h"
#include "tool/command_line.h"
#include "tool/pack.h"

namespace {

namespace fs = std::filesystem;

BOOL WINAPI write_disk_full(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}
BOOL WINAPI move_denied(LPCWSTR, LPCWSTR, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
HANDLE WINAPI find_data_denied(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                               FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  const std::wstring text = pattern;
  if (text.size() >= 7 && text.compare(text.size() - 7, 7, L"\\data\\*") == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileExW(pattern, level, found, search, filter, flags);
}
// The file grows: once its bytes are read, one more arrives.
BOOL WINAPI read_grown(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at) {
  const BOOL read = ReadFile(file, buffer, count, got, at);
  if (read && at == nullptr && *got == 0 && count > 0) *got = 1;
  return read;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(utf8_path(entry.path().filename()));
  return names;
}

TEST(InjectedFailures, WindowsCallsEndThePackWithTheirLine) {
  const fs::path root =
      fs::temp_directory_path() / ("korvel-injected-" + std::to_string(current_process_id()));
  const fs::path input = root / "in", work = root / "work";
  fs::create_directories(input / "data");
  fs::create_directories(work);
  std::ofstream(input / "main.dll", std::ios::binary) << "MZ";
  std::ofstream(input / "data" / "readme.txt", std::ios::binary) << "text";
  const std::string block = utf8_path(work / "app.block");
  const std::string temporary = block + ".tmp-" + std::to_string(current_process_id());
  const std::vector<std::string> arguments = {
      "--input", utf8_path(input), "--main", "main.dll", "--block-output", block, "--level", "1"};
  const struct {
    const char* what;
    void (*inject)(HostCalls&);
    std::string lines;
  } cases[] = {
      {"couldn't write", [](HostCalls& calls) { calls.write_file = write_disk_full; },
       "couldn't write '" + temporary + "': No space left on device"},
      {"couldn't rename", [](HostCalls& calls) { calls.move_file = move_denied; },
       "couldn't rename '" + temporary + "' to '" + block + "': Permission denied"},
      {"couldn't read a folder", [](HostCalls& calls) { calls.find_first_file = find_data_denied; },
       "couldn't read folder '" + utf8_path(input / "data") + "': Permission denied"},
      {"a file that grew while packed", [](HostCalls& calls) { calls.read_file = read_grown; },
       "'main.dll' changed size while it was being packed"},
  };
  for (const auto& c : cases) {
    const PackOptions options = parse_command_line(arguments);
    PackFailure failure{0, ""};
    {
      const ReplacedHostCalls injected(c.inject);
      try {
        pack(options);
        ADD_FAILURE() << c.what << ": packed";
      } catch (const PackFailure& raised) {
        failure = raised;
      }
    }
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.what;
    EXPECT_EQ(failure.message, c.lines) << c.what;
    EXPECT_EQ(folder_entries(work), std::vector<std::string>{}) << c.what;
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
