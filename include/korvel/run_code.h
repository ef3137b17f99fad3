/* korvel/run_code.h: the entry point that a Korvel onefile executable calls in its main library,
 * and korvel_close_splash() for an application packed with a splash image.
 * Include it in the main library's source and define run_code there; the declaration below gives
 * the definition its C name, its export and its calling convention, with mingw-w64 and MSVC,
 * from C and from C++. */
#ifndef KORVEL_RUN_CODE_H
#define KORVEL_RUN_CODE_H

#include <wchar.h>

#if !defined(_WIN32)
#error "a Korvel onefile main library is a Windows DLL: build it with mingw-w64 or MSVC for Windows"
#elif !defined(_WIN64)
#error "a Korvel onefile launcher is a 64-bit (x86-64) program and loads 64-bit main libraries only"
#endif

/* Exported under the plain name "run_code", which the launcher looks up. On x86-64 there is one
 * calling convention; __cdecl is named so that a 32-bit-minded compiler option cannot change it. */
#define KORVEL_RUN_CODE_EXPORT __declspec(dllexport)
#define KORVEL_RUN_CODE_CALL __cdecl

#ifdef __cplusplus
extern "C" {
#endif

/* The four kernel32 functions it calls, declared as <windows.h> declares them, so that this header
 * need not include <windows.h> (which, included before <winsock2.h>, clashes with it). */
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableW(const wchar_t* name, wchar_t* buffer,
                                                                      unsigned long size);
__declspec(dllimport) void* __stdcall OpenEventW(unsigned long access, int inherit, const wchar_t* name);
__declspec(dllimport) int __stdcall SetEvent(void* event);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);

/* Closes the splash image of an executable packed with one (korvel-pack --splash), for an
 * application that wants it gone before it shows a window of its own, which would close it as
 * well. The launcher names an event in KORVEL_ONEFILE_SPLASH while the splash shows; this sets
 * it. Does nothing without a splash, and may be called any number of times. An executable main
 * program can do the same itself: open the event named there with EVENT_MODIFY_STATE and set it. */
static __inline void korvel_close_splash(void) {
  wchar_t name[128];
  const unsigned long length = GetEnvironmentVariableW(L"KORVEL_ONEFILE_SPLASH", name, 128);
  void* event;
  if (length == 0 || length >= 128) return;
  event = OpenEventW(/*EVENT_MODIFY_STATE*/ 0x0002, 0, name);
  if (event == 0) return;
  SetEvent(event);
  CloseHandle(event);
}

/* Runs the application. The launcher has unpacked every file of the application into a fresh
 * folder of this run, loaded this library from there and calls run_code once, on its main
 * thread, in a child process started from the same executable.
 *
 *   argc          number of elements of argv, at least 1.
 *   argv          the arguments, wide (UTF-16) strings, followed by a null pointer. argv[0] is
 *                 the full path of the executable; argv[1] to argv[argc - 1] are the arguments
 *                 packed with korvel-pack --main-argument, if any, then those of the
 *                 executable's command line, as the C runtime splits them.
 *   library_path  the full path of this library in the unpacked folder. The application's
 *                 other files are below the same folder, laid out as they were packed; the
 *                 DLLs that this library imports are found there and in the system folder.
 *                 The folder is removed when the executable ends: keep nothing in it.
 *
 * The environment also holds:
 *   KORVEL_ONEFILE_DIRECTORY  the folder that holds the executable (for files kept beside it);
 *   KORVEL_ORIGINAL_ARGV0     the program as the user invoked it (argv[0] of the executable's
 *                             own command line, which may be a relative path or a bare name).
 *
 * Returns the exit code of the executable: the value is passed through unchanged as a 32-bit
 * code (-1 becomes 4294967295, 0xFFFFFFFF). The launcher itself ends with 2 after a failure
 * message of its own ("Error, ..."), or with the code packed by korvel-pack --failure-exit-code
 * (FAILURE_EXIT_CODE in korvel_add_onefile): an application that wants its codes told apart
 * from the launcher's avoids that one. */
KORVEL_RUN_CODE_EXPORT int KORVEL_RUN_CODE_CALL run_code(int argc, wchar_t** argv,
                                                         const wchar_t* library_path);

#ifdef __cplusplus
}
#endif

#endif /* KORVEL_RUN_CODE_H */
