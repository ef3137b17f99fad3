// Folders and files as the tests see them, through the "\\?\" form so that paths beyond
// MAX_PATH work: listing, checking and removing whole trees.
#pragma once
#include <string>
#include <vector>

// `path` with the "\\?\" prefix, unless it has one; `path` must be absolute.
std::wstring long_form(const std::wstring& path);
// Names in a folder, without "." and "..".
std::vector<std::wstring> folder_entries(const std::wstring& folder);
bool is_directory(const std::wstring& path);
// Removes a file, or a folder and everything below it, read-only files included; a path
// that names nothing is left alone.
void remove_tree(const std::wstring& path);
