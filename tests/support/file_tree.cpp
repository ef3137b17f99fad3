// Listing and removing trees with plain Win32 calls on long-form paths.
#include "file_tree.h"

#include <windows.h>

#include <cwchar>

std::wstring long_form(const std::wstring& path) {
  // A path that already has the prefix comes back unchanged, so remove_tree can hand its long
  // paths to folder_entries and to itself.
  return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

std::vector<std::wstring> folder_entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((long_form(folder) + L"\\*").c_str(), &found);
  // A folder that cannot be searched gives the same empty list as one without entries.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool is_directory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(long_form(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
  // pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void remove_tree(const std::wstring& path) {
  const std::wstring full = long_form(path);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only entry refuses deletion.
  SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(full.c_str());
    return;
  }
  // RemoveDirectoryW takes only an empty folder, so the entries go first. Their names are all
  // collected and the search is closed before anything is deleted.
  for (const std::wstring& name : folder_entries(full)) remove_tree(full + L"\\" + name);
  RemoveDirectoryW(full.c_str());
}
