// Child launch: same executable, same handles, same environment and directory.
#include "child/child_launch.h"

#include <windows.h>

#include "base/failure.h"
#include "base/interruption.h"
#include "base/process_state.h"
#include "payload/cache_directory.h"
#include "child/cache_collection.h"
#include "child/cleanup.h"
#include "child/command_line.h"
#include "child/sweep.h"

uint32_t launch_child() {
  const wchar_t* module_path = get_module_path();
  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.cb = sizeof startup;
  build_child_command_line();
  stop_if_interrupted();

  PROCESS_INFORMATION child{};
  if (!CreateProcessW(module_path, g_child_command_line,
                      /*lpProcessAttributes=*/nullptr, /*lpThreadAttributes=*/nullptr,
                      /*bInheritHandles=*/TRUE, NORMAL_PRIORITY_CLASS,
                      /*lpEnvironment=*/nullptr, /*lpCurrentDirectory=*/nullptr, &startup, &child)) {
    fail_launch_child(GetLastError());
  }
  CloseHandle(child.hThread);

  // The handler gets its own handle, so neither thread can close the other's.
  HANDLE for_handler = nullptr;
  DuplicateHandle(GetCurrentProcess(), child.hProcess, GetCurrentProcess(), &for_handler,
                  /*dwDesiredAccess=*/0, /*bInheritHandle=*/FALSE, DUPLICATE_SAME_ACCESS);
  g_child_handle.store(for_handler);
  // An event that came while the child was being started found no child to end; unless the
  // handler has taken the handle since, ending the child and the run is left to us.
  if (g_interrupted.load()) {
    if (HANDLE not_taken = g_child_handle.exchange(nullptr)) {
      end_child_after_control_event(not_taken);
      CloseHandle(child.hProcess);
      end_interrupted_run();
    }
  }

  // Off the path to run_code: the child is on its way while the parent clears up after
  // runs that were killed, or, in cache mode, after versions no longer used.
  if (cache_mode()) {
    collect_cache_versions();
  } else {
    sweep_ended_runs();
  }

  uint32_t exit_code = 0;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code;
  exit_code = GetExitCodeProcess(child.hProcess, &code) ? code : 1;
  CloseHandle(child.hProcess);
  if (HANDLE unused = g_child_handle.exchange(nullptr)) CloseHandle(unused);

  cleanup();
  return exit_code;
}
