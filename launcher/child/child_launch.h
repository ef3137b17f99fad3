// Starting our own executable as the child, waiting for it and passing its exit code on.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

// A handle to the running child for the console control handler. Whoever takes it out
// (by exchange) owns it and closes it; the main thread waits on a handle of its own.
extern std::atomic<HANDLE> g_child_handle;

uint32_t launch_child();
