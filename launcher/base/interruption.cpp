// Ending a run that a console control event interrupted before the child ran.
#include "base/interruption.h"

#include <cstdlib>

#include "base/process_state.h"
#include "base/target_removal.h"

void stop_if_interrupted() {
  if (g_interrupted.load()) end_interrupted_run();
}

void end_interrupted_run() {
  discard_target_directory();
  exit(static_cast<int>(kStatusControlCExit));
}
