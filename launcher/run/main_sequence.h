// The launcher's whole run: one of the parent's two paths or the child's.
#pragma once

// Returns the process exit code: the child's in parent mode, run_code's in child mode.
int run_launcher(int argument_count, wchar_t** argument_vector);
