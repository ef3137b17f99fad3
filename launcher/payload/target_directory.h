// The target directory: made absolute; in the parent, made by this run, private to its user,
// marked as the run's.
#pragma once

// Replaces the target directory by its absolute form, or ends the process.
void normalize_target_directory();

// Parent mode, before the first entry is written: creates the target directory (and the
// missing folders above it), its last component new, with the private folder security, and
// puts the run marker into it first, held open (and inherited by the child) for the rest of
// the run. A directory that already stands there is taken over only when its marker says its
// run has ended: it is removed and made afresh; one with a marker in use, or without a
// marker, ends the run untouched. Does not return on failure.
void create_target_directory();
