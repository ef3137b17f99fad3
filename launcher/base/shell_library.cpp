// Run-time binding of SHGetFolderPathW and CommandLineToArgvW.
#include "base/shell_library.h"

namespace {

// Both getters look their function up in one module handle that is never freed, so the pointers
// stay valid.
FARPROC shell_function(const char* name) {
  // Initialised once: a failed load is kept too, and every later lookup then gives null.
  static HMODULE shell32 = LoadLibraryExW(L"shell32.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return shell32 ? GetProcAddress(shell32, name) : nullptr;
}

}  // namespace

GetFolderPathFunction shell_get_folder_path() {
  return reinterpret_cast<GetFolderPathFunction>(reinterpret_cast<void*>(shell_function("SHGetFolderPathW")));
}

SplitCommandLineFunction shell_command_line_to_argv() {
  return reinterpret_cast<SplitCommandLineFunction>(reinterpret_cast<void*>(shell_function("CommandLineToArgvW")));
}
