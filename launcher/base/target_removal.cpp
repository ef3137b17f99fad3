// Deleting directory trees through their "\\?\" form, so that paths beyond MAX_PATH below
// them are listed and removed as well, and the run marker after everything else.
#include "base/target_removal.h"

#include <cstdlib>
#include <cwchar>

#include "base/capacities.h"
#include "base/deadline.h"
#include "base/folder_listing.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"

namespace {

constexpr int kDeletionRetries = 20;
constexpr DWORD kRetryPauseMilliseconds = 100;

bool delete_file(const wchar_t* path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY)
    g_system_calls.SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  return g_system_calls.DeleteFileW(path) != 0;
}

// Deletes what lies below the directory `path` (`length` characters), except a file named
// `kept` directly in it (null: none). True when nothing else is left there.
bool delete_tree_below(wchar_t* path, size_t length, const wchar_t* kept, int64_t deadline) {
  WIN32_FIND_DATAW found;
  HANDLE search = start_listing(path, length, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool all_deleted = true;
  do {
    const wchar_t* name = found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    if (is_dot_entry(name)) continue;
    if (kept != nullptr && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(name, kept) == 0) continue;
    if (past(deadline)) {
      all_deleted = false;
      break;
    }
    size_t name_length = wcslen(name);
    if (length + 1 + name_length >= kLongPathCapacity) {
      all_deleted = false;
      continue;
    }
    path[length] = L'\\';
    wcscpy(path + length + 1, name);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or directory link is removed as a link; what it points to stays.
      if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        all_deleted = delete_tree_below(path, length + 1 + name_length, nullptr, deadline) && all_deleted;
      }
      if (attributes & FILE_ATTRIBUTE_READONLY)
        g_system_calls.SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
      all_deleted = g_system_calls.RemoveDirectoryW(path) && all_deleted;
    } else {
      all_deleted = delete_file(path, attributes) && all_deleted;
    }
    path[length] = L'\0';
  } while (g_system_calls.FindNextFileW(search, &found));
  FindClose(search);
  return all_deleted;
}

bool directory_exists(const wchar_t* long_path) {
  DWORD attributes = g_system_calls.GetFileAttributesW(long_path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file goes when the claim, the only handle on it, is closed.
void delete_claimed_marker(HANDLE claim) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  g_system_calls.SetFileInformationByHandle(claim, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(claim);
}

// The run's own marker is let go of only when nothing but it is left: until then no other
// run can claim the directory.
void release_own_marker() {
  HANDLE own = g_run_marker.exchange(INVALID_HANDLE_VALUE);
  if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
}

bool removal_pass(wchar_t* long_directory, const wchar_t* marker_name, HANDLE* claim, int64_t deadline,
                  bool own_run) {
  DWORD attributes = g_system_calls.GetFileAttributesW(long_directory);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !delete_tree_below(long_directory, wcslen(long_directory), marker_name, deadline)) {
    return false;
  }
  if (own_run) release_own_marker();
  if (*claim == INVALID_HANDLE_VALUE &&
      claim_run_marker(long_directory, marker_name, claim) == MarkerClaim::held) {
    return false;
  }
  if (*claim != INVALID_HANDLE_VALUE) {
    delete_claimed_marker(*claim);
    *claim = INVALID_HANDLE_VALUE;
  }
  return g_system_calls.RemoveDirectoryW(long_directory) != 0;
}

// A pass that removed the directory needs no test after it: under wine, looking up a name
// that is gone reads the whole folder that held it (a Temp of thousands of folders, say).
bool removal_with_retries(wchar_t* long_directory, const wchar_t* marker_name, HANDLE* claim, bool own_run) {
  bool gone = removal_pass(long_directory, marker_name, claim, /*deadline=*/0, own_run);
  for (int attempt = 0; attempt < kDeletionRetries && !gone; ++attempt) {
    gone = !directory_exists(long_directory);
    if (gone) break;
    Sleep(kRetryPauseMilliseconds);
    gone = removal_pass(long_directory, marker_name, claim, /*deadline=*/0, own_run);
  }
  return gone;
}

// Deepest first; the first that cannot be removed (not empty) stops the walk up.
void remove_created_ancestors(wchar_t* long_path) {
  for (int count = g_created_ancestor_count.exchange(0); count > 0; --count) {
    wchar_t* last_backslash = wcsrchr(long_path, L'\\');
    if (last_backslash == nullptr) return;
    *last_backslash = L'\0';
    if (!g_system_calls.RemoveDirectoryW(long_path)) return;
  }
}

}  // namespace

MarkerClaim claim_run_marker(wchar_t* long_directory, const wchar_t* marker_name, HANDLE* claim) {
  *claim = INVALID_HANDLE_VALUE;
  const size_t length = wcslen(long_directory);
  if (length + 1 + wcslen(marker_name) >= kLongPathCapacity) return MarkerClaim::missing;
  long_directory[length] = L'\\';
  wcscpy(long_directory + length + 1, marker_name);
  // Delete access, sharing reading and writing only: refused while anyone holds the marker
  // without delete sharing (its run) or for deletion (another claim). A link is opened as the
  // link; a folder of that name is no marker and cannot be opened this way.
  HANDLE handle = g_system_calls.CreateFileW(long_directory, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING,
                                             FILE_FLAG_OPEN_REPARSE_POINT,
                                             /*hTemplateFile=*/nullptr);
  const DWORD error = GetLastError();
  long_directory[length] = L'\0';
  if (handle != INVALID_HANDLE_VALUE) {
    *claim = handle;
    return MarkerClaim::claimed;
  }
  return error == ERROR_SHARING_VIOLATION ? MarkerClaim::held : MarkerClaim::missing;
}

bool remove_claimed_directory_once(wchar_t* long_directory, const wchar_t* marker_name, HANDLE claim,
                                   int64_t deadline) {
  const bool gone = removal_pass(long_directory, marker_name, &claim, deadline, /*own_run=*/false);
  if (claim != INVALID_HANDLE_VALUE) CloseHandle(claim);
  return gone;
}

bool remove_claimed_directory(wchar_t* long_directory, const wchar_t* marker_name, HANDLE claim) {
  const bool gone = removal_with_retries(long_directory, marker_name, &claim, /*own_run=*/false);
  if (claim != INVALID_HANDLE_VALUE) CloseHandle(claim);
  return gone;
}

bool run_created_folders() { return g_target_created.load() || g_created_ancestor_count.load() > 0; }

void remove_target_directory() {
  if (!run_created_folders()) return;
  auto* long_path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  if (long_path == nullptr) return;
  make_long_path(long_path, g_target_directory, kLongPathCapacity);
  HANDLE claim = INVALID_HANDLE_VALUE;
  const bool gone =
      !g_target_created.load() || removal_with_retries(long_path, g_run_marker_name, &claim, true);
  if (claim != INVALID_HANDLE_VALUE) CloseHandle(claim);
  if (gone) remove_created_ancestors(long_path);
  free(long_path);
}

void discard_target_directory() {
  if (g_open_entry_file != INVALID_HANDLE_VALUE) CloseHandle(g_open_entry_file);
  g_open_entry_file = INVALID_HANDLE_VALUE;
  remove_target_directory();
}
