// The steps that the parent's two paths and the child's share.
#include "run/run_steps.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/environment.h"
#include "base/failure_catalogue.h"
#include "base/process_state.h"
#include "cache/cache_directory.h"
#include "child/cleanup.h"
#include "contract/block_layout.h"
#include "paths/executable_path.h"
#include "paths/spec_expansion.h"
#include "payload/attached_data.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "payload/target_directory.h"

namespace {

// The executable's folder, exported to the application; written by export_child_environment.
wchar_t g_own_directory[kExecutablePathCapacity];

}  // namespace

void target_directory_from_spec() {
  // A failed expansion is reported before anything is made of its partial text: made
  // absolute, an empty one (a temporary folder the system could not give) would end the
  // process without the message.
  if (!expand_spec(g_target_directory, korvel_directory_spec, kPathCapacity))
    fail_spec_expansion(korvel_directory_spec);
  normalize_target_directory();
  if (cache_mode()) append_payload_id(g_target_directory);
}

AttachedFrame attached_frame() {
  check_attached_data_header(korvel_attached_data, korvel_attached_data_length);
  return AttachedFrame{korvel_attached_data + kBlockHeaderSize,
                       static_cast<size_t>(korvel_attached_data_length - kBlockHeaderSize)};
}

void read_main_entry_only() {
  g_main_library_path[0] = L'\0';
  // A stream without entries has no main library; a child must not act as a parent.
  if (!run_entry_loop(/*stop_at_main_library=*/true)) fail_load_main_library(ERROR_MOD_NOT_FOUND);
  // Its decoder and window (up to 128 MiB) would otherwise stay committed for as long as the
  // application runs.
  close_stream_reader();
}

const wchar_t* main_entry_name(const wchar_t* target_directory) {
  return g_main_library_path + wcslen(target_directory) + 1;
}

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

void register_control_handler() {
  if (!SetConsoleCtrlHandler(console_control_handler, TRUE)) fail_register_control_handler();
}

void export_child_environment() {
  copy_bounded(g_own_directory, get_executable_path(false), kExecutablePathCapacity);
  if (wchar_t* last_backslash = wcsrchr(g_own_directory, L'\\')) *last_backslash = L'\0';
  set_environment_value(kDirectoryVariable, g_own_directory);
  set_environment_value(kOriginalArgv0Variable, g_argument_vector[0]);
}
