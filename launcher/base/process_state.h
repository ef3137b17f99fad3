// Process-wide state of a launcher run, shared by the run's paths and the cleanup. Each
// declaration says which layers write it; the others only read it.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>

#include "base/capacities.h"

// The runtime's parse of the command line; element 0 is the program as invoked.
// Written by run/ (run_launcher), first.
extern int g_argument_count;
extern wchar_t** g_argument_vector;

// Absolute target directory; fixed once normalised, before any handler can run.
// Written by run/ (from the spec, or the child's exported cache directory), payload/
// (normalize_target_directory) and, in cache mode, cache/ (the staging folder, then the
// published cache directory).
extern wchar_t g_target_directory[kPathCapacity];

// Set once, just before the first entry is read; the cleanup deletes nothing before it.
// Written by run/.
extern std::atomic<bool> g_unpacking_started;

// Parent mode: set once this run has created the target directory itself. Only a directory
// this run created is ever removed as its own: by the cleanup, the console control handler
// and a failure that ends the run with exit code 2. Written by payload/ (create_target_directory)
// and cache/ (cleared once the staging folder is published or given up).
extern std::atomic<bool> g_target_created;
// How many of the folders right above the target directory this run created (they were
// missing); removed again, when empty, once the target directory is gone. Written by payload/,
// cache/ (cleared on publication) and base/ (taken by the removal).
extern std::atomic<int> g_created_ancestor_count;
// The run marker in the target directory: its name, and the parent's handle on it, which the
// child inherits. Held from the marker's creation until the removal takes it (by exchange);
// INVALID_HANDLE_VALUE otherwise. Written by payload/ (the marker's creation), base/ (the removal)
// and cache/ (closed before the staging folder's rename).
extern const wchar_t* g_run_marker_name;
extern std::atomic<HANDLE> g_run_marker;
// The entry file being written (main thread only), closed by such a failure so that it
// can be deleted; INVALID_HANDLE_VALUE when none is open. Written by payload/ (the entry loop) and
// base/ (a failure's removal).
extern HANDLE g_open_entry_file;
// Parent mode: a handle to the running child for the console control handler. Whoever takes
// it out (by exchange) owns it and closes it; the main thread waits on a handle of its own.
// Written by child/ (the launch and the console control handler).
extern std::atomic<HANDLE> g_child_handle;
// A console control event has come (parent mode). Set by the handler, read by the main
// thread while it unpacks and starts the child. Written by child/ (the handler).
extern std::atomic<bool> g_interrupted;
