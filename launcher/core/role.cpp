// Role decision: compares the canonical image path of the process named in the
// environment with the canonical path of our own executable.
#include "core/role.h"

#include <windows.h>
#include <psapi.h>

#include <cerrno>
#include <cwchar>

#include "core/environment.h"
#include "paths/executable_path.h"

namespace {

// The same capacity as our own path's, so any path we can run from can also be
// recognised as our parent's: a child must never turn parent because of a long path.
constexpr DWORD kImagePathCapacity = kExecutablePathCapacity;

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

Role decide_role() {
  DWORD process_id;
  if (!parse_process_id(get_environment_value(kParentVariable), &process_id)) return Role::parent;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, /*bInheritHandle=*/FALSE, process_id);
  if (process == nullptr) return Role::parent;
  static wchar_t image_path[kImagePathCapacity];
  DWORD length = K32GetModuleFileNameExW(process, /*hModule=*/nullptr, image_path, kImagePathCapacity);
  Role role = Role::parent;
  if (length != 0 && length < kImagePathCapacity) {
    resolve_final_path(image_path, image_path, kImagePathCapacity, true);
    shorten_directory_part(image_path, kImagePathCapacity);
    if (wcscmp(image_path, get_executable_path(true)) == 0) role = Role::child;
  }
  CloseHandle(process);
  return role;
}
