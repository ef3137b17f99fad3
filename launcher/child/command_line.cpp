// Command-line rebuilding for the child process.
#include "child/command_line.h"

#include <windows.h>

#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/process_state.h"
#include "base/system_libraries.h"
#include "paths/executable_path.h"

wchar_t g_child_command_line[kCommandLineCapacity];

namespace {

// Characters that make CommandLineToArgvW split or unquote an argument.
constexpr wchar_t kQuotingSet[] = L" \t\n\v\"";

void append_char(wchar_t* line, size_t capacity, size_t* length, wchar_t c) {
  if (*length + 2 > capacity) terminate_abnormally();
  line[(*length)++] = c;
  line[*length] = L'\0';
}

void append_backslashes(wchar_t* line, size_t capacity, size_t* length, size_t count) {
  for (size_t i = 0; i < count; ++i) append_char(line, capacity, length, L'\\');
}

}  // namespace

const wchar_t* get_module_path() {
  const wchar_t* path = get_executable_path(/*resolve=*/false);
  // No path at all: no child could be started from it. A longer one than the launcher's other
  // paths may be (kPathCapacity) ends the run as well.
  if (path[0] == L'\0' || wcslen(path) >= kPathCapacity) terminate_abnormally();
  return path;
}

void append_quoted_argument(wchar_t* line, size_t capacity, size_t* length, const wchar_t* argument) {
  if (argument == nullptr) terminate_abnormally();
  // An empty argument written as nothing would vanish on the child's side.
  if (argument[0] != L'\0' && wcspbrk(argument, kQuotingSet) == nullptr) {
    for (const wchar_t* c = argument; *c; ++c) append_char(line, capacity, length, *c);
    return;
  }
  append_char(line, capacity, length, L'"');
  for (const wchar_t* c = argument;;) {
    size_t backslashes = 0;
    while (*c == L'\\') {
      ++backslashes;
      ++c;
    }
    if (*c == L'\0') {
      // Double the run so it does not escape the closing quote.
      append_backslashes(line, capacity, length, 2 * backslashes);
      append_char(line, capacity, length, L'"');
      return;
    }
    // Add n+1 backslashes to total 2n+1 before an inner '"'; other runs stay as they are.
    append_backslashes(line, capacity, length, *c == L'"' ? 2 * backslashes + 1 : backslashes);
    append_char(line, capacity, length, *c);
    ++c;
  }
}

void build_child_command_line(const wchar_t* program_path) {
  int count = 0;
  SplitCommandLineFunction split = shell_command_line_to_argv();
  wchar_t** arguments = split ? split(GetCommandLineW(), &count) : nullptr;
  // Without the split the child's arguments cannot be rebuilt; starting it without them
  // would run the application on the wrong input.
  if (arguments == nullptr || count < 1) terminate_abnormally();
  arguments[0] = const_cast<wchar_t*>(program_path);
  size_t length = 0;
  g_child_command_line[0] = L'\0';
  for (int i = 0; i < count; ++i) {
    if (i > 0) append_char(g_child_command_line, kCommandLineCapacity, &length, L' ');
    append_quoted_argument(g_child_command_line, kCommandLineCapacity, &length, arguments[i]);
  }
}
