/* measure [--poll-memory] PROGRAM [ARGUMENT...]
 *
 * Starts PROGRAM, waits for it and prints "key value" lines on standard output: the
 * precise system time just before it was started and just after its end, its creation
 * time and exit code, and whatever its main library noted (KORVEL_BENCH_STAMPS names a
 * fresh file for that). With --poll-memory it also reads the program's memory counters
 * every millisecond while it runs, since they cannot be read once it has ended; the
 * polling costs time, so timing runs go without it. */
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "contract/argument_quoting.h"
#include "memory_counters.h"

static void print_stamps_file(const wchar_t* path) {
  FILE* stamps = _wfopen(path, L"rb");
  if (stamps == NULL) return;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, stamps)) > 0) fwrite(buffer, 1, got, stdout);
  fclose(stamps);
}

int wmain(int argument_count, wchar_t** arguments) {
  int first = 1;
  BOOL poll_memory = FALSE;
  if (argument_count > 1 && wcscmp(arguments[1], L"--poll-memory") == 0) {
    poll_memory = TRUE;
    first = 2;
  }
  if (first >= argument_count) {
    fputs("usage: measure [--poll-memory] PROGRAM [ARGUMENT...]\n", stderr);
    return 64;
  }
  // Quoted by the rule the launcher quotes its child's arguments with. Quoting at most
  // doubles an argument and adds two quotes; with the blank before it, that bound keeps the
  // line within the system's limit.
  static const size_t kCommandLineCapacity = 32768;
  static wchar_t command_line[kCommandLineCapacity];
  size_t length = 0;
  for (int i = first; i < argument_count; ++i) {
    if (length + 2 * wcslen(arguments[i]) + 3 >= kCommandLineCapacity) {
      fputs("measure: command line too long\n", stderr);
      return 64;
    }
    if (i > first) command_line[length++] = L' ';
    quote_argument(arguments[i], [&](wchar_t c, size_t count) {
      for (size_t k = 0; k < count; ++k) command_line[length++] = c;
    });
  }
  command_line[length] = L'\0';

  wchar_t stamps_path[MAX_PATH + 64];
  wchar_t temp[MAX_PATH];
  DWORD temp_length = GetTempPathW(MAX_PATH, temp);
  if (temp_length == 0 || temp_length >= MAX_PATH) return 70;
  swprintf(stamps_path, MAX_PATH + 64, L"%lskorvel_bench_stamps_%lu.txt", temp, GetCurrentProcessId());
  DeleteFileW(stamps_path);
  SetEnvironmentVariableW(L"KORVEL_BENCH_STAMPS", stamps_path);

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  unsigned long long started = precise_now();
  if (!CreateProcessW(arguments[first], command_line, /*lpProcessAttributes=*/NULL,
                      /*lpThreadAttributes=*/NULL,
                      /*bInheritHandles=*/FALSE, /*dwCreationFlags=*/0, /*lpEnvironment=*/NULL,
                      /*lpCurrentDirectory=*/NULL, &startup, &process)) {
    fprintf(stderr, "measure: could not start the program (error %lu)\n", GetLastError());
    return 70;
  }
  CloseHandle(process.hThread);

  unsigned long long peak_working_set = 0, peak_virtual = 0, peak_private = 0, samples = 0;
  for (;;) {
    if (WaitForSingleObject(process.hProcess, poll_memory ? 1 : INFINITE) == WAIT_OBJECT_0) break;
    BenchVmCounters counters;
    if (!read_memory_counters(process.hProcess, &counters)) continue;
    ++samples;
    if (counters.PeakWorkingSetSize > peak_working_set) peak_working_set = counters.PeakWorkingSetSize;
    if (counters.PeakVirtualSize > peak_virtual) peak_virtual = counters.PeakVirtualSize;
    if (counters.PagefileUsage > peak_private) peak_private = counters.PagefileUsage;
  }
  unsigned long long ended = precise_now();

  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
  CloseHandle(process.hProcess);

  printf("started %llu\nended %llu\nparent_created %llu\nexit_code %lu\n", started, ended,
         filetime_value(created), exit_code);
  if (poll_memory) {
    printf(
        "memory_samples %llu\nparent_peak_working_set %llu\nparent_peak_virtual %llu\nparent_peak_private "
        "%llu\n",
        samples, peak_working_set, peak_virtual, peak_private);
  }
  fflush(stdout);
  print_stamps_file(stamps_path);
  DeleteFileW(stamps_path);
  return 0;
}
