// The entry point of the launcher's test build: the fault that KORVEL_TEST_FAULT names goes
// into the system-call table, then the launcher runs as the real one does. An unknown fault
// ends the run with exit code 3 before anything is done, so that no test passes by mistake.
#include <windows.h>

#include "run/main_sequence.h"
#include "system_call_faults.h"

extern "C" int _CRT_glob = 0;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  static wchar_t spec[256];
  const DWORD length = GetEnvironmentVariableW(L"KORVEL_TEST_FAULT", spec, 256);
  if (length > 0 && (length >= 256 || !install_system_call_fault(spec))) return 3;
  return run_launcher(__argc, __wargv);
}
