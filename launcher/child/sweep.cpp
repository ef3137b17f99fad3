// The sweep of ended runs' folders: listed by their shared start, claimed one by one through
// their markers, removed marker last within the time the parent gives it.
#include "child/sweep.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/deadline.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "base/target_removal.h"
#include "paths/spec_expansion.h"

namespace {

// The start of the names to look for: non-empty, one component, and the start of our own
// directory's name (else the spec's text and the directory do not match up, and nothing is
// certain enough to sweep by).
bool find_name_start(wchar_t* start, size_t capacity, const wchar_t* own_name) {
  if (!expand_run_name_start(start, korvel_directory_spec, capacity)) return false;
  const size_t length = wcslen(start);
  return length > 0 && wcschr(start, L'\\') == nullptr && wcsncmp(own_name, start, length) == 0 &&
         own_name[length] != L'\0';
}

}  // namespace

void sweep_ended_runs() {
  const wchar_t* last_backslash = wcsrchr(g_target_directory, L'\\');
  if (last_backslash == nullptr) return;
  const wchar_t* own_name = last_backslash + 1;
  wchar_t start[kPathCapacity];
  if (!find_name_start(start, kPathCapacity, own_name)) return;
  const int64_t deadline = deadline_after(kClearingMilliseconds);

  auto* path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  if (path == nullptr) return;
  // The folder that holds the target directory, then "\start*" to list the candidates.
  make_long_path(path, g_target_directory, kLongPathCapacity);
  const size_t folder_length = wcslen(path) - wcslen(own_name) - 1;
  path[folder_length] = L'\0';
  const size_t start_length = wcslen(start);
  if (folder_length + 1 + start_length + 2 >= kLongPathCapacity) {
    free(path);
    return;
  }
  path[folder_length] = L'\\';
  wcscpy(path + folder_length + 1, start);
  wcscat(path, L"*");
  WIN32_FIND_DATAW found;
  HANDLE search = g_system_calls.FindFirstFileExW(path, FindExInfoBasic, &found, FindExSearchNameMatch,
                                                  /*lpSearchFilter=*/nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search != INVALID_HANDLE_VALUE) {
    int claimed = 0;
    do {
      const wchar_t* name = found.cFileName;
      const DWORD attributes = found.dwFileAttributes;
      // Patterns also match short names: the long name must start as ours does. A link is
      // never followed into, wherever it points.
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
          wcsncmp(name, start, start_length) != 0 || wcscmp(name, own_name) == 0) {
        continue;
      }
      const size_t name_length = wcslen(name);
      if (folder_length + 1 + name_length >= kLongPathCapacity) continue;
      wcscpy(path + folder_length + 1, name);
      HANDLE claim = INVALID_HANDLE_VALUE;
      if (claim_run_marker(path, kRunMarkerName, &claim) == MarkerClaim::claimed) {
        ++claimed;
        remove_claimed_directory_once(path, kRunMarkerName, claim, deadline);
      }
    } while (claimed < kMostRemovalsPerRun && !past(deadline) && !g_interrupted.load() &&
             g_system_calls.FindNextFileW(search, &found));
    FindClose(search);
  }
  free(path);
}
