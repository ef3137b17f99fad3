// Removal of the target directory and everything in it, with a bounded number of retries.
#pragma once

// Deletes the target directory tree (links inside are removed, never followed); while it
// still exists, waits 100 ms and tries again, 20 times at most, then gives up silently.
void remove_target_directory();

// For a run that ends early: closes the entry file still open for writing, so that it can
// be deleted, then removes the target directory.
void discard_target_directory();
