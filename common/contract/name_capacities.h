// The launcher's buffers for an entry's name and for the paths built from it, whose
// capacities the packer checks entry names against. A capacity counts UTF-16 units and
// includes the terminating zero.
#pragma once
#include <cstddef>

// A payload entry's relative name.
inline constexpr size_t kEntryNameCapacity = 1024;
// The target directory and, below it, each entry's path and the main library's path.
inline constexpr size_t kPathCapacity = 4096;
