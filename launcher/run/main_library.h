// Child mode: loading the main library from the target directory and running it.
#pragma once

// Returns what run_code returns; does not return on failure.
int host_main_library();
