// The injected system calls: each wraps the function it replaces and changes one answer.
#include "system_call_faults.h"

#include <windows.h>
#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "base/system_calls.h"

namespace {

// The table as the system bound it, which the wrappers call on.
SystemCalls g_bound;
const wchar_t* g_fault_argument = L"";
uint64_t g_room_left = 0;

bool names_the_folder(const wchar_t* path) {
  const wchar_t* last = wcsrchr(path, L'\\');
  return _wcsicmp(last != nullptr ? last + 1 : path, g_fault_argument) == 0;
}

BOOL WINAPI write_half(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  return g_bound.WriteFile(file, bytes, count > 1 ? count / 2 : count, written, overlapped);
}

BOOL WINAPI write_nothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  return TRUE;
}

// As a nearly full disk answers: the last room is filled by a short write, then writing fails.
BOOL WINAPI write_until_full(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  if (g_room_left == 0 && count > 0) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  const DWORD fits = count < g_room_left ? count : static_cast<DWORD>(g_room_left);
  const BOOL wrote = g_bound.WriteFile(file, bytes, fits, written, overlapped);
  if (wrote) g_room_left -= *written;
  return wrote;
}

BOOL WINAPI refuse_publish(LPCWSTR from, LPCWSTR to, DWORD flags) {
  const wchar_t* last = wcsrchr(from, L'\\');
  if (last != nullptr && wcsstr(last, L".tmp-") != nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return g_bound.MoveFileExW(from, to, flags);
}

DWORD WINAPI attributes_with_link(LPCWSTR path) {
  DWORD attributes = g_bound.GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && names_the_folder(path))
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

// A self-relative descriptor that holds only an owner, SYSTEM, as the system gives it.
BOOL WINAPI security_of_system(LPCWSTR path, SECURITY_INFORMATION wanted, PSECURITY_DESCRIPTOR descriptor,
                               DWORD size, LPDWORD needed) {
  if (!names_the_folder(path)) return g_bound.GetFileSecurityW(path, wanted, descriptor, size, needed);
  PSID system = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-18", &system)) return FALSE;
  SECURITY_DESCRIPTOR absolute;
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, system, /*bOwnerDefaulted=*/FALSE);
  DWORD length = size;
  const BOOL made = MakeSelfRelativeSD(&absolute, descriptor, &length);
  *needed = length;
  LocalFree(system);
  return made;
}

}  // namespace

bool install_system_call_fault(const wchar_t* spec) {
  g_bound = g_system_calls;
  const wchar_t* colon = wcschr(spec, L':');
  const size_t name_length = colon != nullptr ? static_cast<size_t>(colon - spec) : wcslen(spec);
  g_fault_argument = colon != nullptr ? colon + 1 : L"";
  auto is = [&](const wchar_t* name) {
    return wcslen(name) == name_length && wcsncmp(spec, name, name_length) == 0;
  };
  if (is(L"short-writes")) {
    g_system_calls.WriteFile = write_half;
  } else if (is(L"stalled-write")) {
    g_system_calls.WriteFile = write_nothing;
  } else if (is(L"disk-full") && iswdigit(g_fault_argument[0])) {
    g_room_left = wcstoull(g_fault_argument, nullptr, 10);
    g_system_calls.WriteFile = write_until_full;
  } else if (is(L"refused-publish")) {
    g_system_calls.MoveFileExW = refuse_publish;
  } else if (is(L"link-at") && g_fault_argument[0] != L'\0') {
    g_system_calls.GetFileAttributesW = attributes_with_link;
  } else if (is(L"other-owner") && g_fault_argument[0] != L'\0') {
    g_system_calls.GetFileSecurityW = security_of_system;
  } else {
    return false;
  }
  return true;
}
