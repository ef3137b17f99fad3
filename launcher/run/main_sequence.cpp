// The main sequence: role, per-run environment, target directory, handler, attached
// data, entries, and then either the main library (child) or the child run (parent); an
// executable main program is the parent's child itself.
#include "run/main_sequence.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/environment.h"
#include "base/failure_catalogue.h"
#include "base/process_state.h"
#include "child/child_launch.h"
#include "child/cleanup.h"
#include "contract/block_layout.h"
#include "paths/executable_path.h"
#include "paths/spec_expansion.h"
#include "payload/attached_data.h"
#include "cache/cache_directory.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "payload/target_directory.h"
#include "run/main_library.h"
#include "run/role.h"

namespace {

wchar_t g_own_directory[kExecutablePathCapacity];

void prepare_parent_environment() {
  unset_environment_value(kStartVariable);
  unset_environment_value(kTimeMicrosecondsVariable);
  unset_environment_value(kRandomVariable);
  char digits[128];
  snprintf(digits, sizeof digits, "%ld", static_cast<long>(GetCurrentProcessId()));
  wchar_t wide[128];
  widen_bytes(wide, digits, 128);
  set_environment_value(kParentVariable, wide);
}

// The first entry's name: the main library path without the target directory in front.
const wchar_t* main_entry_name() { return g_main_library_path + wcslen(g_target_directory) + 1; }

// Reads, through the open stream reader, the first entry's name and nothing more into the main
// library path, then closes the reader: its decoder and window (up to 128 MiB) would otherwise
// stay committed for as long as the application runs.
void read_main_entry_only() {
  g_main_library_path[0] = L'\0';
  // A stream without entries has no main library; a child must not act as a parent.
  if (!run_entry_loop(/*stop_at_main_library=*/true)) fail_load_main_library(ERROR_MOD_NOT_FOUND);
  close_stream_reader();
}

void export_child_environment() {
  copy_bounded(g_own_directory, get_executable_path(false), kExecutablePathCapacity);
  if (wchar_t* last_backslash = wcsrchr(g_own_directory, L'\\')) *last_backslash = L'\0';
  set_environment_value(kDirectoryVariable, g_own_directory);
  set_environment_value(kOriginalArgv0Variable, g_argument_vector[0]);
}

}  // namespace

void normalize_target_directory() {
  wchar_t absolute[kPathCapacity];
  DWORD length = GetFullPathNameW(g_target_directory, kPathCapacity, absolute, /*lpFilePart=*/nullptr);
  if (length == 0 || length >= kPathCapacity) terminate_abnormally();
  copy_bounded(g_target_directory, absolute, kPathCapacity);
}

int run_launcher(int argument_count, wchar_t** argument_vector) {
  g_argument_count = argument_count;
  g_argument_vector = argument_vector;
  SetDllDirectoryW(L"");  // the current directory takes no part in library searches

  const Role role = decide_role();
  if (role == Role::parent) prepare_parent_environment();

  // In cache mode a child takes the cache directory that its parent found or made.
  const bool exported =
      role == Role::child && cache_mode() && take_exported_cache_directory(g_target_directory);
  if (!exported) {
    // A failed expansion is reported before anything is made of its partial text: made
    // absolute, an empty one (a temporary folder the system could not give) would end the
    // process without the message.
    if (!expand_spec(g_target_directory, korvel_directory_spec, kPathCapacity))
      fail_spec_expansion(korvel_directory_spec);
    normalize_target_directory();
    // In cache mode the spec names the cache's <name> folder; each payload has its own below it.
    if (cache_mode()) append_payload_id(g_target_directory);
  }

  if (role == Role::parent && !SetConsoleCtrlHandler(console_control_handler, TRUE)) {
    fail_register_control_handler();
  }
  check_attached_data_header(korvel_attached_data, korvel_attached_data_length);
  const unsigned char* frame = korvel_attached_data + kBlockHeaderSize;
  const size_t frame_size = static_cast<size_t>(korvel_attached_data_length - kBlockHeaderSize);
  if (role == Role::parent && cache_mode()) {
    g_unpacking_started.store(true);
    prepare_cache_directory(frame, frame_size);
    export_child_environment();
    if (main_program_is_executable()) {
      // A reused cache directory was found without reading the stream: the program's name comes
      // from it now, as a child reads it.
      open_stream_reader(frame, frame_size);
      read_main_entry_only();
      return static_cast<int>(launch_main_program(g_target_directory, main_entry_name()));
    }
    return static_cast<int>(launch_child());
  }
  open_stream_reader(frame, frame_size);
  g_unpacking_started.store(true);
  if (role == Role::parent) create_target_directory();

  if (role == Role::child) {
    read_main_entry_only();
    // A program that the application starts from our executable while its parent runs: the
    // main program again, from the parent's target directory.
    if (main_program_is_executable())
      return static_cast<int>(run_main_program(g_target_directory, main_entry_name()));
    return host_main_library();
  }
  run_entry_loop(/*stop_at_main_library=*/false);
  export_child_environment();
  // The role decision has no part in an executable main program's run: it is the child itself.
  if (main_program_is_executable())
    return static_cast<int>(launch_main_program(g_target_directory, main_entry_name()));
  return static_cast<int>(launch_child());
}
