// Child launch: our own executable, or the unpacked main program, with the same handles, the
// same environment and the same current directory; the wait and the exit code.
#include "child/child_launch.h"

#include <windows.h>

#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/failure_catalogue.h"
#include "base/interruption.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "cache/collection.h"
#include "child/child_environment.h"
#include "child/cleanup.h"
#include "child/command_line.h"
#include "child/sweep.h"
#include "window/splash_window.h"

namespace {

wchar_t g_main_program_path[kPathCapacity];

// What the loader ends a process with when it cannot start the program: a DLL that is missing
// or lacks an import, one for another machine, one whose initialisation fails. CreateProcessW
// has succeeded by then, and the program never ran. Each status with the Win32 error that the
// system maps it to.
struct LoaderFailure {
  DWORD status;
  DWORD error;
};
constexpr LoaderFailure kLoaderFailures[] = {
    {0xC0000135, ERROR_MOD_NOT_FOUND},    // STATUS_DLL_NOT_FOUND
    {0xC0000138, ERROR_INVALID_ORDINAL},  // STATUS_ORDINAL_NOT_FOUND
    {0xC0000139, ERROR_PROC_NOT_FOUND},   // STATUS_ENTRYPOINT_NOT_FOUND
    {0xC000007B, ERROR_BAD_EXE_FORMAT},   // STATUS_INVALID_IMAGE_FORMAT
    {0xC0000142, ERROR_DLL_INIT_FAILED},  // STATUS_DLL_INIT_FAILED
};

// Starts `program_path` with our arguments (argument 0 replaced by `program_path`, the main
// program's fixed ones after it), our three standard handles, environment (with the main
// program's variables) and current directory; returns its process handle.
HANDLE start_child(const wchar_t* program_path) {
  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.cb = sizeof startup;
  build_child_command_line(program_path, main_command());
  wchar_t* environment = child_environment_block(main_command(), g_target_directory);
  stop_if_interrupted();

  PROCESS_INFORMATION child{};
  if (!g_system_calls.CreateProcessW(
          program_path, g_child_command_line,
          /*lpProcessAttributes=*/nullptr, /*lpThreadAttributes=*/nullptr,
          /*bInheritHandles=*/TRUE, NORMAL_PRIORITY_CLASS | (environment ? CREATE_UNICODE_ENVIRONMENT : 0),
          /*lpEnvironment=*/environment, /*lpCurrentDirectory=*/nullptr, &startup, &child)) {
    fail_launch_child(GetLastError());
  }
  CloseHandle(child.hThread);
  note_child_started(child.hProcess);
  return child.hProcess;
}

// Waits for the child without a time limit and returns its exit code (1 when it cannot be
// read); closes `child`.
uint32_t wait_for_exit(HANDLE child) {
  wait_for_child(child);
  DWORD code;
  const uint32_t exit_code = GetExitCodeProcess(child, &code) ? code : 1;
  CloseHandle(child);
  return exit_code;
}

// Parent mode: the child runs under the console control handler's watch while the parent
// sweeps; returns its exit code once it has ended and the handler's handle is back.
uint32_t supervise_child(HANDLE child) {
  // The handler gets its own handle, so neither thread can close the other's.
  HANDLE for_handler = nullptr;
  DuplicateHandle(GetCurrentProcess(), child, GetCurrentProcess(), &for_handler,
                  /*dwDesiredAccess=*/0, /*bInheritHandle=*/FALSE, DUPLICATE_SAME_ACCESS);
  g_child_handle.store(for_handler);
  // An event that came while the child was being started found no child to end; unless the
  // handler has taken the handle since, ending the child and the run is left to us.
  if (g_interrupted.load()) {
    if (HANDLE not_taken = g_child_handle.exchange(nullptr)) {
      end_child_after_control_event(not_taken);
      CloseHandle(child);
      end_interrupted_run();
    }
  }

  // Off the path to the application: the child is on its way while the parent clears up after
  // runs that were killed, or, in cache mode, after versions no longer used.
  if (cache_mode()) {
    collect_cache_versions();
  } else {
    sweep_ended_runs();
  }

  const uint32_t exit_code = wait_for_exit(child);
  if (HANDLE unused = g_child_handle.exchange(nullptr)) CloseHandle(unused);
  return exit_code;
}

// A main program that the loader could not start ends the run as a failed launch would.
void check_main_program_started(uint32_t exit_code) {
  for (const LoaderFailure& failure : kLoaderFailures) {
    if (exit_code == failure.status) fail_launch_child(failure.error);
  }
}

const wchar_t* main_program_path(const wchar_t* directory, const wchar_t* name) {
  copy_bounded(g_main_program_path, directory, kPathCapacity);
  append_bounded(g_main_program_path, L"\\", kPathCapacity);
  append_bounded(g_main_program_path, name, kPathCapacity);
  return g_main_program_path;
}

}  // namespace

uint32_t launch_child() {
  const uint32_t exit_code = supervise_child(start_child(get_module_path()));
  cleanup();
  return exit_code;
}

uint32_t launch_main_program(const wchar_t* directory, const wchar_t* name) {
  const uint32_t exit_code = supervise_child(start_child(main_program_path(directory, name)));
  check_main_program_started(exit_code);
  cleanup();
  return exit_code;
}

uint32_t run_main_program(const wchar_t* directory, const wchar_t* name) {
  const uint32_t exit_code = wait_for_exit(start_child(main_program_path(directory, name)));
  check_main_program_started(exit_code);
  return exit_code;
}
