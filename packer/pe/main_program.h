// What kind of program --main names: a library that the launcher's child hosts through
// run_code, or an executable that the launcher starts itself as the child.
#pragma once
#include <cstdint>
#include <string>

#include "contract/section_layout.h"

// The values the launcher's section records (contract/section_layout.h).
enum class MainProgramKind : uint32_t {
  library = KORVEL_MAIN_KIND_RUN_CODE,
  executable = KORVEL_MAIN_KIND_EXECUTABLE,
};

struct MainProgram {
  MainProgramKind kind = MainProgramKind::library;
  bool console = false;  // an executable of the console subsystem
};

// Reads the headers of the main program at `path`, `name` in messages. A PE image without the
// DLL flag is an executable: it must be PE32+ for x86-64 and of the GUI or the console
// subsystem, else the pack fails. Anything else, and a file that cannot be read (the walk of the
// input folder reports that), is a main library.
MainProgram classify_main_program(const std::string& path, const std::string& name);
