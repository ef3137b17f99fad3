// Texts and settings fixed when an executable is packed, linked in next to the attached data.
#pragma once
#include <cstdint>

#include "contract/section_layout.h"

extern "C" const wchar_t korvel_directory_spec[];
extern "C" const wchar_t korvel_version[];
extern "C" const wchar_t korvel_file_version[];
extern "C" const wchar_t korvel_product_version[];
extern "C" const uint32_t korvel_main_kind;
// The exit code of the launcher's own failures; KORVEL_FAILURE_EXIT_CODE_UNSET in an executable
// packed before the field existed.
extern "C" const uint32_t korvel_failure_exit_code;
// KORVEL_CACHE_* bits of contract/section_layout.h: 0 unpacks into a fresh folder per run.
extern "C" const unsigned int korvel_cache_flags;
// KORVEL_WINDOW_* bits: the splash image and the failure dialog; 0 shows no window.
extern "C" const unsigned int korvel_window_flags;
// Seconds the splash stays once the child has started; 0: until the child shows a window or ends.
extern "C" const unsigned int korvel_splash_timeout;
// Milliseconds from the start of the unpacking until the splash shows, if the start shows nothing
// of the application by then; 0: at once.
extern "C" const unsigned int korvel_splash_delay;
// Where the main program's fixed arguments and variables lie (payload/main_command.h).
extern "C" const unsigned char korvel_main_command[];
// The payload stream's id (contract/payload_digest.h), which names the cache directory.
extern "C" const unsigned char korvel_payload_id[];

// What the header page says about this executable's run, read in one place.
// The main program is an executable that runs as the child itself, not a library that our
// own child hosts.
inline bool main_program_is_executable() { return korvel_main_kind == KORVEL_MAIN_KIND_EXECUTABLE; }
// Cache mode: the payload is unpacked once into a cache directory and reused by later runs.
inline bool cache_mode() { return (korvel_cache_flags & KORVEL_CACHE_ENABLED) != 0; }
// Cache mode: every reuse hashes every file of the cache directory.
inline bool cache_verify() { return (korvel_cache_flags & KORVEL_CACHE_VERIFY) != 0; }

inline int failure_exit_code() {
  return korvel_failure_exit_code == KORVEL_FAILURE_EXIT_CODE_UNSET
             ? KORVEL_FAILURE_EXIT_CODE_DEFAULT
             : static_cast<int>(korvel_failure_exit_code);
}
