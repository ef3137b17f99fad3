// --exclude patterns: globs over the path of a file or folder relative to the input folder.
#pragma once
#include <string_view>

// Whether `pattern` matches the file or folder at `relative_path` (its components joined by '/'
// or '\', no leading separator). The rules are the same on every host:
//   '/' and '\' are both separators, in the pattern and in the path;
//   '*' matches any run of characters within one component, '?' one character of it;
//   '**' matches any run of characters across separators, and "**/" at the start of a component
//   also matches no folder at all, so that "a/**/b" matches "a/b";
//   a pattern without a separator matches the name (the last component) at any depth, so that
//   ".git" matches every folder of that name; any other is matched against the whole path (a
//   leading separator changes nothing);
//   a pattern ending in a separator matches folders only;
//   letter case counts.
// A folder that matches is left out with everything in it.
bool exclude_pattern_matches(std::string_view pattern, std::string_view relative_path, bool is_folder);
