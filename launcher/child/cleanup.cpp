// Cleanup: ends a child that outlives a control event by five seconds, then deletes the
// target directory.
#include "child/cleanup.h"

#include "child/child_launch.h"
#include "core/process_state.h"
#include "core/target_removal.h"

namespace {
constexpr DWORD kChildGraceMilliseconds = 5000;
}  // namespace

void cleanup() {
  if (HANDLE child = g_child_handle.exchange(nullptr)) {
    if (WaitForSingleObject(child, kChildGraceMilliseconds) != WAIT_OBJECT_0) TerminateProcess(child, 0);
    CloseHandle(child);
  }
  if (!g_unpacking_started.load()) return;
  remove_target_directory();
}

BOOL WINAPI console_control_handler(DWORD control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      cleanup();
      break;
    default:
      break;
  }
  return FALSE;  // let the event go on to the default handling, which ends the process
}
