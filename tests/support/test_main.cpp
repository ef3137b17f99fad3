// Entry point of the Windows test executables.
#include "probe.h"

int wmain(int argc, wchar_t** argv) { return run_tests_or_probe(argc, argv); }
