// DLL names as the Windows loader compares them, and which of them Windows itself provides.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// An imported DLL's name in the form the loader compares: UTF-16 (the bytes one by one when they
// are not UTF-8), upper case, with ".DLL" added to a name without an extension.
std::u16string imported_dll_key(std::string_view imported_name);
// A file's name (UTF-8) in the same form, to compare with imported_dll_key.
std::u16string file_name_key(std::string_view name);

// Whether the loader finds `key` among Windows' own DLLs: an API set (api-ms-win-*, ext-ms-win-*),
// which it maps to a system DLL, or a name of the system DLL list.
bool is_windows_system_dll(const std::u16string& key);
// The list's names (packer/data/windows_system_dlls.txt), in its order.
const std::vector<std::string>& windows_system_dll_names();
