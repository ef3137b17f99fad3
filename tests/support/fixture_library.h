// Shared by the fixture main libraries that the tests pack (loaded in the launcher's child, so
// plain Win32 and the C library only): report lines as the e2e Report reads them, the target
// directory, marker files, and the start of a process that holds a file in the target
// directory beyond the run.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

inline constexpr size_t kTextCapacity = 32768;

inline void write_text(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

// "key=value" on standard output, the value in pure ASCII: backslash, control characters and
// anything outside ASCII escaped, so the test reads every UTF-16 unit back exactly.
inline void write_line(const char* key, const wchar_t* value) {
  write_text(key);
  write_text("=");
  char piece[8];
  for (; *value; ++value) {
    if (*value == L'\\') {
      write_text("\\\\");
    } else if (*value >= 0x20 && *value < 0x7F) {
      piece[0] = static_cast<char>(*value);
      piece[1] = '\0';
      write_text(piece);
    } else {
      snprintf(piece, sizeof piece, "\\u%04X", static_cast<unsigned>(*value));
      write_text(piece);
    }
  }
  write_text("\n");
}

// The library lies directly in the target directory.
inline void target_directory_of(const wchar_t* library_path, wchar_t* directory) {
  wcsncpy(directory, library_path, kTextCapacity - 1);
  directory[kTextCapacity - 1] = L'\0';
  if (wchar_t* last = wcsrchr(directory, L'\\')) *last = L'\0';
}

inline bool marker_exists(const wchar_t* directory, const wchar_t* name) {
  wchar_t path[MAX_PATH * 4];
  swprintf(path, MAX_PATH * 4, L"%ls\\%ls", directory, name);
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Starts `holder` with `command_line` and returns 0 once MARKERS\holding appears: 30 when it
// cannot be started, 31 when it ends before. The holder must outlive this child and the
// parent's cleanup: it gets none of our handles (the test's pipes must close when the parent
// ends), and `current_directory` (nullptr: ours) must lie outside the target directory,
// which it would otherwise keep in use.
inline int start_holder(const wchar_t* holder, wchar_t* command_line, const wchar_t* markers,
                        const wchar_t* current_directory) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(holder, command_line, /*lpProcessAttributes=*/nullptr, /*lpThreadAttributes=*/nullptr,
                      /*bInheritHandles=*/FALSE, /*dwCreationFlags=*/0, /*lpEnvironment=*/nullptr,
                      current_directory, &startup, &process)) {
    return 30;
  }
  CloseHandle(process.hThread);
  while (!marker_exists(markers, L"holding")) {
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
      CloseHandle(process.hProcess);
      return 31;
    }
  }
  CloseHandle(process.hProcess);
  return 0;
}
