// The parent per run: a fresh target directory, every entry unpacked into it, then the child
// (our own executable hosting the main library, or the main program itself) started from it.
#include "run/parent.h"

#include "base/build_settings.h"
#include "base/process_state.h"
#include "child/child_launch.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "payload/target_directory.h"
#include "run/run_steps.h"

int run_parent() {
  prepare_parent_environment();
  target_directory_from_spec();
  register_control_handler();
  const AttachedFrame frame = attached_frame();
  open_stream_reader(frame.bytes, frame.size);
  g_unpacking_started.store(true);
  create_target_directory();
  run_entry_loop(/*stop_at_main_library=*/false);
  export_child_environment();
  // The role decision has no part in an executable main program's run: it is the child itself.
  if (main_program_is_executable())
    return static_cast<int>(launch_main_program(g_target_directory, main_entry_name(g_target_directory)));
  return static_cast<int>(launch_child());
}
