// The child's run, in the target directory that its parent unpacked.
#pragma once

// Returns what run_code (or the executable main program) returns; does not return on failure.
int run_child();
