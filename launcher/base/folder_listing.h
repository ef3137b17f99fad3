// Listing a folder through its "\\?\" path, the one way the launcher walks folders.
#pragma once
#include <windows.h>

#include <cstddef>

// Starts listing the folder `path` (`length` characters, in a buffer of kLongPathCapacity):
// "\*" is appended for the search and taken off again, so `path` comes back as it was. The
// first entry is in `*found`; INVALID_HANDLE_VALUE when the folder cannot be listed or the
// pattern does not fit. Go on with FindNextFileW, end with FindClose.
HANDLE start_listing(wchar_t* path, size_t length, WIN32_FIND_DATAW* found);
// "." or "..", which every listing holds besides the folder's own entries.
bool is_dot_entry(const wchar_t* name);
