// The main program's fixed arguments and variables (--main-argument, --environment), checked
// before anything is read and turned into what the launcher's section stores.
#pragma once
#include <string>

#include "image/launcher_section.h"
#include "tool/command_line.h"

// Windows takes command lines of at most this many characters.
inline constexpr size_t kMaxCommandLineUnits = 32767;

// The options' main command. Fails with one line for a brace other than those of {APP}, {{ and
// }}; a NUL; a variable that is not NAME=VALUE, whose name Windows does not take or begins with
// KORVEL_, or whose name is given twice; and a command line that would be too long for Windows
// even before the caller's arguments, with {APP} as short as a folder can be.
MainCommand main_command_of(const PackOptions& options);
// `argument` as the launcher writes it into a command line: quoted when CommandLineToArgvW would
// split or unquote it (or it is empty), with the backslashes before a quote escaped.
std::u16string quoted_argument(const std::u16string& argument);
// Fails with one line when the main program is a batch file, which Windows does not start as a
// program of its own.
void refuse_batch_main_program(const std::string& main_name);
