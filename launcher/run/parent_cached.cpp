// The parent in cache mode: the cache directory reused as found or unpacked and published now,
// then the child started from it.
#include "run/parent_cached.h"

#include "base/build_settings.h"
#include "base/process_state.h"
#include "cache/cache_directory.h"
#include "child/child_launch.h"
#include "payload/stream_reader.h"
#include "run/run_steps.h"

int run_parent_cached() {
  prepare_parent_environment();
  target_directory_from_spec();
  register_control_handler();
  const AttachedFrame frame = attached_frame();
  g_unpacking_started.store(true);
  prepare_cache_directory(frame.bytes, frame.size);
  export_child_environment();
  if (main_program_is_executable()) {
    // A reused cache directory was found without reading the stream: the program's name comes
    // from it now, as a child reads it.
    open_stream_reader(frame.bytes, frame.size);
    read_main_entry_only();
    return static_cast<int>(launch_main_program(g_target_directory, main_entry_name(g_target_directory)));
  }
  return static_cast<int>(launch_child());
}
