// The main program's fixed arguments and variables made ready for its start: {APP} replaced by
// the folder the application was unpacked into, {{ and }} by one brace.
#pragma once
#include <cstddef>

#include "payload/main_command.h"

// Writes `text` expanded into `output` (a buffer of `capacity`); false when it does not fit.
bool expand_main_text(wchar_t* output, size_t capacity, const wchar_t* text, const wchar_t* app_folder);
// The command's arguments expanded, each a heap copy that is never released. One that cannot
// fit in a command line ends the run as a failed launch.
const wchar_t* const* expand_main_arguments(const MainCommand& command, const wchar_t* app_folder);
