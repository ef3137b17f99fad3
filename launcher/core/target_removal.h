// Removal of the target directory and everything in it, with a bounded number of retries.
#pragma once

// Deletes the target directory tree (links inside are removed, never followed); while it
// still exists, waits 100 ms and tries again, 20 times at most, then gives up silently.
void remove_target_directory();
