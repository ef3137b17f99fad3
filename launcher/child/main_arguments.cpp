// Expanding the main command's texts, as korvel-pack checked them: {APP}, {{ and }} are the
// only brace sequences in them.
#include "child/main_arguments.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "contract/section_layout.h"

namespace {

constexpr wchar_t kAppPlaceholder[] = L"" KORVEL_APP_PLACEHOLDER;
constexpr size_t kAppPlaceholderLength = sizeof kAppPlaceholder / sizeof kAppPlaceholder[0] - 1;

// Where each text is expanded before its copy is made: as long as a command line can be.
wchar_t g_expanded_text[kCommandLineCapacity];

bool append_text(wchar_t* output, size_t capacity, size_t* length, const wchar_t* text, size_t count) {
  if (*length + count + 1 > capacity) return false;
  wmemcpy(output + *length, text, count);
  *length += count;
  output[*length] = L'\0';
  return true;
}

}  // namespace

bool expand_main_text(wchar_t* output, size_t capacity, const wchar_t* text, const wchar_t* app_folder) {
  if (capacity == 0) return false;
  size_t length = 0;
  output[0] = L'\0';
  for (const wchar_t* c = text; *c;) {
    bool fits;
    if (wcsncmp(c, kAppPlaceholder, kAppPlaceholderLength) == 0) {
      fits = append_text(output, capacity, &length, app_folder, wcslen(app_folder));
      c += kAppPlaceholderLength;
    } else if ((c[0] == L'{' || c[0] == L'}') && c[1] == c[0]) {
      fits = append_text(output, capacity, &length, c, 1);
      c += 2;
    } else if (c[0] == L'{' || c[0] == L'}') {
      terminate_abnormally();  // a record that korvel-pack did not write
    } else {
      fits = append_text(output, capacity, &length, c, 1);
      c += 1;
    }
    if (!fits) return false;
  }
  return true;
}

const wchar_t* const* expand_main_arguments(const MainCommand& command, const wchar_t* app_folder) {
  auto expanded = static_cast<const wchar_t**>(calloc(command.argument_count + 1, sizeof(wchar_t*)));
  if (expanded == nullptr) fail_allocate_memory();
  const wchar_t* text = command.texts;
  for (uint32_t i = 0; i < command.argument_count; ++i, text = next_main_text(text)) {
    if (!expand_main_text(g_expanded_text, kCommandLineCapacity, text, app_folder))
      fail_launch_child(ERROR_FILENAME_EXCED_RANGE);
    expanded[i] = _wcsdup(g_expanded_text);
    if (expanded[i] == nullptr) fail_allocate_memory();
  }
  return expanded;
}
