// Cleanup: ends a child that outlives a control event by five seconds, then deletes the
// target directory.
#include "child/cleanup.h"

#include "base/interruption.h"
#include "base/process_state.h"
#include "base/target_removal.h"
#include "window/splash_window.h"

namespace {
constexpr DWORD kChildGraceMilliseconds = 5000;
}  // namespace

void end_child_after_control_event(HANDLE child) {
  // A child ended here must not look as if it had succeeded: it gets the code that the
  // event itself would have ended it with.
  if (WaitForSingleObject(child, kChildGraceMilliseconds) != WAIT_OBJECT_0)
    TerminateProcess(child, kStatusControlCExit);
  CloseHandle(child);
}

void cleanup() {
  if (HANDLE child = g_child_handle.exchange(nullptr)) end_child_after_control_event(child);
  remove_target_directory();  // only what this run created, the marker last
}

BOOL WINAPI console_control_handler(DWORD control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_interrupted.store(true);
      hide_splash_from_handler();
      // No child to end (none started yet, or none any more): the main thread is unpacking,
      // starting the child or finishing the run. It notices the event at its next step and
      // ends the run itself, so the default handling must not end the process halfway.
      if (g_child_handle.load() == nullptr && g_unpacking_started.load()) Sleep(INFINITE);
      cleanup();
      break;
    default:
      break;
  }
  return FALSE;  // let the event go on to the default handling, which ends the process
}
