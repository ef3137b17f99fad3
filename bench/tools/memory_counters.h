/* Memory counters of a process, as the system's own process information reports them.
 * Under wine these come from the Linux process status: the working-set peak is the
 * resident high-water mark, the page-file figure the anonymous resident memory now. */
#pragma once
#include <windows.h>

typedef struct {
  SIZE_T PeakVirtualSize;
  SIZE_T VirtualSize;
  ULONG PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
} BenchVmCounters;

typedef LONG(WINAPI* QueryInformationProcessFunction)(HANDLE, int, void*, ULONG, ULONG*);

enum { kProcessVmCounters = 3 };

/* False when the counters cannot be read (the process has ended, for example). */
static inline BOOL read_memory_counters(HANDLE process, BenchVmCounters* counters) {
  static QueryInformationProcessFunction query = NULL;
  if (query == NULL) {
    query = (QueryInformationProcessFunction)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                                   "NtQueryInformationProcess");
    if (query == NULL) return FALSE;
  }
  ZeroMemory(counters, sizeof *counters);
  return query(process, kProcessVmCounters, counters, sizeof *counters, NULL) == 0;
}

static inline unsigned long long precise_now(void) {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
}

static inline unsigned long long filetime_value(FILETIME time) {
  return ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
}
