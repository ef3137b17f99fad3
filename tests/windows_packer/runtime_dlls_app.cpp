// A main library built with mingw-w64's defaults: its C++ runtime comes as DLLs
// (libstdc++-6.dll and those it needs), which korvel-pack has to add beside it.
#include <korvel/run_code.h>

#include <cstdio>
#include <sstream>

int run_code(int argc, wchar_t**, const wchar_t*) {
  std::ostringstream text;
  text << "the C++ runtime came along, " << argc << " arguments";
  std::puts(text.str().c_str());
  return 40 + argc;
}
