// Files and trees with plain Win32 calls on long-form paths.
#include "file_tree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "process_runner.h"

namespace {

// Folders are descended into but not recorded, so an empty folder leaves no trace in the result.
void list_files_below(const std::wstring& root, const std::wstring& relative,
                      std::vector<std::wstring>& names) {
  for (const std::wstring& name : folder_entries(relative.empty() ? root : root + L"\\" + relative)) {
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (is_directory(root + L"\\" + path)) {
      list_files_below(root, path, names);
    } else {
      names.push_back(path);
    }
  }
}

// The current test's full name and this process's identifier, with a number that tells apart
// the scratch folders of one test.
std::wstring scratch_name() {
  // Shared by the whole process and not reset between tests, so two scratch folders of one run
  // cannot get the same name.
  static std::atomic<int> counter{0};
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-test";
  for (char& c : name) {
    // Names of parameterised tests contain '/', which must not reach a path: "Sizes/Copy.Works/0"
    // becomes "Sizes_Copy.Works_0". The cast is needed because isalnum is undefined for negative
    // values.
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  return widen(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
}

}  // namespace

// Leaves a prefixed path as it is, so the helpers below can pass their results to one another.
// Windows does not normalise paths in this form: "/" and ".." are not resolved.
std::wstring long_form(const std::wstring& path) {
  return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

bool path_exists(const std::wstring& path) {
  return GetFileAttributesW(long_form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(long_form(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Without a backslash rfind gives npos, and the whole path comes back.
std::wstring directory_part(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::string read_file(const std::wstring& path) {
  std::string content;
  // Sharing for reading only means that the open is refused while another process has the file
  // open for writing; the result is then empty, just as for an empty file.
  HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

bool write_file(const std::wstring& path, const std::string& content) {
  // No sharing: until the handle is closed, nobody else can open the file and see it half written.
  HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  CloseHandle(file);
  return ok;
}

// The partial file lies beside the final one, so the move is a rename within one folder. If the
// write fails, `path` keeps its old content.
bool publish(const std::wstring& path, const std::string& content) {
  const std::wstring partial = path + L".partial";
  return write_file(partial, content) &&
         MoveFileExW(long_form(partial).c_str(), long_form(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::vector<std::wstring> folder_entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((long_form(folder) + L"\\*").c_str(), &found);
  // A missing or unreadable folder looks the same as an empty one to callers.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::vector<std::wstring> list_files(const std::wstring& root) {
  std::vector<std::wstring> names;
  list_files_below(root, L"", names);
  // The search returns names in the file system's order; sorting lets two trees be compared with
  // ==.
  std::sort(names.begin(), names.end());
  return names;
}

void expect_same_files(const std::wstring& source, const std::wstring& copy) {
  std::vector<std::wstring> names = list_files(source);
  // An empty or missing source would make the comparison pass without checking anything. The
  // assertion leaves only this function, not the calling test.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(list_files(copy), names);
  for (const std::wstring& name : names) {
    if (!path_exists(copy + L"\\" + name)) continue;  // reported by the listing above
    // A plain bool keeps whole file contents out of the failure message, which names the file
    // instead.
    EXPECT_TRUE(read_file(copy + L"\\" + name) == read_file(source + L"\\" + name)) << narrow(name);
  }
}

bool create_folders(const std::wstring& path) {
  // In "\\?\C:\a\b" the backslash behind the drive is at index 6, so the search starts at 7 and
  // first finds the one behind "a".
  const std::wstring full = long_form(path);
  // Skip "\\?\X:\" and create each folder below it in turn.
  for (size_t at = full.find(L'\\', 7); at != std::wstring::npos; at = full.find(L'\\', at + 1)) {
    // The result is ignored, since most often the folder exists already. A folder that could not
    // be made shows up in the last call, which then fails.
    CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
  }
  return CreateDirectoryW(full.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void remove_tree(const std::wstring& path) {
  const std::wstring full = long_form(path);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only entry refuses deletion.
  SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(full.c_str());
    return;
  }
  // Contents go first, as RemoveDirectoryW takes only an empty folder. folder_entries has closed
  // its search before the first deletion. An entry that cannot be deleted stays, and with it every
  // folder above it.
  for (const std::wstring& name : folder_entries(full)) remove_tree(full + L"\\" + name);
  RemoveDirectoryW(full.c_str());
}

void remove_entries(const std::wstring& folder) {
  for (const std::wstring& name : folder_entries(folder)) remove_tree(folder + L"\\" + name);
}

std::wstring fresh_folder(const std::wstring& path) {
  // create_folders accepts a folder that exists and would keep its contents, so the removal has to
  // come first.
  remove_tree(path);
  create_folders(path);
  return path;
}

ScratchFolder::ScratchFolder() : path_(wine_path(KORVEL_TEST_SCRATCH_DIR) + L"\\" + scratch_name()) {
  // Process identifiers are reused, so an earlier run that was cut off may have left a folder of
  // the same name.
  remove_tree(path_);
  EXPECT_TRUE(create_folders(path_)) << narrow(path_);
}

ScratchFolder::~ScratchFolder() { remove_tree(path_); }

std::wstring ScratchFolder::make(const std::wstring& relative) const {
  std::wstring folder = path_ + L"\\" + relative;
  // A failure is recorded but does not stop the test, and the path is returned all the same.
  EXPECT_TRUE(create_folders(folder)) << narrow(folder);
  return folder;
}
