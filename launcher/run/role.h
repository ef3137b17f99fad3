// The choice between parent mode and child mode.
#pragma once
#include <windows.h>

enum class Role { parent, child };

// Reads the main image path of the process `process_id` into `path` (a capacity counts the
// terminator); false when the process cannot be opened or its path not read in full.
using ImagePathQuery = bool (*)(DWORD process_id, wchar_t* path, DWORD capacity);
// With PROCESS_QUERY_INFORMATION and PROCESS_VM_READ, through K32GetModuleFileNameExW.
bool query_image_path_from_modules(DWORD process_id, wchar_t* path, DWORD capacity);
// With PROCESS_QUERY_LIMITED_INFORMATION only, through QueryFullProcessImageNameW: what a
// process may still be allowed when the first query is refused.
bool query_image_path_limited(DWORD process_id, wchar_t* path, DWORD capacity);

// Child only when KORVEL_ONEFILE_PARENT names a live process started from this same
// executable file; anything else makes a parent. The image path comes from `first_query`,
// or from the limited query when that fails.
Role decide_role(ImagePathQuery first_query = query_image_path_from_modules);
