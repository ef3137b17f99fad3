// Recursive listings through FindFirstFileExW on the "\\?\" form, and their differences.
#include "tree_listing.h"

#include <windows.h>

#include <cwchar>

#include "process_runner.h"

namespace {

// The shell folders that wine points at the Linux home folder, below C:\users\NAME.
const wchar_t* const kLinkedShellFolders[] = {L"Desktop",  L"Documents", L"Downloads", L"Music",
                                              L"Pictures", L"Videos",    L"Templates"};

// Looks only at the first and the last component, whatever lies between them, so one test covers
// both users\NAME\Desktop and the much deeper Templates path. Case is ignored, as Windows does for
// names.
bool is_linked_shell_folder(const std::wstring& relative) {
  // users\NAME\FOLDER, or users\NAME\AppData\Roaming\Microsoft\Windows\Templates
  const size_t last = relative.rfind(L'\\');
  // 6 is the length of "users\". A path without a backslash is an entry directly below the root,
  // so it cannot be a folder of a user.
  if (last == std::wstring::npos || _wcsnicmp(relative.c_str(), L"users\\", 6) != 0) return false;
  const std::wstring name = relative.substr(last + 1);
  for (const wchar_t* linked : kLinkedShellFolders) {
    if (_wcsicmp(name.c_str(), linked) == 0) return true;
  }
  return false;
}

// Adds everything below `relative` to `listing`, depth first. `relative` is empty only for the
// root itself; `long_root` and `prefix_drive` pass unchanged through the recursion, so keys stay
// relative to the root.
void list_below(const std::wstring& long_root, const std::wstring& relative, bool prefix_drive,
                TreeListing& listing) {
  const std::wstring folder = relative.empty() ? long_root : long_root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  // A folder that cannot be searched adds nothing below it, but its own entry is already there,
  // because the caller records it before descending.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
    const std::wstring path = relative.empty() ? found.cFileName : relative + L"\\" + found.cFileName;
    const bool directory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // Skipped before it is recorded, so neither the folder nor its contents appear. A plain file
    // of such a name is still listed.
    if (directory && prefix_drive && is_linked_shell_folder(path)) continue;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. The cast has to come
    // before the shift, which would otherwise be done in 32 bits.
    const unsigned long long size =
        (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    const unsigned long long written =
        (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
        found.ftLastWriteTime.dwLowDateTime;
    // A folder's size is always written as 0: its entry starts with "16 0" when the directory
    // attribute (16) is its only one.
    listing[path] = std::to_string(found.dwFileAttributes) + " " + std::to_string(directory ? 0 : size) +
                    " " + std::to_string(written);
    if (directory) list_below(long_root, path, prefix_drive, listing);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

TreeListing list_tree(const std::wstring& root) {
  TreeListing listing;
  // Trailing backslashes go because list_below adds its own: "C:\" becomes "\\?\C:", then
  // "\\?\C:\*".
  std::wstring long_root = root.rfind(L"\\\\?\\", 0) == 0 ? root : L"\\\\?\\" + root;
  while (!long_root.empty() && long_root.back() == L'\\') long_root.pop_back();
  // Tested on `root` as the caller gave it: "C:" and "C:\" match, longer paths do not.
  const bool drive_root = root.size() <= 3 && root.size() >= 2 && root[1] == L':';
  list_below(long_root, L"", drive_root, listing);
  return listing;
}

// Goes through `before` for removed and changed paths, then through `after` for added ones, each
// in the map's path order. Equal listings give an empty vector.
std::vector<std::string> listing_changes(const TreeListing& before, const TreeListing& after,
                                         const std::string& label) {
  std::vector<std::string> lines;
  for (const auto& [path, details] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      lines.push_back("removed " + label + narrow(path));
    } else if (now->second != details) {
      lines.push_back("changed " + label + narrow(path) + " (" + details + " -> " + now->second + ")");
    }
  }
  for (const auto& [path, details] : after) {
    if (before.count(path) == 0) lines.push_back("added " + label + narrow(path));
  }
  return lines;
}
