// The parent's run in cache mode.
#pragma once

// Returns the child's exit code; does not return on failure.
int run_parent_cached();
