// Spec scanning and the thirteen keys. Per-run values are cached in the environment so
// that a child, inheriting it, expands the spec to exactly its parent's text.
#include "paths/spec_expansion.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/environment.h"
#include "base/process_state.h"
#include "base/system_libraries.h"
#include "contract/spec_keys.h"
#include "paths/random_string.h"

namespace {

int64_t system_time_100ns() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// Lets a spec go on with its own backslash after a folder key: "C:\Temp\" becomes "C:\Temp", so
// "{TEMP}\x" has no doubled separator. A drive root is cut to "C:".
void remove_trailing_backslashes(wchar_t* output) {
  size_t length = wcslen(output);
  while (length > 0 && output[length - 1] == L'\\') output[--length] = L'\0';
}

// Where GetTempPathW looks for the temporary folder, in its order; the Windows folder after them.
constexpr const char* kTempFolderVariables[] = {"TMP", "TEMP", "USERPROFILE"};

// GetTempPathW answers only within MAX_PATH (wine's gives nothing for a folder of 259
// characters or more): a longer folder is found the way it finds one, as far as the room allows.
DWORD query_long_temp_folder(wchar_t* destination, DWORD room) {
  for (const char* name : kTempFolderVariables) {
    if (const wchar_t* folder = get_environment_value(name)) {
      return GetFullPathNameW(folder, room, destination, /*lpFilePart=*/nullptr);
    }
  }
  return GetWindowsDirectoryW(destination, room);
}

// The temporary folder; unlike the other folders its query has no failure of its own,
// so a failed or over-long answer is turned into one here: a target directory must
// never silently start at the root of the current drive.
bool append_temp_folder(wchar_t* output, size_t capacity) {
  size_t length = wcslen(output);
  DWORD room = static_cast<DWORD>(capacity - length);
  DWORD written = GetTempPathW(room, output + length);
  if (written == 0) written = query_long_temp_folder(output + length, room);
  if (written == 0 || written >= room) {
    output[length] = L'\0';
    return false;
  }
  return true;
}

void append_program(wchar_t* output, size_t capacity) {
  if (g_argument_count < 1 || g_argument_vector == nullptr || g_argument_vector[0] == nullptr) {
    terminate_abnormally();
  }
  append_bounded(output, g_argument_vector[0], capacity);
}

// A value in the environment wins, so a process that inherits one expands to that identifier and
// not to its own. It becomes part of a path, so anything but digits ends the process. The fallback
// to the own identifier is not exported here, unlike the time and random values.
void append_parent_id(wchar_t* output, size_t capacity) {
  if (const wchar_t* value = get_environment_value(kParentVariable)) {
    for (const wchar_t* c = value; *c; ++c) {
      if (!iswctype(*c, _DIGIT)) terminate_abnormally();
    }
    append_bounded(output, value, capacity);
    return;
  }
  char digits[128];
  snprintf(digits, sizeof digits, "%ld", static_cast<long>(GetCurrentProcessId()));
  wchar_t wide[128];
  widen_bytes(wide, digits, 128);
  append_bounded(output, wide, capacity);
}

// Stores the value before using it, so later expansions in this process and in its children find
// the variable and repeat the same text.
void export_and_append(wchar_t* output, size_t capacity, const char* variable, const wchar_t* fresh) {
  set_environment_value(variable, fresh);
  append_bounded(output, fresh, capacity);
}

void append_time_microseconds(wchar_t* output, size_t capacity) {
  if (const wchar_t* value = get_environment_value(kTimeMicrosecondsVariable)) {
    append_bounded(output, value, capacity);
    return;
  }
  // Ticks of 100 ns divided by 10 are microseconds, and the remainder keeps the part within the
  // current second: 12345678901 ticks give 1234567890, then 567890.
  long microseconds = static_cast<long>((system_time_100ns() / 10) % 1000000);
  wchar_t text[32];
  // Padded to six digits so the text has a fixed width: 42 becomes 000042.
  swprintf(text, 32, L"%06ld", microseconds);
  export_and_append(output, capacity, kTimeMicrosecondsVariable, text);
}

// Uses the full count of 100 ns ticks, cached under its own variable, so this and the microsecond
// value come from separate clock readings.
void append_time(wchar_t* output, size_t capacity) {
  if (const wchar_t* value = get_environment_value(kStartVariable)) {
    append_bounded(output, value, capacity);
    return;
  }
  wchar_t text[32];
  swprintf(text, 32, L"%lld", static_cast<long long>(system_time_100ns()));
  export_and_append(output, capacity, kStartVariable, text);
}

void append_random(wchar_t* output, size_t capacity) {
  if (const wchar_t* value = get_environment_value(kRandomVariable)) {
    append_bounded(output, value, capacity);
    return;
  }
  wchar_t text[kRandomStringLength + 1];
  make_random_string(text);
  export_and_append(output, capacity, kRandomVariable, text);
}

// {PROGRAM_BASE} and {PROGRAM_DIR} start from a nested expansion of {PROGRAM} at the end
// of the output, then trim only what that expansion appended.
bool append_program_part(wchar_t* output, size_t capacity, bool base_name) {
  // The nested call clears its output first. Starting it at the current terminator, with the
  // capacity reduced by the same amount, keeps the text already expanded.
  size_t start = wcslen(output);
  wchar_t* appended = output + start;
  if (!expand_spec(appended, L"{PROGRAM}", capacity - start)) return false;
  size_t length = wcslen(appended);
  if (base_name) {
    // The length test keeps the comparison from starting before the appended text. Only the
    // extension goes, in either case, and the directory stays: "C:\a\App.EXE" becomes "C:\a\App".
    if (length >= 4 && _wcsicmp(appended + length - 4, L".exe") == 0) appended[length - 4] = L'\0';
  } else if (wchar_t* last_backslash = wcsrchr(appended, L'\\')) {
    *last_backslash = L'\0';
  }
  return true;
}

bool expand_key(wchar_t* output, const wchar_t* name, size_t capacity) {
  const SpecKeyName* key = find_spec_key(name);
  if (key == nullptr) return false;
  switch (key->key) {
    case SpecKey::temp:
      if (!append_temp_folder(output, capacity)) return false;
      remove_trailing_backslashes(output);
      break;
    case SpecKey::home:
    case SpecKey::cache_dir:
      if (!append_known_folder(output, key->key == SpecKey::home ? CSIDL_PROFILE : CSIDL_LOCAL_APPDATA,
                               capacity)) {
        return false;
      }
      remove_trailing_backslashes(output);
      break;
    case SpecKey::program:
      append_program(output, capacity);
      break;
    case SpecKey::program_base:
    case SpecKey::program_dir:
      return append_program_part(output, capacity, key->key == SpecKey::program_base);
    case SpecKey::pid:
      append_parent_id(output, capacity);
      break;
    case SpecKey::version:
      append_bounded(output, korvel_version, capacity);
      break;
    case SpecKey::file_version:
      append_bounded(output, korvel_file_version, capacity);
      break;
    case SpecKey::product_version:
      append_bounded(output, korvel_product_version, capacity);
      break;
    case SpecKey::random:
      append_random(output, capacity);
      break;
    case SpecKey::time_us:
      append_time_microseconds(output, capacity);
      break;
    case SpecKey::time:
      append_time(output, capacity);
      break;
  }
  return true;
}

}  // namespace

bool append_known_folder(wchar_t* output, int folder, size_t capacity) {
  // The query fills a local buffer, so a failure leaves the output as it was.
  wchar_t path[MAX_PATH + 1];
  GetFolderPathFunction get_folder_path = shell_get_folder_path();
  if (get_folder_path == nullptr ||
      get_folder_path(/*hwnd=*/nullptr, folder, /*hToken=*/nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    return false;
  }
  append_bounded(output, path, capacity);
  return true;
}

// Makes one pass over the spec, copying literal text and replacing each closed placeholder by its
// key's value. The capacity must be at least 1, and the spec must not share the output buffer,
// whose first unit is cleared before the spec is read. After a false return the output may hold
// the part expanded so far.
bool expand_spec(wchar_t* output, const wchar_t* spec, size_t capacity) {
  output[0] = L'\0';
  size_t length = 0;
  bool in_placeholder = false;
  wchar_t key[kSpecKeyCapacity];
  size_t key_length = 0;
  bool key_too_long = false;
  for (const wchar_t* c = spec; *c; ++c) {
    if (*c == L'{') {
      in_placeholder = true;  // a second '{' starts the placeholder anew
      key_length = 0;
      key_too_long = false;
    } else if (*c == L'}') {
      // A '}' with no placeholder open has no meaning: the spec is malformed.
      if (!in_placeholder) return false;
      in_placeholder = false;
      // The key length stays below the key buffer's capacity, so the terminator has room even
      // after an over-long name.
      key[key_length] = L'\0';
      if (key_too_long || !expand_key(output, key, capacity)) return false;
      // The key code appends and trims without reporting a length; with a stale one the next
      // literal would overwrite the value.
      length = wcslen(output);
    } else if (in_placeholder) {
      // Names that cannot fit are no known key; remember that instead of overflowing.
      if (key_length + 1 < kSpecKeyCapacity) {
        key[key_length++] = *c;
      } else {
        key_too_long = true;
      }
    } else {
      // One unit is kept for the terminator: with capacity 4 and length 3 another character is
      // refused.
      if (capacity - length <= 1) return false;
      output[length++] = *c;
      // Terminated after each literal, because key values are appended at the first zero unit.
      output[length] = L'\0';
    }
  }
  output[length] = L'\0';
  return true;
}

bool expand_run_name_start(wchar_t* output, const wchar_t* spec, size_t capacity) {
  output[0] = L'\0';
  // The last component begins after the last backslash outside a placeholder.
  const wchar_t* component = spec;
  bool in_placeholder = false;
  for (const wchar_t* c = spec; *c; ++c) {
    if (*c == L'{') {
      in_placeholder = true;
    } else if (*c == L'}') {
      in_placeholder = false;
    } else if (*c == L'\\' && !in_placeholder) {
      component = c + 1;
    }
  }
  // Its first per-run key: the placeholder that the run's own values start with.
  const wchar_t* placeholder = nullptr;
  wchar_t key[kSpecKeyCapacity];
  size_t key_length = 0;
  const wchar_t* per_run_start = nullptr;
  for (const wchar_t* c = component; *c && per_run_start == nullptr; ++c) {
    if (*c == L'{') {
      placeholder = c;
      key_length = 0;
    } else if (*c == L'}' && placeholder != nullptr) {
      key[key_length] = L'\0';
      const SpecKeyName* found = find_spec_key(key);
      if (found != nullptr && found->kind == SpecKeyKind::per_run) per_run_start = placeholder;
      placeholder = nullptr;
    } else if (placeholder != nullptr && key_length + 1 < kSpecKeyCapacity) {
      key[key_length++] = *c;
    }
  }
  if (per_run_start == nullptr) return false;
  wchar_t start[kPathCapacity];
  const size_t start_length = static_cast<size_t>(per_run_start - component);
  if (start_length >= kPathCapacity) return false;
  wmemcpy(start, component, start_length);
  start[start_length] = L'\0';
  return expand_spec(output, start, capacity);
}
