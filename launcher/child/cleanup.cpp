// Cleanup: ends a child that outlives a control event by five seconds, then deletes the
// target directory with a bounded number of retries.
#include "child/cleanup.h"

#include <cstdlib>
#include <cwchar>

#include "child/child_launch.h"
#include "core/process_state.h"

namespace {

constexpr DWORD kChildGraceMilliseconds = 5000;
constexpr int kDeletionRetries = 20;
constexpr DWORD kRetryPauseMilliseconds = 100;
constexpr size_t kLongPathCapacity = 32768;

// "\\?\" form of an absolute path, so paths beyond MAX_PATH can be listed and removed.
void make_long_path(wchar_t* out, const wchar_t* path) {
  if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
    swprintf(out, kLongPathCapacity, L"%ls", path);
  } else if (wcsncmp(path, L"\\\\", 2) == 0) {
    swprintf(out, kLongPathCapacity, L"\\\\?\\UNC\\%ls", path + 2);
  } else {
    swprintf(out, kLongPathCapacity, L"\\\\?\\%ls", path);
  }
}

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

void cleanup() {
  if (HANDLE child = g_child_handle.exchange(nullptr)) {
    if (WaitForSingleObject(child, kChildGraceMilliseconds) != WAIT_OBJECT_0) TerminateProcess(child, 0);
    CloseHandle(child);
  }
  if (!g_unpacking_started.load()) return;
  auto* long_path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  if (long_path == nullptr) return;
  make_long_path(long_path, g_target_directory);
  delete_directory_tree(long_path);
  for (int attempt = 0; attempt < kDeletionRetries && directory_exists(long_path); ++attempt) {
    Sleep(kRetryPauseMilliseconds);
    delete_directory_tree(long_path);
  }
  free(long_path);
}

BOOL WINAPI console_control_handler(DWORD control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      cleanup();
      break;
    default:
      break;
  }
  return FALSE;  // let the event go on to the default handling, which ends the process
}
