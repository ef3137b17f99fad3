// Folder listings with large fetches: one system call returns many entries.
#include "base/folder_listing.h"

#include <cwchar>

#include "base/capacities.h"
#include "base/system_calls.h"

HANDLE start_listing(wchar_t* path, size_t length, WIN32_FIND_DATAW* found) {
  if (length + 3 >= kLongPathCapacity) return INVALID_HANDLE_VALUE;
  wcscpy(path + length, L"\\*");
  HANDLE search = g_system_calls.FindFirstFileExW(path, FindExInfoBasic, found, FindExSearchNameMatch,
                                                  /*lpSearchFilter=*/nullptr, FIND_FIRST_EX_LARGE_FETCH);
  path[length] = L'\0';
  return search;
}

bool is_dot_entry(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }
