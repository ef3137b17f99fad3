// Expansion of {KEY} placeholders in a directory spec into a path.
#pragma once
#include <cstddef>

// False when a key is unknown, a folder query fails or literal text does not fit; a key
// value that does not fit ends the process. `output` is terminated on every return.
bool expand_spec(wchar_t* output, const wchar_t* spec, size_t capacity);
// Appends a shell folder (a CSIDL value) to the text in `output`; false if the query fails.
bool append_known_folder(wchar_t* output, int folder, size_t capacity);
// The start that the target directories of all runs share: the expansion of the spec's last
// component up to its first per-run key ({PID}, {TIME}, {TIME_US}, {RANDOM}). False when the
// last component holds no per-run key, or its start does not expand.
bool expand_run_name_start(wchar_t* output, const wchar_t* spec, size_t capacity);
