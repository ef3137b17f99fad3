// Collection of the cache's other versions: listed once, claimed through their lock files (or
// their run markers, for staging folders), removed lock or marker last within the time given.
#include "cache/collection.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "base/capacities.h"
#include "base/deadline.h"
#include "base/folder_listing.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "base/target_removal.h"
#include "contract/payload_digest.h"

namespace {

// Versions looked at per run; a folder with more is collected over several runs.
constexpr int kMostVersions = 64;
// Versions kept: the one that runs now and the most recently used other one.
constexpr int kOtherVersionsKept = 1;

bool is_payload_id_text(const wchar_t* name) {
  for (size_t i = 0; i < kPayloadIdTextLength; ++i) {
    const wchar_t c = name[i];
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return true;
}

// A staging folder's run: the process whose identifier follows ".tmp-". True unless it has
// ended (a process we may not open is taken as running).
bool staging_run_goes_on(const wchar_t* suffix) {
  wchar_t* end = nullptr;
  const unsigned long id = wcstoul(suffix, &end, 10);
  if (end == suffix || *end != L'-') return true;
  HANDLE process = g_system_calls.OpenProcess(SYNCHRONIZE, /*bInheritHandle=*/FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) != WAIT_OBJECT_0;
  CloseHandle(process);
  return running;
}

struct Version {
  wchar_t name[kPayloadIdTextLength + 1];
  ULONGLONG last_used;
};

int more_recent_first(const void* a, const void* b) {
  const ULONGLONG x = static_cast<const Version*>(a)->last_used;
  const ULONGLONG y = static_cast<const Version*>(b)->last_used;
  return x > y ? -1 : x < y ? 1 : 0;
}

ULONGLONG as_number(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct Collection {
  wchar_t* path;  // "\\?\" form of the <name> folder, extended in place
  size_t folder_length;
  int64_t deadline;
  int removed;
};

// Sets the path to the folder's entry `name`; false when it does not fit.
bool enter(Collection* collection, const wchar_t* name) {
  const size_t length = wcslen(name);
  if (collection->folder_length + 1 + length + 1 + wcslen(kCacheLockName) >= kLongPathCapacity) return false;
  collection->path[collection->folder_length] = L'\\';
  wcscpy(collection->path + collection->folder_length + 1, name);
  return true;
}

// Removes the folder the path names if no one holds `held_file` in it (a missing one holds
// nothing).
void remove_unless_held(Collection* collection, const wchar_t* held_file) {
  HANDLE claim = INVALID_HANDLE_VALUE;
  if (claim_run_marker(collection->path, held_file, &claim) == MarkerClaim::held) return;
  ++collection->removed;
  remove_claimed_directory_once(collection->path, held_file, claim, collection->deadline);
}

bool collection_over(const Collection* collection) {
  return collection->removed >= kMostRemovalsPerRun || past(collection->deadline) || g_interrupted.load();
}

}  // namespace

void collect_cache_versions() {
  const wchar_t* last_backslash = wcsrchr(g_target_directory, L'\\');
  if (last_backslash == nullptr) return;
  const wchar_t* own_name = last_backslash + 1;
  auto* path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  auto* versions = static_cast<Version*>(malloc(kMostVersions * sizeof(Version)));
  if (path == nullptr || versions == nullptr) {
    free(path);
    free(versions);
    return;
  }
  make_long_path(path, g_target_directory, kLongPathCapacity);
  const size_t folder_length = wcslen(path) - wcslen(own_name) - 1;
  Collection collection{path, folder_length, deadline_after(kClearingMilliseconds), 0};
  path[folder_length] = L'\0';
  WIN32_FIND_DATAW found;
  HANDLE search = start_listing(path, folder_length, &found);
  int version_count = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const wchar_t* name = found.cFileName;
      const DWORD attributes = found.dwFileAttributes;
      // A link is never followed into, wherever it points; names not of our making are not ours.
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
          wcslen(name) < kPayloadIdTextLength || !is_payload_id_text(name) || wcscmp(name, own_name) == 0 ||
          !enter(&collection, name)) {
        continue;
      }
      const wchar_t* suffix = name + kPayloadIdTextLength;
      if (*suffix == L'\0') {
        if (version_count == kMostVersions) continue;
        Version& version = versions[version_count++];
        wcscpy(version.name, name);
        // When it was last started from; a version without its lock file by the folder's time.
        WIN32_FILE_ATTRIBUTE_DATA lock{};
        const size_t length = wcslen(path);
        path[length] = L'\\';
        wcscpy(path + length + 1, kCacheLockName);
        version.last_used = g_system_calls.GetFileAttributesExW(path, GetFileExInfoStandard, &lock)
                                ? as_number(lock.ftLastWriteTime)
                                : as_number(found.ftLastWriteTime);
        path[length] = L'\0';
      } else if (wcsncmp(suffix, L".old-", 5) == 0) {
        remove_unless_held(&collection, kCacheLockName);
      } else if (wcsncmp(suffix, L".tmp-", 5) == 0 && !staging_run_goes_on(suffix + 5)) {
        remove_unless_held(&collection, kRunMarkerName);
      }
    } while (!collection_over(&collection) && g_system_calls.FindNextFileW(search, &found));
    FindClose(search);
  }
  qsort(versions, static_cast<size_t>(version_count), sizeof(Version), more_recent_first);
  for (int i = kOtherVersionsKept; i < version_count && !collection_over(&collection); ++i) {
    if (enter(&collection, versions[i].name)) remove_unless_held(&collection, kCacheLockName);
  }
  free(versions);
  free(path);
}
