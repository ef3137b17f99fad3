// Shell and security functions the launcher uses, loaded from the system directory on first
// use. Importing shell32 or advapi32 would load them (and what they pull in) at every process
// start, the child's included, which needs none of them.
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
