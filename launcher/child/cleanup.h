// Removal of the target directory, after the child or on a console control event.
#pragma once
#include <windows.h>

void cleanup();
BOOL WINAPI console_control_handler(DWORD control_type);
// Removes `directory` and everything below it; links inside are removed, never followed.
void delete_directory_tree(const wchar_t* directory);
