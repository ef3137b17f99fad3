// The parent's run when each run unpacks into a folder of its own.
#pragma once

// Returns the child's exit code; does not return on failure.
int run_parent();
