// Creation of the directories above an entry's file, with a memo of known directories.
#pragma once

// True when the directory holding `path` exists at the end; `path` itself is not created.
bool create_parent_directories(const wchar_t* path);
// True when `path` is known to exist, exists, or was created now.
bool ensure_directory(const wchar_t* path);
