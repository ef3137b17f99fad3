// The main library's entry point as the launcher looks it up and calls it, and as the packer
// checks that a main library offers it (include/korvel/run_code.h declares it for the library).
// Header-only and free of system headers, so that the packer includes it on every host.
#pragma once

// The export's plain name.
inline constexpr char kRunCodeExportName[] = "run_code";
// Its type: the arguments, wide, and the library's own path; returns the exit code.
using RunCodeFunction = int (*)(int argument_count, wchar_t** argument_vector, const wchar_t* library_path);
