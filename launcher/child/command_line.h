// The child's command line: the parent's arguments, argument 0 replaced by the path of the
// program the child runs and the main program's fixed arguments after it, each one quoted so that
// CommandLineToArgvW gives it back unchanged.
#pragma once
#include <cstddef>

#include "base/capacities.h"
#include "payload/main_command.h"

extern wchar_t g_child_command_line[kCommandLineCapacity];

// Our executable's path as the system reports it (get_executable_path's unresolved form),
// which the child is started from.
const wchar_t* get_module_path();
// Appends `argument` to the command line in `line` (a buffer of `capacity`), quoted where
// needed; `length` is the text's current length and is advanced.
void append_quoted_argument(wchar_t* line, size_t capacity, size_t* length, const wchar_t* argument);
// How many characters append_quoted_argument appends for `argument`.
size_t quoted_length(const wchar_t* argument);
// Writes `count` arguments, quoted, into the child's command line; false, with nothing written,
// when they do not fit.
bool write_child_command_line(wchar_t* const* arguments, size_t count);
// Argument 0 becomes `program_path`: the module path, or the unpacked main program; the main
// program's fixed arguments (`command`'s, payload/main_command.h), {APP} being the target
// directory, come next, then the caller's. Too long a line ends the process abnormally, or,
// with fixed arguments, fails as a launch does. No command: none of them.
void build_child_command_line(const wchar_t* program_path, const MainCommand& command = {});
