// The "\\?\" form of an absolute path, which the system takes as it stands: without the
// 260-unit limit that plain paths have where long paths are not enabled.
#pragma once
#include <cstddef>

// What the prefix adds at most: "\\?\UNC\" in place of the "\\" of a UNC path.
inline constexpr size_t kLongPathPrefixRoom = 6;

// Writes the long form of the absolute `path` into `output` (a capacity counts the
// terminator): "\\?\" before a drive path, "\\?\UNC\" in place of the "\\" of a UNC path,
// and a path that already has a "\\?\" or "\\.\" prefix unchanged. Text that does not fit
// ends the process abnormally.
void make_long_path(wchar_t* output, const wchar_t* path, size_t capacity);
