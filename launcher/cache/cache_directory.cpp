// The parent's cache directory: checked and reused, or unpacked into a staging folder and
// published by one rename.
#include "cache/cache_directory.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/environment.h"
#include "base/failure_catalogue.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "base/target_removal.h"
#include "cache/cache_record.h"
#include "cache/path_safety.h"
#include "cache/record_check.h"
#include "contract/payload_digest.h"
#include "contract/section_layout.h"
#include "paths/random_string.h"
#include "paths/spec_expansion.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "payload/target_directory.h"

namespace {

// Rounds of reuse and publication before the run gives up: each round either reuses, or loses
// a publication to a run that published a moment before, or waits for a removal in progress.
constexpr int kMostRounds = 8;
constexpr DWORD kRemovalWaitMilliseconds = 20;
constexpr size_t kLongCapacity = kPathCapacity + kLongPathPrefixRoom;

// The published cache directory; the target directory names it except while a staging folder
// is being filled.
wchar_t g_cache_directory[kPathCapacity];
// Our hold on the cache directory's lock file, for the rest of the process.
HANDLE g_cache_lock = INVALID_HANDLE_VALUE;

enum class Reuse { reused, missing, mismatch, busy };

void long_path_of(wchar_t* output, const wchar_t* path, const wchar_t* name = nullptr) {
  make_long_path(output, path, kLongCapacity);
  if (name != nullptr) {
    append_bounded(output, L"\\", kLongCapacity);
    append_bounded(output, name, kLongCapacity);
  }
}

// A sibling of the cache directory for this run: "<payload id>.<kind>-<pid>-<random>".
void sibling_name(wchar_t* output, const wchar_t* kind) {
  copy_bounded(output, g_cache_directory, kPathCapacity);
  wchar_t suffix[64];
  wchar_t random[kRandomStringLength + 1];
  make_random_string(random);
  swprintf(suffix, 64, L".%ls-%lu-%ls", kind, static_cast<unsigned long>(GetCurrentProcessId()), random);
  append_bounded(output, suffix, kPathCapacity);
}

// Opens the lock file of `directory` for reading, shared with every other run, inherited by the
// child; `creation` is OPEN_EXISTING or CREATE_NEW.
HANDLE open_lock(const wchar_t* directory, DWORD creation) {
  wchar_t path[kLongCapacity];
  long_path_of(path, directory, kCacheLockName);
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, /*lpSecurityDescriptor=*/nullptr,
                                  /*bInheritHandle=*/TRUE};
  return g_system_calls.CreateFileW(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, creation,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    /*hTemplateFile=*/nullptr);
}

// The lock's time says when the directory was last started from: collection keeps the two
// most recent.
void note_use(HANDLE lock) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  g_system_calls.SetFileTime(lock, /*lpCreationTime=*/nullptr, /*lpLastAccessTime=*/nullptr, &now);
}

Reuse try_reuse() {
  wchar_t long_cache[kLongCapacity];
  long_path_of(long_cache, g_cache_directory);
  const DWORD attributes = g_system_calls.GetFileAttributesW(long_cache);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Reuse::missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) fail_cache_path_link();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Reuse::mismatch;
  refuse_another_owner(long_cache);
  // Held before the directory is looked at, so that no other run removes it in the meantime.
  HANDLE lock = open_lock(g_cache_directory, OPEN_EXISTING);
  if (lock == INVALID_HANDLE_VALUE) {
    // Another run has claimed it for removal, which ends with the directory gone.
    if (GetLastError() == ERROR_SHARING_VIOLATION) return Reuse::busy;
    return g_system_calls.GetFileAttributesW(long_cache) == INVALID_FILE_ATTRIBUTES ? Reuse::missing
                                                                                    : Reuse::mismatch;
  }
  if (!cache_matches_record(g_cache_directory, cache_verify())) {
    CloseHandle(lock);
    return Reuse::mismatch;
  }
  note_use(lock);
  g_cache_lock = lock;
  return Reuse::reused;
}

// Renames a cache directory that does not match its record out of the way and removes it
// unless a run still holds it. Returns once the cache directory's name is free.
void move_aside() {
  wchar_t aside[kPathCapacity];
  sibling_name(aside, L"old");
  wchar_t long_cache[kLongCapacity], long_aside[kLongCapacity];
  long_path_of(long_cache, g_cache_directory);
  long_path_of(long_aside, aside);
  if (!g_system_calls.MoveFileExW(long_cache, long_aside, /*dwFlags=*/0)) {
    if (g_system_calls.GetFileAttributesW(long_cache) == INVALID_FILE_ATTRIBUTES)
      return;                        // another run moved it
    fail_target_directory_in_use();  // a run is using it (Windows refuses the rename then)
  }
  auto* path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  if (path == nullptr) return;
  make_long_path(path, aside, kLongPathCapacity);
  HANDLE claim = INVALID_HANDLE_VALUE;
  // Held: a run that started from it goes on; collection removes it after that run.
  if (claim_run_marker(path, kCacheLockName, &claim) != MarkerClaim::held)
    remove_claimed_directory_once(path, kCacheLockName, claim, /*deadline=*/0);
  free(path);
}

enum class Publication { published, lost };

// Unpacks into a fresh staging folder, completes it and renames it to the cache directory.
Publication unpack_and_publish(const void* input, size_t input_size) {
  wchar_t staging[kPathCapacity];
  sibling_name(staging, L"tmp");
  copy_bounded(g_target_directory, staging, kPathCapacity);
  create_target_directory();  // private, with its run marker held: removed if this run fails
  start_cache_record();
  g_main_library_path[0] = L'\0';
  open_stream_reader(input, input_size);
  run_entry_loop(/*stop_at_main_library=*/false, record_entry);

  HANDLE lock = open_lock(staging, CREATE_NEW);
  if (lock == INVALID_HANDLE_VALUE) fail_open_for_writing(staging);
  CloseHandle(lock);
  if (!write_cache_record(staging)) fail_open_for_writing(staging);
  // No handle may stay open below a folder that is renamed; the marker goes with it.
  wchar_t marker[kLongCapacity];
  long_path_of(marker, staging, kRunMarkerName);
  if (HANDLE own = g_run_marker.exchange(INVALID_HANDLE_VALUE); own != INVALID_HANDLE_VALUE) CloseHandle(own);
  g_system_calls.DeleteFileW(marker);

  wchar_t long_staging[kLongCapacity], long_cache[kLongCapacity];
  long_path_of(long_staging, staging);
  long_path_of(long_cache, g_cache_directory);
  if (!g_system_calls.MoveFileExW(long_staging, long_cache, /*dwFlags=*/0)) {
    const DWORD error = GetLastError();
    if (g_system_calls.GetFileAttributesW(long_cache) == INVALID_FILE_ATTRIBUTES) fail_publish_cache(error);
    // Another run published first: ours goes, theirs is used.
    remove_target_directory();
    g_target_created.store(false);
    copy_bounded(g_target_directory, g_cache_directory, kPathCapacity);
    return Publication::lost;
  }
  // Published: the directory is no longer this run's to remove.
  g_target_created.store(false);
  g_created_ancestor_count.store(0);
  copy_bounded(g_target_directory, g_cache_directory, kPathCapacity);
  return Publication::published;
}

void prepare_published_directory(const void* input, size_t input_size) {
  copy_bounded(g_cache_directory, g_target_directory, kPathCapacity);
  refuse_links_below_root(g_cache_directory);
  for (int round = 0; round < kMostRounds; ++round) {
    switch (try_reuse()) {
      case Reuse::reused:
        return;
      case Reuse::busy:
        Sleep(kRemovalWaitMilliseconds);
        continue;
      case Reuse::mismatch:
        move_aside();
        break;
      case Reuse::missing:
        break;
    }
    // The entry loop has closed the reader; a later round opens it afresh.
    if (unpack_and_publish(input, input_size) == Publication::lost) continue;
    g_cache_lock = open_lock(g_cache_directory, OPEN_EXISTING);
    if (g_cache_lock != INVALID_HANDLE_VALUE) return;
  }
  fail_target_directory_in_use();
}

}  // namespace

void append_payload_id(wchar_t* directory) {
  wchar_t id[kPayloadIdTextLength + 2];
  id[0] = L'\\';
  format_payload_id(korvel_payload_id, id + 1);
  append_bounded(directory, id, kPathCapacity);
}

bool take_exported_cache_directory(wchar_t* directory) {
  const wchar_t* exported = get_environment_value(kCacheDirectoryVariable);
  if (exported == nullptr) return false;
  wchar_t id[kPayloadIdTextLength + 2];
  id[0] = L'\\';
  format_payload_id(korvel_payload_id, id + 1);
  const size_t length = wcslen(exported);
  if (length <= kPayloadIdTextLength + 1 || length >= kPathCapacity ||
      wcscmp(exported + length - kPayloadIdTextLength - 1, id) != 0) {
    return false;
  }
  copy_bounded(directory, exported, kPathCapacity);
  return true;
}

void prepare_cache_directory(const void* input, size_t input_size) {
  prepare_published_directory(input, input_size);
  set_environment_value(kCacheDirectoryVariable, g_target_directory);
}
