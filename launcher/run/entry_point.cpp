// The GUI-subsystem entry point: hands the runtime's wide arguments to run_launcher.
#include <windows.h>

#include <cstdlib>

#include "run/main_sequence.h"

// The runtime must not expand wildcards in the arguments.
extern "C" int _CRT_glob = 0;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return run_launcher(__argc, __wargv); }
