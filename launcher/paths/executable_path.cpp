// Executable path resolution: final path, prefix removal, short directory part.
#include "paths/executable_path.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/system_calls.h"

namespace {

wchar_t g_executable_path_resolved[kExecutablePathCapacity];
wchar_t g_executable_path_reported[kExecutablePathCapacity];

using GetFinalPathNameByHandleWFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

DWORD query_final_path(HANDLE file, wchar_t* destination, size_t capacity) {
  HMODULE kernel32 = GetModuleHandleA("Kernel32.dll");
  auto query = kernel32 ? reinterpret_cast<GetFinalPathNameByHandleWFunction>(
                              reinterpret_cast<void*>(GetProcAddress(kernel32, "GetFinalPathNameByHandleW")))
                        : nullptr;
  // Flags 0: normalised name, volume as a DOS drive path.
  return query ? query(file, destination, static_cast<DWORD>(capacity), 0) : 0;
}

// Our executable's path as GetModuleFileNameW reports it, empty when the system gives none.
void read_module_path(wchar_t* destination, size_t capacity) {
  const DWORD length = GetModuleFileNameW(/*hModule=*/nullptr, destination, static_cast<DWORD>(capacity));
  // A path the buffer cut short would name another file, or none: no comparison, export or
  // child start from it could be right.
  if (length >= capacity) terminate_abnormally();
  destination[length] = L'\0';
}

}  // namespace

const wchar_t* get_executable_path(bool resolve) {
  wchar_t* path = resolve ? g_executable_path_resolved : g_executable_path_reported;
  if (path[0] != L'\0') return path;
  read_module_path(path, kExecutablePathCapacity);
  resolve_final_path(path, path, kExecutablePathCapacity, resolve);
  if (resolve) shorten_directory_part(path, kExecutablePathCapacity);
  return path;
}

void resolve_final_path(wchar_t* destination, const wchar_t* source, size_t capacity, bool resolve) {
  if (!resolve) {
    copy_bounded(destination, source, capacity);
    return;
  }
  HANDLE file = g_system_calls.CreateFileW(
      source, /*dwDesiredAccess=*/0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
      /*hTemplateFile=*/nullptr);
  copy_bounded(destination, source, capacity);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD length = query_final_path(file, destination, capacity);
  CloseHandle(file);
  if (length >= capacity) terminate_abnormally();
  if (length == 0) copy_bounded(destination, source, capacity);
  remove_final_path_prefix(destination, source, capacity);
}

void remove_final_path_prefix(wchar_t* destination, const wchar_t* source, size_t capacity) {
  if (wcsncmp(destination, L"\\\\?\\", 4) == 0) {
    if (wcscmp(destination + 4, source) == 0) {
      copy_bounded(destination, source, capacity);
    } else if (destination[4] != L'\0' && destination[5] == L':') {
      // \\?\X:... names a drive: the plain DOS path is the same file.
      copy_bounded(destination, destination + 4, capacity);
    }
  }
  // \\?\UNC\server\share... becomes \\server\share...: keep "C\..." and turn the C into a backslash.
  if (wcsncmp(destination, L"\\\\?\\UNC\\", 8) == 0) {
    copy_bounded(destination, destination + 6, capacity);
    destination[0] = L'\\';
  }
}

void shorten_directory_part(wchar_t* path, size_t capacity) {
  wchar_t* last_component = nullptr;
  if (wchar_t* last_backslash = wcsrchr(path, L'\\')) {
    *last_backslash = L'\0';
    last_component = _wcsdup(last_backslash + 1);
    // Without the copy the path would come back cut at its directory.
    if (last_component == nullptr) terminate_abnormally();
  }
  DWORD needed = GetShortPathNameW(path, nullptr, 0);
  if (needed != 0) {
    auto* short_form = static_cast<wchar_t*>(malloc((needed + 1) * sizeof(wchar_t)));
    if (short_form == nullptr) terminate_abnormally();
    DWORD written = GetShortPathNameW(path, short_form, needed);
    if (written > needed) terminate_abnormally();
    if (written != 0) copy_bounded(path, short_form, capacity);
    free(short_form);
  }
  if (last_component != nullptr) {
    append_bounded(path, L"\\", capacity);
    append_bounded(path, last_component, capacity);
    free(last_component);
  }
}
