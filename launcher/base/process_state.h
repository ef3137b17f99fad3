// Process-wide state of a launcher run, shared by the main sequence and the cleanup.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>

#include "base/capacities.h"

// The runtime's parse of the command line; element 0 is the program as invoked.
extern int g_argument_count;
extern wchar_t** g_argument_vector;

// Absolute target directory; fixed once normalised, before any handler can run.
extern wchar_t g_target_directory[kPathCapacity];

// Set once, just before the first entry is read; the cleanup deletes nothing before it.
extern std::atomic<bool> g_unpacking_started;

// Parent mode, from the moment it starts filling the target directory: a failure that ends
// the run with exit code 2 removes the directory first.
extern std::atomic<bool> g_remove_target_on_failure;
// The entry file being written (main thread only), closed by such a failure so that it
// can be deleted; INVALID_HANDLE_VALUE when none is open.
extern HANDLE g_open_entry_file;
// A console control event has come (parent mode). Set by the handler, read by the main
// thread while it unpacks and starts the child.
extern std::atomic<bool> g_interrupted;
