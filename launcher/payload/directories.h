// Creation of the directories above an entry's file, with a memo of known directories.
#pragma once

// True when the directory holding `path` exists at the end; `path` itself is not created.
// Adds to `*created` (when given) the number of directories that this call created.
bool create_parent_directories(const wchar_t* path, int* created = nullptr);
// True when `path` is known to exist, exists, or was created now (then `*created` grows by 1).
bool ensure_directory(const wchar_t* path, int* created = nullptr);
// Remembers `path` as a directory that exists, made by other means.
void note_existing_directory(const wchar_t* path);
