// The file, process and environment calls of the launcher, through one table: every call
// goes through its entry, so that a test can replace one entry and make that call fail.
#pragma once
#include <windows.h>

// One entry per system function, named after it and of its type. The table holds the
// functions themselves, bound when the process starts (GetFileSecurityW, from advapi32, on its
// first call); nothing else ever changes it. A test may replace an entry for a run; calls
// through the table cost what a call through the import table costs.
struct SystemCalls {
  decltype(&::CreateFileW) CreateFileW;
  decltype(&::ReadFile) ReadFile;
  decltype(&::WriteFile) WriteFile;
  decltype(&::GetFileSizeEx) GetFileSizeEx;
  decltype(&::SetFileTime) SetFileTime;
  decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
  decltype(&::MoveFileExW) MoveFileExW;
  decltype(&::DeleteFileW) DeleteFileW;
  decltype(&::GetFileAttributesW) GetFileAttributesW;
  decltype(&::GetFileAttributesExW) GetFileAttributesExW;
  decltype(&::SetFileAttributesW) SetFileAttributesW;
  decltype(&::FindFirstFileExW) FindFirstFileExW;
  decltype(&::FindNextFileW) FindNextFileW;
  decltype(&::CreateDirectoryW) CreateDirectoryW;
  decltype(&::RemoveDirectoryW) RemoveDirectoryW;
  decltype(&::GetFileSecurityW) GetFileSecurityW;
  decltype(&::CreateProcessW) CreateProcessW;
  decltype(&::OpenProcess) OpenProcess;
  decltype(&::GetEnvironmentVariableW) GetEnvironmentVariableW;
};

extern SystemCalls g_system_calls;
