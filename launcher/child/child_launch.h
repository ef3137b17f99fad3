// Starting the child, waiting for it and passing its exit code on.
#pragma once
#include <cstdint>

// Parent mode, a main library: our own executable as the child, which hosts the library.
uint32_t launch_child();
// Parent mode, an executable main program: `directory`\`name` as the child itself, watched by
// the console control handler as our own child would be; then the cleanup. A program that the
// loader cannot start ends the run as a failed launch.
uint32_t launch_main_program(const wchar_t* directory, const wchar_t* name);
// Child mode, an executable main program: the same start and wait, without the parent's
// watch and cleanup, which belong to the parent that unpacked `directory`.
uint32_t run_main_program(const wchar_t* directory, const wchar_t* name);
