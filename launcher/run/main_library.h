// Child mode: loading the main library from the target directory and running it.
#pragma once

// The application's entry point, exported by name from the main library.
using RunCodeFunction = int (*)(int argument_count, wchar_t** argument_vector, const wchar_t* library_path);

// Returns what run_code returns; does not return on failure.
int host_main_library();
