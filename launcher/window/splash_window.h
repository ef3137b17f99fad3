// The splash window: the packed image, shown by the parent once a start has unpacked for the
// packed delay without the application showing anything, and kept until the application shows a
// window of its own, closes it, ends or the timeout passes. All on the parent's main thread, which
// handles the window's messages between its own steps.
#pragma once
#include <windows.h>

#include <atomic>

// The splash window while it shows; null otherwise.
extern std::atomic<HWND> g_splash_window;

// Parent mode, about to unpack, if the executable was packed with a splash: exports the name of
// the event that closes it (KORVEL_ONEFILE_SPLASH) and shows it at once or, with a delay, starts
// counting it. At most once a run; an image that cannot be shown shows nothing.
void begin_splash();

// Whether the splash is yet to show: begun with a delay that has not passed.
extern bool g_splash_pending;

void handle_splash_messages();
void show_splash_when_due();
// Between pieces of unpacking: lets the splash handle its messages, at most every few
// milliseconds, so that the unpacking keeps its speed; shows a pending splash once its delay has
// passed. Without a splash, one test of each.
inline void pump_splash() {
  if (g_splash_window.load(std::memory_order_relaxed)) {
    handle_splash_messages();
  } else if (g_splash_pending) {
    show_splash_when_due();
  }
}

// The child has been created: the splash timeout counts from here.
void note_child_started(HANDLE child);

// Waits for `child` to end, without a time limit. A pending splash shows when its delay passes
// unless the child has ended, set the event or shown a window by then. While the splash shows, it
// waits for the child or a message at once, and closes the splash at the first of: a visible
// top-level window of the child's process, the event set, the child's end, the timeout.
void wait_for_child(HANDLE child);

// From the console control handler's thread: hides the splash at once (only the main thread may
// destroy it; the run then ends, and the window with it).
void hide_splash_from_handler();
