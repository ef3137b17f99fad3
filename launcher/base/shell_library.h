// Shell functions the launcher uses, loaded from the system directory on first use.
// Importing shell32 would load it (and what it pulls in) at every process start, the
// child's included, which needs none of it.
#pragma once
#include <windows.h>

using GetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
using SplitCommandLineFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);

// Null when shell32 or the function cannot be had.
GetFolderPathFunction shell_get_folder_path();
SplitCommandLineFunction shell_command_line_to_argv();
