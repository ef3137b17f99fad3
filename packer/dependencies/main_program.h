// The main program of a pack, the payload's first entry, checked for what the launcher needs of it
// before anything is compressed.
#pragma once
#include <cstdint>
#include <string>

#include "contract/section_layout.h"
#include "payload/source_tree.h"

// The values that the launcher's section records (contract/section_layout.h).
enum class MainProgramKind : uint32_t {
  // a DLL for x86-64 that exports run_code, which the child loads and calls
  library = KORVEL_MAIN_KIND_RUN_CODE,
  // a program for x86-64 of the GUI or the console subsystem, which is the child itself
  executable = KORVEL_MAIN_KIND_EXECUTABLE,
};

// Says which kind of main program `main` is; fails with one line when it is none that the
// launcher can run.
MainProgramKind check_main_program(const SourceFile& main);

// Whether the file at `path` reads as an executable of the console subsystem, by its headers:
// what chooses the launcher's template when no option does, before the input folder is read. A
// file that cannot be read counts as none; the walk of the input folder and check_main_program
// say what is wrong with it.
bool is_console_executable(const std::string& path);
