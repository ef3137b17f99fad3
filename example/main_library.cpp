// The example application's main library: greets with a data file from its own unpacked
// folder, shows its arguments and where it was started from, and returns the number of
// arguments it was given as its exit code.
#include <korvel/run_code.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// A console gets the text as UTF-16; a pipe or a file gets UTF-8.
void print(const std::wstring& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring variable(const wchar_t* name) {
  wchar_t value[32768];
  DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring(L"(not set)");
}

// The data folder was unpacked beside the main library.
std::wstring read_greeting(const wchar_t* library_path) {
  std::wstring path = library_path;
  path = path.substr(0, path.rfind(L'\\')) + L"\\data\\greeting.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"(no greeting found at " + path + L")\n";
  char bytes[4096];
  DWORD got = 0;
  ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(file);
  wchar_t text[4096];
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(got), text, 4096);
  return std::wstring(text, static_cast<size_t>(length));
}

}  // namespace

int run_code(int argc, wchar_t** argv, const wchar_t* library_path) {
  print(read_greeting(library_path));
  print(L"Started as:        " + variable(L"KORVEL_ORIGINAL_ARGV0") + L"\n");
  print(L"Executable folder: " + variable(L"KORVEL_ONEFILE_DIRECTORY") + L"\n");
  print(L"Unpacked to:       " + std::wstring(library_path) + L"\n");
  print(L"Arguments:         " + std::to_wstring(argc - 1) + L"\n");
  for (int i = 1; i < argc; ++i) print(L"  [" + std::to_wstring(i) + L"] " + argv[i] + L"\n");
  return argc - 1;
}
