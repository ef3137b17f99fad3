// The main program of a pack, the payload's first entry, checked for what the launcher needs of it
// before anything is compressed. A pack reads it once, before the input folder is walked: its
// subsystem chooses the launcher's template, and the same bytes are checked and followed later.
#pragma once
#include <cstdint>
#include <string>

#include "contract/section_layout.h"
#include "dependencies/image_file.h"
#include "payload/source_tree.h"

// The values that the launcher's section records (contract/section_layout.h).
enum class MainProgramKind : uint32_t {
  // a DLL for x86-64 that exports run_code, which the child loads and calls
  library = KORVEL_MAIN_KIND_RUN_CODE,
  // a program for x86-64 of the GUI or the console subsystem, which is the child itself
  executable = KORVEL_MAIN_KIND_EXECUTABLE,
};

// The main program as a pack first reads it, before the walk of the input folder says whether it
// is there at all: its file, or the error that kept it from being read, reported only when the
// walk finds nothing wrong with it.
struct MainProgramFile {
  ImageFile image;
  int read_error = 0;  // nonzero when it could not be read
};
MainProgramFile read_main_program(const std::string& path);

// Whether the main program reads as an executable of the console subsystem, by its headers: what
// chooses the launcher's template when no option does. A file that cannot be read counts as none.
bool is_console_executable(const MainProgramFile& main);
bool is_console_executable(const std::string& path);

// Says which kind of main program `main` is, from `read`, the same file as read before; fails with
// one line when it is none that the launcher can run.
MainProgramKind check_main_program(const SourceFile& main, const MainProgramFile& read);
// The same, reading `main` first.
MainProgramKind check_main_program(const SourceFile& main);
