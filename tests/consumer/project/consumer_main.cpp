// The consumer's main library: prints what shows that its files, its second DLL and its
// arguments arrived, and returns 40 plus the number of arguments.
#include <korvel/run_code.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "greeting.h"

namespace {

// Prints one labelled line per check and returns a number derived from the argument count.
// run_code takes the folder of the library path it is given as its base: the text files are read
// below it, and the folder of the module that holds greeting_text is compared with it. Wide paths
// and arguments go through narrow before printing, so they come out as UTF-8.
std::string narrow(const std::wstring& text) {
  // The length includes the terminator because -1 is passed: "abc" gives 4 and a string of 3
  // bytes. A failed conversion gives 0 and so an empty string.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::string file_text(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  if (!file) return "(missing: " + narrow(path) + ")";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The folder that the loader took greeting.dll from.
std::wstring greeting_folder() {
  HMODULE module = nullptr;
  // The reference count stays unchanged, so no FreeLibrary is owed for this handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&greeting_text), &module);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return folder_of(path);
}

}  // namespace

int run_code(int argc, wchar_t** argv, const wchar_t* library_path) {
  const std::wstring folder = folder_of(library_path);
  std::printf("%s\n", greeting_text());
  std::printf("greeting.dll beside the main library: %s\n",
              _wcsicmp(greeting_folder().c_str(), folder.c_str()) == 0 ? "yes" : "no");
  std::printf("message: %s", file_text(folder + L"\\data\\message.txt").c_str());
  std::printf("nested: %s", file_text(folder + L"\\data\\nested\\deeper.txt").c_str());
  std::printf("notes: %s", file_text(folder + L"\\notes.txt").c_str());
  for (int i = 1; i < argc; ++i) std::printf("argument %d: %s\n", i, narrow(argv[i]).c_str());
  // Element 0 is not counted: two arguments make argc 3 and the result 42.
  return 40 + argc - 1;
}
