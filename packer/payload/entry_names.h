// Turns host file names into payload entry names that the launcher can create on Windows.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contract/name_capacities.h"

// What the launcher's entry name buffer holds besides the terminator.
inline constexpr size_t kMaxEntryNameUnits = kEntryNameCapacity - 1;

// The entry name for a path relative to the input folder, written with '/' between components:
// UTF-16 with '\' between components. Fails for anything Windows or the launcher would not take.
std::u16string entry_name_for(std::string_view relative_path);
// The same rules for a name as a payload stream stores it, in UTF-8 with '\' between components,
// so that --extract writes no file that a pack would refuse.
std::u16string entry_name_from_stored(std::string_view stored_name);

// Upper-cases each UTF-16 unit the way a case-insensitive Windows file system compares names.
std::u16string fold_letter_case(std::u16string_view name);

// Fails if two of `relative_paths` would be the same path on Windows, either as two files or as
// a file and a folder that another path passes through. Folders that differ only in case are fine:
// Windows merges them. The paths must be ones entry_name_for accepted.
void check_case_collisions(const std::vector<std::string>& relative_paths);
