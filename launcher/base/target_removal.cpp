// Deleting the target directory tree through its "\\?\" form, so that paths beyond
// MAX_PATH below it are listed and removed as well.
#include "base/target_removal.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/capacities.h"
#include "base/long_path.h"
#include "base/process_state.h"

namespace {

constexpr int kDeletionRetries = 20;
constexpr DWORD kRetryPauseMilliseconds = 100;

void delete_file(const wchar_t* path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  DeleteFileW(path);
}

// `path` holds `length` characters and is extended in place for each entry below it.
void delete_tree_below(wchar_t* path, size_t length) {
  if (length + 3 >= kLongPathCapacity) return;
  wcscpy(path + length, L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(path, FindExInfoBasic, &found, FindExSearchNameMatch,
                                   /*lpSearchFilter=*/nullptr, FIND_FIRST_EX_LARGE_FETCH);
  path[length] = L'\0';
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const wchar_t* name = found.cFileName;
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
    size_t name_length = wcslen(name);
    if (length + 1 + name_length >= kLongPathCapacity) continue;
    path[length] = L'\\';
    wcscpy(path + length + 1, name);
    DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or directory link is removed as a link; what it points to stays.
      if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) delete_tree_below(path, length + 1 + name_length);
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
      RemoveDirectoryW(path);
    } else {
      delete_file(path, attributes);
    }
    path[length] = L'\0';
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool directory_exists(const wchar_t* long_path) {
  DWORD attributes = GetFileAttributesW(long_path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes the directory that `long_path` names and everything below it; links inside are
// removed, never followed. The buffer comes back as it was given.
void delete_directory_tree(wchar_t* long_path) {
  DWORD attributes = GetFileAttributesW(long_path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) delete_tree_below(long_path, wcslen(long_path));
  RemoveDirectoryW(long_path);
}

}  // namespace

void remove_target_directory() {
  auto* long_path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  if (long_path == nullptr) return;
  make_long_path(long_path, g_target_directory, kLongPathCapacity);
  delete_directory_tree(long_path);
  for (int attempt = 0; attempt < kDeletionRetries && directory_exists(long_path); ++attempt) {
    Sleep(kRetryPauseMilliseconds);
    delete_directory_tree(long_path);
  }
  free(long_path);
}

void discard_target_directory() {
  if (g_open_entry_file != INVALID_HANDLE_VALUE) CloseHandle(g_open_entry_file);
  g_open_entry_file = INVALID_HANDLE_VALUE;
  remove_target_directory();
}
