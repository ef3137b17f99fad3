// korvel-pack's entry point on Windows: the wide arguments, converted to UTF-8 for the rest.
#include <windows.h>

#include <string>
#include <vector>

#include "tool/korvel_pack.h"

// The runtime must not expand wildcards in the arguments.
extern "C" int _CRT_glob = 0;

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), length, nullptr, nullptr);
    arguments.push_back(std::move(text));
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return run_korvel_pack(argc, pointers.data());
}
