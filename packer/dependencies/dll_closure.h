// The DLLs that the main program needs, found as the Windows loader will find them when the child
// loads the main library from the unpacked folder: a DLL of the payload in that folder (beside the
// main library; the loader looks in no subfolder), or one of Windows' own DLLs. What neither
// provides may come from the --dll-search folders, and then joins the payload beside the main
// library.
#pragma once
#include <string>
#include <vector>

#include "dependencies/image_file.h"
#include "payload/source_tree.h"

// --dll-search, --assume-system and --allow-missing-dlls.
struct DllOptions {
  std::vector<std::string> search_folders;  // in the order given
  std::vector<std::string> assumed_system;  // names taken as Windows DLLs for this pack
  bool allow_missing = false;               // missing DLLs are warnings instead of refusals
};

struct AddedDll {
  SourceFile file;     // an entry directly in the application folder
  std::string folder;  // the --dll-search folder, as given
};

// One line about a DLL that the main program cannot load: missing (nothing provides it), or a
// payload DLL that cannot load into the 64-bit child.
struct DllProblem {
  std::string text;
  bool missing;
};

struct DllClosure {
  std::vector<AddedDll> added;
  std::vector<DllProblem> problems;  // in the order found, one for each DLL
};

// Follows the import and delay-load import directories of `files.front()`, the main program, and of
// each payload DLL and added DLL that they name, each once, and the forwarders of the exports that
// are imported from those DLLs, as the loader follows them while it binds the imports. Fails for a
// --dll-search folder that is none, and for a file that reads as an x86-64 image but whose tables
// are damaged. `main_file` is the main program as the pack has read it already, if it has.
DllClosure resolve_dll_closure(const std::vector<SourceFile>& files, const DllOptions& options,
                               const ImageFile* main_file = nullptr);
