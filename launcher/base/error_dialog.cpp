// The failure dialog, through user32 loaded when a failure needs it.
#include "base/error_dialog.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/system_libraries.h"

namespace {

bool packed_with_dialog() { return (korvel_window_flags & KORVEL_WINDOW_ERROR_DIALOG) != 0; }

// A console executable has its console, where the line already is.
bool is_gui_subsystem() {
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// The executable's file name, its extension included ("App.exe"); empty if it cannot be had.
const wchar_t* executable_file_name(wchar_t* buffer, DWORD capacity) {
  const DWORD length = GetModuleFileNameW(nullptr, buffer, capacity);
  if (length == 0 || length >= capacity) return L"";
  const wchar_t* last_backslash = wcsrchr(buffer, L'\\');
  return last_backslash ? last_backslash + 1 : buffer;
}

// Destroys the top-level windows of this thread: a window can be destroyed by its own thread
// only, and the main thread is the one that fails.
void close_own_windows() {
  const auto find_window = KORVEL_WINDOW_FUNCTION(user32, FindWindowExW);
  const auto window_thread = KORVEL_WINDOW_FUNCTION(user32, GetWindowThreadProcessId);
  const auto destroy_window = KORVEL_WINDOW_FUNCTION(user32, DestroyWindow);
  if (!find_window || !window_thread || !destroy_window) return;
  const DWORD own_thread = GetCurrentThreadId();
  HWND window = find_window(/*hWndParent=*/nullptr, /*hWndChildAfter=*/nullptr, nullptr, nullptr);
  while (window) {
    const HWND next = find_window(nullptr, window, nullptr, nullptr);
    if (window_thread(window, /*lpdwProcessId=*/nullptr) == own_thread) destroy_window(window);
    window = next;
  }
}

}  // namespace

void show_error_dialog(const char* line) {
  if (!packed_with_dialog() || !is_gui_subsystem()) return;
  const auto message_box = KORVEL_WINDOW_FUNCTION(user32, MessageBoxW);
  if (!message_box) return;
  close_own_windows();
  wchar_t text[kFailureLineCapacity];
  const int capacity = static_cast<int>(kFailureLineCapacity);
  const int length = static_cast<int>(strnlen(line, kFailureLineCapacity - 1));
  const int converted = MultiByteToWideChar(CP_ACP, 0, line, length, text, capacity - 1);
  text[converted > 0 ? converted : 0] = L'\0';
  wchar_t module_path[kExecutablePathCapacity];
  message_box(/*hWnd=*/nullptr, text,
              executable_file_name(module_path, static_cast<DWORD>(kExecutablePathCapacity)),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
