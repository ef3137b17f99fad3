// Command-line rebuilding for the child process.
#include "child/command_line.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/failure_catalogue.h"
#include "base/process_state.h"
#include "base/system_libraries.h"
#include "child/main_arguments.h"
#include "contract/argument_quoting.h"
#include "paths/executable_path.h"

wchar_t g_child_command_line[kCommandLineCapacity];

namespace {

void append_char(wchar_t* line, size_t capacity, size_t* length, wchar_t c) {
  if (*length + 2 > capacity) terminate_abnormally();
  line[(*length)++] = c;
  line[*length] = L'\0';
}

}  // namespace

const wchar_t* get_module_path() {
  const wchar_t* path = get_executable_path(/*resolve=*/false);
  // No path at all: no child could be started from it. A longer one than the launcher's other
  // paths may be (kPathCapacity) ends the run as well.
  if (path[0] == L'\0' || wcslen(path) >= kPathCapacity) terminate_abnormally();
  return path;
}

size_t quoted_length(const wchar_t* argument) {
  if (argument == nullptr) terminate_abnormally();
  size_t length = 0;
  quote_argument(argument, [&](wchar_t, size_t count) { length += count; });
  return length;
}

void append_quoted_argument(wchar_t* line, size_t capacity, size_t* length, const wchar_t* argument) {
  if (argument == nullptr) terminate_abnormally();
  quote_argument(argument, [&](wchar_t c, size_t count) {
    for (size_t i = 0; i < count; ++i) append_char(line, capacity, length, c);
  });
}

bool write_child_command_line(wchar_t* const* arguments, size_t count) {
  size_t needed = 0;
  for (size_t i = 0; i < count; ++i) needed += (i > 0 ? 1 : 0) + quoted_length(arguments[i]);
  if (needed >= kCommandLineCapacity) return false;
  size_t length = 0;
  g_child_command_line[0] = L'\0';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) append_char(g_child_command_line, kCommandLineCapacity, &length, L' ');
    append_quoted_argument(g_child_command_line, kCommandLineCapacity, &length, arguments[i]);
  }
  return true;
}

void build_child_command_line(const wchar_t* program_path, const MainCommand& command) {
  int count = 0;
  SplitCommandLineFunction split = shell_command_line_to_argv();
  wchar_t** arguments = split ? split(GetCommandLineW(), &count) : nullptr;
  // Without the split the child's arguments cannot be rebuilt; starting it without them
  // would run the application on the wrong input.
  if (arguments == nullptr || count < 1) terminate_abnormally();
  arguments[0] = const_cast<wchar_t*>(program_path);
  if (command.argument_count == 0) {
    if (!write_child_command_line(arguments, static_cast<size_t>(count))) terminate_abnormally();
    return;
  }
  // The main program's own arguments go between argument 0 and the caller's. A line that
  // grows too long with them is the packed command's doing, not a fault: the launch fails.
  const size_t total = command.argument_count + static_cast<size_t>(count);
  auto line = static_cast<wchar_t**>(calloc(total, sizeof(wchar_t*)));
  if (line == nullptr) fail_allocate_memory();
  const wchar_t* const* main_arguments = expand_main_arguments(command, g_target_directory);
  line[0] = arguments[0];
  for (uint32_t i = 0; i < command.argument_count; ++i) line[1 + i] = const_cast<wchar_t*>(main_arguments[i]);
  for (int i = 1; i < count; ++i) line[command.argument_count + static_cast<size_t>(i)] = arguments[i];
  if (!write_child_command_line(line, total)) fail_launch_child(ERROR_FILENAME_EXCED_RANGE);
}
