// The table of the launcher's system calls, filled with the system's own functions.
#include "base/system_calls.h"

#include "base/system_libraries.h"

namespace {

// advapi32 is loaded only when a folder's owner is first asked for (base/system_libraries.h);
// without it the call fails as the system's would for a function it does not have.
BOOL WINAPI get_file_security_when_first_asked(LPCWSTR path, SECURITY_INFORMATION wanted,
                                               PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed) {
  static GetFileSecurityFunction bound = security_get_file_security();
  if (bound == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return bound(path, wanted, descriptor, size, needed);
}

}  // namespace

SystemCalls g_system_calls = {
    ::CreateFileW,
    ::ReadFile,
    ::WriteFile,
    ::GetFileSizeEx,
    ::SetFileTime,
    ::SetFileInformationByHandle,
    ::MoveFileExW,
    ::DeleteFileW,
    ::GetFileAttributesW,
    ::GetFileAttributesExW,
    ::SetFileAttributesW,
    ::FindFirstFileExW,
    ::FindNextFileW,
    ::CreateDirectoryW,
    ::RemoveDirectoryW,
    get_file_security_when_first_asked,
    ::CreateProcessW,
    ::OpenProcess,
    ::GetEnvironmentVariableW,
};
