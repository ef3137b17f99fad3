// Environment operations shared by the role decision and the spec expansion.
#include "base/environment.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/capacities.h"
#include "base/system_calls.h"

// Each operation widens its name into a 40-character stack buffer before it calls the system, so a
// name of 40 or more characters ends the process instead of being cut short.
void widen_bytes(wchar_t* output, const char* text, size_t capacity) {
  size_t length = 0;
  output[0] = L'\0';
  for (; *text; ++text) {
    const char one_byte[2] = {*text, '\0'};
    wchar_t wide[2] = {};
    if (mbstowcs(wide, one_byte, 2) != 1) terminate_abnormally();
    // Room is needed for this character and the terminator: with capacity 40, length 38 passes and
    // 39 stops.
    if (length + 2 > capacity) terminate_abnormally();
    output[length++] = wide[0];
    output[length] = L'\0';
  }
}

wchar_t* get_environment_value(const char* name) {
  wchar_t wide_name[kEnvironmentNameCapacity];
  widen_bytes(wide_name, name, kEnvironmentNameCapacity);
  static wchar_t value[kEnvironmentValueCapacity];
  DWORD length = g_system_calls.GetEnvironmentVariableW(wide_name, value, kEnvironmentValueCapacity);
  if (length == 0 || length >= kEnvironmentValueCapacity) return nullptr;
  return _wcsdup(value);
}

bool set_environment_value(const char* name, const wchar_t* value) {
  wchar_t wide_name[kEnvironmentNameCapacity];
  widen_bytes(wide_name, name, kEnvironmentNameCapacity);
  return SetEnvironmentVariableW(wide_name, value) != 0;
}

void unset_environment_value(const char* name) {
  wchar_t wide_name[kEnvironmentNameCapacity];
  widen_bytes(wide_name, name, kEnvironmentNameCapacity);
  SetEnvironmentVariableW(wide_name, nullptr);
}
