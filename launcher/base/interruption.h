// A console control event that comes while the parent is unpacking or starting its child:
// the main thread stops at its next step, removes the target directory and ends the run.
#pragma once
#include <windows.h>

// What a console process ends with when a control event ends it.
inline constexpr UINT kStatusControlCExit = 0xC000013A;

// Returns unless a control event has come; then removes the target directory and ends the
// process with STATUS_CONTROL_C_EXIT.
void stop_if_interrupted();
[[noreturn]] void end_interrupted_run();
