// The target directory made absolute; creating it and its run marker; what is found in its
// place before.
#include "payload/target_directory.h"

#include <windows.h>

#include <cstdlib>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "base/folder_security.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "base/target_removal.h"
#include "payload/directories.h"

namespace {

// The marker's path, for the message when it cannot be made.
wchar_t g_marker_path[kPathCapacity];
// The "\\?\" form of the target directory, extended in place by the removal.
wchar_t g_long_target[kLongPathCapacity];

// False with the system's error when the directory cannot be created (ERROR_ALREADY_EXISTS:
// something of that name is there), or when its security cannot be had.
bool create_private_directory() {
  PSECURITY_DESCRIPTOR security = private_folder_security();
  if (security == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, /*bInheritHandle=*/FALSE};
  return g_system_calls.CreateDirectoryW(g_long_target, &attributes) != 0;
}

// Something already has the target directory's name. Only a directory (not a link to one)
// whose marker can be claimed is ours to remove; then it must be gone, or it is in use.
void remove_ended_run() {
  const DWORD attributes = g_system_calls.GetFileAttributesW(g_long_target);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    fail_target_directory_exists();
  }
  HANDLE claim = INVALID_HANDLE_VALUE;
  switch (claim_run_marker(g_long_target, kRunMarkerName, &claim)) {
    case MarkerClaim::missing:
      fail_target_directory_exists();
    case MarkerClaim::held:
      fail_target_directory_in_use();
    case MarkerClaim::claimed:
      if (!remove_claimed_directory(g_long_target, kRunMarkerName, claim)) fail_target_directory_in_use();
      break;
  }
}

}  // namespace

void create_target_directory() {
  copy_bounded(g_marker_path, g_target_directory, kPathCapacity);
  append_bounded(g_marker_path, L"\\", kPathCapacity);
  append_bounded(g_marker_path, kRunMarkerName, kPathCapacity);
  make_long_path(g_long_target, g_target_directory, kLongPathCapacity);
  g_run_marker_name = kRunMarkerName;

  bool created = create_private_directory();
  if (!created && GetLastError() == ERROR_PATH_NOT_FOUND) {
    int ancestors = 0;
    create_parent_directories(g_target_directory, &ancestors);
    g_created_ancestor_count.store(ancestors);
    created = create_private_directory();
  }
  if (!created && GetLastError() == ERROR_ALREADY_EXISTS) {
    remove_ended_run();
    created = create_private_directory();
    // Made again in the meantime by another run of the same directory.
    if (!created && GetLastError() == ERROR_ALREADY_EXISTS) fail_target_directory_in_use();
  }
  // The run's first file could not be made: its directory could not.
  if (!created) fail_open_for_writing(g_marker_path);
  g_target_created.store(true);

  wchar_t long_marker[kPathCapacity + kLongPathPrefixRoom];
  make_long_path(long_marker, g_marker_path, kPathCapacity + kLongPathPrefixRoom);
  // Readable by anyone, deletable by no one while it is open; the child inherits the handle.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, /*lpSecurityDescriptor=*/nullptr,
                                  /*bInheritHandle=*/TRUE};
  HANDLE marker = g_system_calls.CreateFileW(long_marker, GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr);
  if (marker == INVALID_HANDLE_VALUE) fail_open_for_writing(g_marker_path);
  g_run_marker.store(marker);
  note_existing_directory(g_target_directory);
}

void normalize_target_directory() {
  wchar_t absolute[kPathCapacity];
  DWORD length = GetFullPathNameW(g_target_directory, kPathCapacity, absolute, /*lpFilePart=*/nullptr);
  if (length == 0 || length >= kPathCapacity) terminate_abnormally();
  copy_bounded(g_target_directory, absolute, kPathCapacity);
}
