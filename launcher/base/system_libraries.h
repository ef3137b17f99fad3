// Shell, security and window functions the launcher uses, loaded from the system directory on
// first use. Importing shell32, advapi32 or the window libraries would load them (and what they
// pull in) at every process start, the child's included, which needs none of them; a run
// without a splash or a failure dialog loads no window library at all.
#pragma once
#include <windows.h>

using GetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
using SplitCommandLineFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);
using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using GetTokenInformationFunction = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
using SidToTextFunction = BOOL(WINAPI*)(PSID, LPWSTR*);
using TextToSecurityDescriptorFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
using GetFileSecurityFunction = BOOL(WINAPI*)(LPCWSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD,
                                              LPDWORD);
using GetDescriptorOwnerFunction = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, PSID*, LPBOOL);
using EqualSidFunction = BOOL(WINAPI*)(PSID, PSID);

// Null when the library or the function cannot be had.
GetFolderPathFunction shell_get_folder_path();
SplitCommandLineFunction shell_command_line_to_argv();
OpenProcessTokenFunction security_open_process_token();
GetTokenInformationFunction security_get_token_information();
SidToTextFunction security_convert_sid_to_string_sid();
TextToSecurityDescriptorFunction security_convert_string_security_descriptor();
GetFileSecurityFunction security_get_file_security();
GetDescriptorOwnerFunction security_get_security_descriptor_owner();
EqualSidFunction security_equal_sid();

// The libraries of the splash window and the failure dialog.
enum class WindowLibrary { user32, gdi32, ole32 };
// Null when the library or the function cannot be had.
FARPROC window_library_function(WindowLibrary library, const char* name);

template <typename Function>
Function window_function(WindowLibrary library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(window_library_function(library, name)));
}
// The function `name` of `library`, typed as the system header declares it: null or callable.
#define KORVEL_WINDOW_FUNCTION(library, name) window_function<decltype(&name)>(WindowLibrary::library, #name)
