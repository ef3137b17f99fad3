// Deadlines on QueryPerformanceCounter.
#include "base/deadline.h"

#include <windows.h>

int64_t deadline_after(int64_t milliseconds) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return now.QuadPart + frequency.QuadPart * milliseconds / 1000;
}

bool past(int64_t deadline) {
  if (deadline == 0) return false;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart > deadline;
}
