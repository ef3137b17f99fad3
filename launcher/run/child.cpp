// The child: finds its parent's target directory, reads the main entry's name and nothing more,
// and hosts the main library (or, started again by the application, runs the main program).
#include "run/child.h"

#include "base/build_settings.h"
#include "base/process_state.h"
#include "cache/cache_directory.h"
#include "child/child_launch.h"
#include "payload/stream_reader.h"
#include "run/main_library.h"
#include "run/run_steps.h"

int run_child() {
  // In cache mode a child takes the cache directory that its parent found or made.
  if (!cache_mode() || !take_exported_cache_directory(g_target_directory)) target_directory_from_spec();
  const AttachedFrame frame = attached_frame();
  open_stream_reader(frame.bytes, frame.size);
  g_unpacking_started.store(true);
  read_main_entry_only();
  // A program that the application starts from our executable while its parent runs: the
  // main program again, from the parent's target directory.
  if (main_program_is_executable())
    return static_cast<int>(run_main_program(g_target_directory, main_entry_name(g_target_directory)));
  return host_main_library();
}
