/* What a GUI process of the same runtime and the same system libraries as the launcher
 * (the shell's, which bring the window system's with them) holds in memory when it has
 * done nothing: the baseline that the launcher's memory figures are measured against.
 * Writes its counters to the file named by KORVEL_BENCH_STAMPS. */
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>

#include "memory_counters.h"

int main(void) {
  int count = 0;
  LocalFree(CommandLineToArgvW(GetCommandLineW(), &count));  // loads the shell's libraries
  wchar_t path[MAX_PATH];
  DWORD path_length = GetEnvironmentVariableW(L"KORVEL_BENCH_STAMPS", path, MAX_PATH);
  if (path_length == 0 || path_length >= MAX_PATH) return 0;
  BenchVmCounters counters;
  if (!read_memory_counters(GetCurrentProcess(), &counters)) return 1;
  FILE* stamps = _wfopen(path, L"ab");
  if (stamps == NULL) return 1;
  fprintf(stamps, "baseline_peak_working_set %llu\nbaseline_peak_virtual %llu\nbaseline_private %llu\n",
          (unsigned long long)counters.PeakWorkingSetSize, (unsigned long long)counters.PeakVirtualSize,
          (unsigned long long)counters.PagefileUsage);
  fclose(stamps);
  return 0;
}
