// Removal of the directories that runs make, the run marker last, with bounded retries.
//
// A run marks the directory it makes with a file, the run marker, that it holds open without
// delete sharing for as long as it lasts (its child inherits the handle). Removing a marked
// directory deletes everything else first and the marker last, through a claim: an open for
// deletion that only succeeds while no one else has the marker open. So a directory whose run
// still goes on is never emptied by anyone but that run, and one that could not be removed
// whole keeps its marker, for a later run to finish the job.
#pragma once
#include <windows.h>

#include <cstdint>

enum class MarkerClaim {
  claimed,  // the claim's handle is ours: the marker's run has ended
  held,     // another process has the marker open: its run goes on
  missing,  // no marker file (or none that could be deleted)
};

// Directory arguments are "\\?\" paths in writable buffers of kLongPathCapacity, extended in
// place while they are worked on and given back as they came.

// Claims the file `marker_name` directly in `long_directory`; on `claimed`, `*claim` holds it,
// else INVALID_HANDLE_VALUE.
MarkerClaim claim_run_marker(wchar_t* long_directory, const wchar_t* marker_name, HANDLE* claim);

// Removes the directory `long_directory` whose marker `marker_name` is claimed through `claim`:
// deletes everything else in it (links inside are removed, never followed) and, once nothing
// else is left, the marker and the directory. The claim is closed in any case; a directory that
// could not be removed whole keeps its marker.
// Once: one pass, stopping when the performance counter passes `deadline`. Otherwise: passes
// until the directory is gone, pausing 100 ms between them, 21 at most, then gives up silently.
// True when the directory is gone.
bool remove_claimed_directory_once(wchar_t* long_directory, const wchar_t* marker_name, HANDLE claim,
                                   int64_t deadline);
bool remove_claimed_directory(wchar_t* long_directory, const wchar_t* marker_name, HANDLE claim);

// True once this run has created the target directory or a folder above it.
bool run_created_folders();
// Removes what this run created, and nothing else: the target directory (as the cleanup's
// passes do, the run's own marker handle closed before the marker is claimed), then, once it
// is gone, the folders above it that the run created, as far as they are empty.
void remove_target_directory();

// For a run that ends early: closes the entry file still open for writing, so that it can
// be deleted, then removes what the run created.
void discard_target_directory();
