// Shared by the payload tests: fixture blocks from the build, and starting the launcher's
// reader on a block held in memory.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "file_tree.h"

// A file or folder that the build generated for these tests, as a Windows path.
std::wstring fixture_path(const std::string& name);
// The bytes of such a file; throws when the build made none.
std::vector<unsigned char> read_fixture(const std::string& name);

// Makes `target` the target directory with an empty main library path, checks the
// block's header and opens the reader on its first `length` bytes (all when npos).
void start_unpacking(const std::vector<unsigned char>& block, const std::wstring& target,
                     size_t length = std::string::npos);
