// Cache mode: the payload unpacked once into {CACHE_DIR}\Korvel\<name>\<payload id> (the
// directory spec names the <name> folder) and run from there by every later start that finds
// it complete.
//
// A cache directory is published whole or not at all: it is unpacked into a staging folder
// beside it, "<payload id>.tmp-<pid>-<random>", which holds a run marker while it is filled,
// gets the lock file and, last, the completion record, and is then renamed to the cache
// directory. A run that loses the rename to another run removes its staging folder and uses
// the published one. A cache directory that does not match its record is renamed aside to
// "<payload id>.old-<pid>-<random>" and removed once no run holds it.
#pragma once
#include <cstddef>

// Both roles: appends a backslash and the payload id's 32 hex digits to `directory` (a
// kPathCapacity buffer holding the expanded spec).
void append_payload_id(wchar_t* directory);

// Child: copies into `directory` (a kPathCapacity buffer) the cache directory that the parent
// exported, if it names a folder of our payload id; false otherwise.
bool take_exported_cache_directory(wchar_t* directory);

// Parent: leaves the target directory naming the published cache directory, complete, with its
// lock file held open (inherited by the child) for the rest of the process, and exported for the
// child (KORVEL_ONEFILE_CACHE_DIRECTORY): reused as it was found, or unpacked now (through the stream reader
// over `input`, `input_size` bytes). Refuses a path below {CACHE_DIR} or {HOME} that runs through a junction
// or symbolic link, and a cache directory that another user owns. Does not return on failure.
void prepare_cache_directory(const void* input, size_t input_size);
