// Process-wide state of a launcher run, shared by the main sequence and the cleanup.
#pragma once
#include <atomic>
#include <cstddef>

inline constexpr size_t kPathCapacity = 4096;

// The runtime's parse of the command line; element 0 is the program as invoked.
extern int g_argument_count;
extern wchar_t** g_argument_vector;

// Absolute target directory; fixed once normalised, before any handler can run.
extern wchar_t g_target_directory[kPathCapacity];

// Set once, just before the first entry is read; the cleanup deletes nothing before it.
extern std::atomic<bool> g_unpacking_started;
