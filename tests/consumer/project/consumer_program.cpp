// The consumer's program, packed unchanged with MAIN_EXECUTABLE: the main library's code run from
// wmain with the program's own path, so that it reports the same things from where it lies.
#include <korvel/run_code.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  static wchar_t own_path[32768];
  GetModuleFileNameW(nullptr, own_path, 32768);
  return run_code(argc, argv, own_path);
}
