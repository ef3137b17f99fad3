// The splash window: a layered, topmost, frameless popup of the image's size in the middle of
// the primary monitor, with the image's alpha channel; user32 and gdi32 are bound only when it
// shows.
#include "window/splash_window.h"

#include <cwchar>

#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/environment.h"
#include "base/system_libraries.h"
#include "window/splash_image.h"

std::atomic<HWND> g_splash_window{nullptr};

namespace {

constexpr wchar_t kSplashClassName[] = L"KorvelOnefileSplash";
// How often the unpacking stops to handle the window's messages, and how often the wait for
// the child looks for the child's first window.
constexpr ULONGLONG kPumpIntervalMilliseconds = 10;
constexpr DWORD kWindowLookIntervalMilliseconds = 50;

// The window functions, bound once when the splash is about to show.
struct WindowFunctions {
  decltype(&RegisterClassExW) register_class;
  decltype(&CreateWindowExW) create_window;
  decltype(&DefWindowProcW) default_window_procedure;
  decltype(&LoadCursorW) load_cursor;
  decltype(&GetSystemMetrics) system_metrics;
  decltype(&GetDC) get_dc;
  decltype(&ReleaseDC) release_dc;
  decltype(&UpdateLayeredWindow) update_layered_window;
  decltype(&ShowWindow) show_window;
  decltype(&ShowWindowAsync) show_window_async;
  decltype(&PeekMessageW) peek_message;
  decltype(&TranslateMessage) translate_message;
  decltype(&DispatchMessageW) dispatch_message;
  decltype(&MsgWaitForMultipleObjects) wait_for_objects_or_message;
  decltype(&DestroyWindow) destroy_window;
  decltype(&IsWindow) is_window;
  decltype(&IsWindowVisible) is_window_visible;
  decltype(&FindWindowExW) find_window;
  decltype(&GetWindowThreadProcessId) window_thread_process;
  decltype(&CreateCompatibleDC) create_compatible_dc;
  decltype(&SelectObject) select_object;
  decltype(&DeleteDC) delete_dc;
};
WindowFunctions g_window;

bool g_splash_tried = false;
ULONGLONG g_splash_due = 0;       // when a pending splash shows
HANDLE g_splash_event = nullptr;  // set by the application to close the splash
ULONGLONG g_last_pump = 0;
ULONGLONG g_child_started = 0;
DWORD g_child_process_id = 0;

bool bind_window_functions_once() {
  WindowFunctions& w = g_window;
  w.register_class = KORVEL_WINDOW_FUNCTION(user32, RegisterClassExW);
  w.create_window = KORVEL_WINDOW_FUNCTION(user32, CreateWindowExW);
  w.default_window_procedure = KORVEL_WINDOW_FUNCTION(user32, DefWindowProcW);
  w.load_cursor = KORVEL_WINDOW_FUNCTION(user32, LoadCursorW);
  w.system_metrics = KORVEL_WINDOW_FUNCTION(user32, GetSystemMetrics);
  w.get_dc = KORVEL_WINDOW_FUNCTION(user32, GetDC);
  w.release_dc = KORVEL_WINDOW_FUNCTION(user32, ReleaseDC);
  w.update_layered_window = KORVEL_WINDOW_FUNCTION(user32, UpdateLayeredWindow);
  w.show_window = KORVEL_WINDOW_FUNCTION(user32, ShowWindow);
  w.show_window_async = KORVEL_WINDOW_FUNCTION(user32, ShowWindowAsync);
  w.peek_message = KORVEL_WINDOW_FUNCTION(user32, PeekMessageW);
  w.translate_message = KORVEL_WINDOW_FUNCTION(user32, TranslateMessage);
  w.dispatch_message = KORVEL_WINDOW_FUNCTION(user32, DispatchMessageW);
  w.wait_for_objects_or_message = KORVEL_WINDOW_FUNCTION(user32, MsgWaitForMultipleObjects);
  w.destroy_window = KORVEL_WINDOW_FUNCTION(user32, DestroyWindow);
  w.is_window = KORVEL_WINDOW_FUNCTION(user32, IsWindow);
  w.is_window_visible = KORVEL_WINDOW_FUNCTION(user32, IsWindowVisible);
  w.find_window = KORVEL_WINDOW_FUNCTION(user32, FindWindowExW);
  w.window_thread_process = KORVEL_WINDOW_FUNCTION(user32, GetWindowThreadProcessId);
  w.create_compatible_dc = KORVEL_WINDOW_FUNCTION(gdi32, CreateCompatibleDC);
  w.select_object = KORVEL_WINDOW_FUNCTION(gdi32, SelectObject);
  w.delete_dc = KORVEL_WINDOW_FUNCTION(gdi32, DeleteDC);
  const void* bound[] = {
      reinterpret_cast<void*>(w.register_class),
      reinterpret_cast<void*>(w.create_window),
      reinterpret_cast<void*>(w.default_window_procedure),
      reinterpret_cast<void*>(w.load_cursor),
      reinterpret_cast<void*>(w.system_metrics),
      reinterpret_cast<void*>(w.get_dc),
      reinterpret_cast<void*>(w.release_dc),
      reinterpret_cast<void*>(w.update_layered_window),
      reinterpret_cast<void*>(w.show_window),
      reinterpret_cast<void*>(w.show_window_async),
      reinterpret_cast<void*>(w.peek_message),
      reinterpret_cast<void*>(w.translate_message),
      reinterpret_cast<void*>(w.dispatch_message),
      reinterpret_cast<void*>(w.wait_for_objects_or_message),
      reinterpret_cast<void*>(w.destroy_window),
      reinterpret_cast<void*>(w.is_window),
      reinterpret_cast<void*>(w.is_window_visible),
      reinterpret_cast<void*>(w.find_window),
      reinterpret_cast<void*>(w.window_thread_process),
      reinterpret_cast<void*>(w.create_compatible_dc),
      reinterpret_cast<void*>(w.select_object),
      reinterpret_cast<void*>(w.delete_dc),
  };
  for (const void* function : bound) {
    if (!function) return false;
  }
  return true;
}

bool bind_window_functions() {
  static const bool bound = bind_window_functions_once();
  return bound;
}

// The executable's file name without its extension: the window's title, which the taskbar and
// Alt+Tab show.
void executable_title(wchar_t* title, DWORD capacity) {
  wchar_t module_path[kExecutablePathCapacity];
  const DWORD length = GetModuleFileNameW(nullptr, module_path, static_cast<DWORD>(kExecutablePathCapacity));
  title[0] = L'\0';
  if (length == 0 || length >= kExecutablePathCapacity) return;
  const wchar_t* last_backslash = wcsrchr(module_path, L'\\');
  const wchar_t* name = last_backslash ? last_backslash + 1 : module_path;
  wcsncpy(title, name, capacity - 1);
  title[capacity - 1] = L'\0';
  if (wchar_t* dot = wcsrchr(title, L'.')) *dot = L'\0';
}

HWND create_splash_window(const SplashBitmap& image) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc =
      g_window.default_window_procedure;  // nothing to draw: the system keeps the image
  window_class.hInstance = instance;
  window_class.hCursor = g_window.load_cursor(/*hInstance=*/nullptr, IDC_APPSTARTING);
  window_class.lpszClassName = kSplashClassName;
  if (!g_window.register_class(&window_class)) return nullptr;

  wchar_t title[MAX_PATH];
  executable_title(title, MAX_PATH);
  POINT origin{(g_window.system_metrics(SM_CXSCREEN) - image.width) / 2,
               (g_window.system_metrics(SM_CYSCREEN) - image.height) / 2};
  HWND window = g_window.create_window(WS_EX_LAYERED | WS_EX_TOPMOST, kSplashClassName, title, WS_POPUP,
                                       origin.x, origin.y, image.width, image.height, /*hWndParent=*/nullptr,
                                       /*hMenu=*/nullptr, instance, /*lpParam=*/nullptr);
  if (!window) return nullptr;

  HDC screen = g_window.get_dc(nullptr);
  HDC memory = g_window.create_compatible_dc(screen);
  HGDIOBJ previous = g_window.select_object(memory, image.bitmap);
  SIZE size{image.width, image.height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, /*SourceConstantAlpha=*/255, AC_SRC_ALPHA};
  const BOOL updated = g_window.update_layered_window(window, screen, &origin, &size, memory, &source,
                                                      /*crKey=*/0, &blend, ULW_ALPHA);
  g_window.select_object(memory, previous);
  g_window.delete_dc(memory);
  g_window.release_dc(nullptr, screen);
  if (!updated) {
    g_window.destroy_window(window);
    return nullptr;
  }
  g_window.show_window(window, SW_SHOWNOACTIVATE);  // the application's own window takes the focus
  return window;
}

// The event that the application sets to close the splash, its name exported for the child.
void create_close_event() {
  wchar_t name[64];
  swprintf(name, 64, L"Local\\korvel-onefile-splash-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
  g_splash_event =
      CreateEventW(/*lpEventAttributes=*/nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, name);
  if (g_splash_event) set_environment_value(kSplashEventVariable, name);
}

void dispatch_messages() {
  MSG message;
  while (g_window.peek_message(&message, /*hWnd=*/nullptr, 0, 0, PM_REMOVE)) {
    g_window.translate_message(&message);
    g_window.dispatch_message(&message);
  }
}

void close_splash() {
  HWND window = g_splash_window.exchange(nullptr);
  if (window && g_window.is_window(window)) g_window.destroy_window(window);
  if (g_splash_event) CloseHandle(g_splash_event);
  g_splash_event = nullptr;
  dispatch_messages();  // what the destruction sent
}

void show_splash_now() {
  SplashBitmap image;
  if (!bind_window_functions() || !decode_splash_image(&image)) return;
  HWND window = create_splash_window(image);
  if (!window) return;
  g_splash_window.store(window);
  dispatch_messages();
  g_last_pump = GetTickCount64();
}

// Whether the child's process shows a visible top-level window.
bool child_shows_window() {
  HWND window = g_window.find_window(/*hWndParent=*/nullptr, /*hWndChildAfter=*/nullptr, nullptr, nullptr);
  for (; window; window = g_window.find_window(nullptr, window, nullptr, nullptr)) {
    DWORD process_id = 0;
    g_window.window_thread_process(window, &process_id);
    if (process_id == g_child_process_id && g_window.is_window_visible(window)) return true;
  }
  return false;
}

// Milliseconds until the timeout (INFINITE without one), 0 once it has passed.
DWORD until_timeout() {
  if (korvel_splash_timeout == 0) return INFINITE;
  const ULONGLONG timeout = static_cast<ULONGLONG>(korvel_splash_timeout) * 1000;
  const ULONGLONG elapsed = GetTickCount64() - g_child_started;
  return elapsed >= timeout ? 0 : static_cast<DWORD>(timeout - elapsed);
}

void watch_splash(HANDLE child) {
  const HANDLE handles[] = {child, g_splash_event};
  const DWORD count = g_splash_event ? 2 : 1;
  for (;;) {
    const DWORD remaining = until_timeout();
    if (remaining == 0) break;
    const DWORD wait =
        remaining < kWindowLookIntervalMilliseconds ? remaining : kWindowLookIntervalMilliseconds;
    const DWORD result =
        g_window.wait_for_objects_or_message(count, handles, /*fWaitAll=*/FALSE, wait, QS_ALLINPUT);
    if (result < WAIT_OBJECT_0 + count || result == WAIT_FAILED) break;  // the child ended, or the event
    if (result == WAIT_OBJECT_0 + count) dispatch_messages();
    HWND window = g_splash_window.load();
    if (!window || !g_window.is_window(window) || child_shows_window()) break;
  }
  close_splash();
}

// The splash is pending and the child runs: waits for the child until the delay has passed, then
// shows the splash unless the start no longer needs it.
void wait_until_splash_due(HANDLE child) {
  g_splash_pending = false;
  const ULONGLONG now = GetTickCount64();
  if (now < g_splash_due &&
      WaitForSingleObject(child, static_cast<DWORD>(g_splash_due - now)) != WAIT_TIMEOUT)
    return;  // the child ended first
  if (g_splash_event && WaitForSingleObject(g_splash_event, 0) == WAIT_OBJECT_0) return;  // closed already
  if (until_timeout() == 0 || !bind_window_functions() || child_shows_window()) return;
  show_splash_now();
}

}  // namespace

bool g_splash_pending = false;

void begin_splash() {
  if ((korvel_window_flags & KORVEL_WINDOW_SPLASH) == 0 || g_splash_tried) return;
  g_splash_tried = true;
  // Exported before the child starts, so that the application can close a splash that has yet
  // to show, and it then never shows.
  create_close_event();
  if (korvel_splash_delay == 0) {
    show_splash_now();
    return;
  }
  g_splash_due = GetTickCount64() + korvel_splash_delay;
  g_splash_pending = true;
}

void show_splash_when_due() {
  if (GetTickCount64() < g_splash_due) return;
  g_splash_pending = false;
  show_splash_now();
}

void handle_splash_messages() {
  const ULONGLONG now = GetTickCount64();
  if (now - g_last_pump < kPumpIntervalMilliseconds) return;
  g_last_pump = now;
  dispatch_messages();
}

void note_child_started(HANDLE child) {
  if (!g_splash_window.load() && !g_splash_pending) return;
  g_child_started = GetTickCount64();
  g_child_process_id = GetProcessId(child);
}

void wait_for_child(HANDLE child) {
  if (g_splash_pending) wait_until_splash_due(child);
  if (g_splash_window.load()) watch_splash(child);
  WaitForSingleObject(child, INFINITE);
}

void hide_splash_from_handler() {
  if (HWND window = g_splash_window.load()) g_window.show_window_async(window, SW_HIDE);
}
