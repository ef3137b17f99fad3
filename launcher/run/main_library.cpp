// Hosting of the main library in child mode.
#include "run/main_library.h"

#include <windows.h>

#include "base/failure_catalogue.h"
#include "base/process_state.h"
#include "contract/run_code_export.h"
#include "payload/entry_loop.h"

namespace {
// Dependencies come from the library's own directory, the target directory and system32
// only: never the launcher's directory, the current directory or the search path.
constexpr DWORD kMainLibrarySearchFlags =
    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32;
}  // namespace

int host_main_library() {
  AddDllDirectory(g_target_directory);
  HMODULE library = LoadLibraryExW(g_main_library_path, /*hFile=*/nullptr, kMainLibrarySearchFlags);
  if (library == nullptr) fail_load_main_library(GetLastError());
  auto run_code =
      reinterpret_cast<RunCodeFunction>(reinterpret_cast<void*>(GetProcAddress(library, kRunCodeExportName)));
  if (run_code == nullptr) fail_find_entry_point();
  return run_code(g_argument_count, g_argument_vector, g_main_library_path);
}
