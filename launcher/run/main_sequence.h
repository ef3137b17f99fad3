// The launcher's whole run, in its fixed order, for both roles.
#pragma once

// Replaces the target directory by its absolute form, or ends the process.
void normalize_target_directory();
// Returns the process exit code: the child's in parent mode, run_code's in child mode.
int run_launcher(int argument_count, wchar_t** argument_vector);
