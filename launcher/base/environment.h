// Process environment access with narrow ASCII names, as the launcher's protocol uses them.
#pragma once
#include <cstddef>

// Variables through which a parent hands its identity and per-run values to its child.
inline constexpr char kParentVariable[] = "KORVEL_ONEFILE_PARENT";
inline constexpr char kStartVariable[] = "KORVEL_ONEFILE_START";
inline constexpr char kTimeMicrosecondsVariable[] = "KORVEL_ONEFILE_TIME_US";
inline constexpr char kRandomVariable[] = "KORVEL_ONEFILE_RANDOM";
inline constexpr char kDirectoryVariable[] = "KORVEL_ONEFILE_DIRECTORY";
inline constexpr char kOriginalArgv0Variable[] = "KORVEL_ORIGINAL_ARGV0";
// Cache mode: the cache directory, which the parent hands to its child so that the child need
// not expand {CACHE_DIR} or {HOME} again (their query loads the shell library, a third of a
// reused start's time under wine).
inline constexpr char kCacheDirectoryVariable[] = "KORVEL_ONEFILE_CACHE_DIRECTORY";
// Parent mode, while the splash shows: the name of the event that closes it when set (for the
// application; korvel/run_code.h's korvel_close_splash()).
inline constexpr char kSplashEventVariable[] = "KORVEL_ONEFILE_SPLASH";

// Widens ASCII text one byte at a time into `output` (capacity counts the terminator);
// a byte that does not give exactly one wide character, or text that does not fit,
// ends the process abnormally.
void widen_bytes(wchar_t* output, const char* text, size_t capacity);

// A new heap copy of the value (never released), or null when unset, empty or too long.
wchar_t* get_environment_value(const char* name);
bool set_environment_value(const char* name, const wchar_t* value);
void unset_environment_value(const char* name);
