// The main program of a pack, the payload's first entry, checked for what the launcher needs of it
// before anything is compressed.
#pragma once
#include "payload/source_tree.h"

enum class MainProgramKind {
  library,  // a DLL for x86-64 that exports run_code, which the child loads and calls
};

// Says which kind of main program `main` is; fails with one line when it is none that the
// launcher can run.
MainProgramKind check_main_program(const SourceFile& main);
