/* Main library of the benchmark applications. run_code notes the precise system time when
 * it starts and when it is about to return, with its own process's creation time and
 * memory counters, and returns 0. The notes go to the file named by KORVEL_BENCH_STAMPS;
 * without that variable it only returns 0. */
#include <windows.h>

#include <stdio.h>

#include "memory_counters.h"

static void write_stamps(const wchar_t* path, const char* text, DWORD length) {
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, length, &written, NULL);
  CloseHandle(file);
}

__declspec(dllexport) int run_code(int argument_count, wchar_t** argument_vector,
                                   const wchar_t* library_path) {
  unsigned long long entered = precise_now();
  (void)argument_count;
  (void)argument_vector;
  (void)library_path;
  wchar_t path[MAX_PATH];
  DWORD path_length = GetEnvironmentVariableW(L"KORVEL_BENCH_STAMPS", path, MAX_PATH);
  if (path_length == 0 || path_length >= MAX_PATH) return 0;

  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  BenchVmCounters counters;
  read_memory_counters(GetCurrentProcess(), &counters);

  char text[512];
  unsigned long long returning = precise_now();
  int length =
      snprintf(text, sizeof text,
               "child_created %llu\nrun_code_entered %llu\nrun_code_returned %llu\n"
               "child_peak_working_set %llu\nchild_peak_virtual %llu\nchild_private %llu\n",
               filetime_value(created), entered, returning, (unsigned long long)counters.PeakWorkingSetSize,
               (unsigned long long)counters.PeakVirtualSize, (unsigned long long)counters.PagefileUsage);
  if (length > 0 && length < (int)sizeof text) write_stamps(path, text, (DWORD)length);
  return 0;
}
