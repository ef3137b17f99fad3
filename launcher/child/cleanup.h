// Removal of the target directory, after the child or on a console control event.
#pragma once
#include <windows.h>

void cleanup();
BOOL WINAPI console_control_handler(DWORD control_type);
