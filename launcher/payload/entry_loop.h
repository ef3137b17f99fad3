// Reading payload entries and writing them as files below the target directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/process_state.h"

// The first entry's full path: the main library. Empty until the first entry is read.
// Written by payload/ (the entry loop), and emptied before a reading by run/ and cache/.
extern wchar_t g_main_library_path[kPathCapacity];

// Told each entry's name and size as it is read, before its file is written.
using EntryObserver = void (*)(const wchar_t* name, uint64_t size);

// Parent: writes every entry, closes the reader at the end marker, returns false.
// Child (stop_at_main_library): returns true as soon as the main library path is known,
// having read nothing but its name; false if the stream holds no entry at all.
bool run_entry_loop(bool stop_at_main_library, EntryObserver observe_entry = nullptr);
