// Role decision: compares the canonical image path of the process named in the
// environment with the canonical path of our own executable.
#include "run/role.h"

#include <psapi.h>

#include <cerrno>
#include <cwchar>

#include "base/capacities.h"
#include "base/environment.h"
#include "base/system_calls.h"
#include "paths/executable_path.h"

namespace {

bool parse_process_id(const wchar_t* text, DWORD* process_id) {
  if (text == nullptr || text[0] == L'\0') return false;
  errno = 0;
  wchar_t* end = nullptr;
  unsigned long value = wcstoul(text, &end, 10);
  if (errno != 0 || end == nullptr || *end != L'\0') return false;
  *process_id = static_cast<DWORD>(value);
  return true;
}

}  // namespace

bool query_image_path_from_modules(DWORD process_id, wchar_t* path, DWORD capacity) {
  HANDLE process = g_system_calls.OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                                              /*bInheritHandle=*/FALSE, process_id);
  if (process == nullptr) return false;
  DWORD length = K32GetModuleFileNameExW(process, /*hModule=*/nullptr, path, capacity);
  CloseHandle(process);
  return length != 0 && length < capacity;
}

bool query_image_path_limited(DWORD process_id, wchar_t* path, DWORD capacity) {
  HANDLE process =
      g_system_calls.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, /*bInheritHandle=*/FALSE, process_id);
  if (process == nullptr) return false;
  DWORD length = capacity;  // in: the buffer's capacity; out: the path's length
  BOOL read = QueryFullProcessImageNameW(process, /*dwFlags=*/0, path, &length);
  CloseHandle(process);
  return read && length != 0 && length < capacity;
}

Role decide_role(ImagePathQuery first_query) {
  DWORD process_id;
  if (!parse_process_id(get_environment_value(kParentVariable), &process_id)) return Role::parent;
  // A child that could not read its parent's path would take itself for a parent and
  // start a child of its own, which would do the same, without end: one more query first.
  static wchar_t image_path[kImagePathCapacity];
  if (!first_query(process_id, image_path, kImagePathCapacity) &&
      !query_image_path_limited(process_id, image_path, kImagePathCapacity)) {
    return Role::parent;
  }
  resolve_final_path(image_path, image_path, kImagePathCapacity, true);
  shorten_directory_part(image_path, kImagePathCapacity);
  return wcscmp(image_path, get_executable_path(true)) == 0 ? Role::child : Role::parent;
}
