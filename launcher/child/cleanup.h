// Removal of the target directory, after the child or on a console control event.
#pragma once
#include <windows.h>

// Waits up to five seconds for a child to end by itself, ends it otherwise, closes `child`.
void end_child_after_control_event(HANDLE child);
void cleanup();
BOOL WINAPI console_control_handler(DWORD control_type);
