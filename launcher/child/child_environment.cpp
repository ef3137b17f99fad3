// Building the child's environment block from ours and the main command's variables.
#include "child/child_environment.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "child/main_arguments.h"

namespace {

// Where "NAME=VALUE" is expanded: Windows takes values of up to 32,767 characters.
wchar_t g_expanded_variable[kEnvironmentValueCapacity];

// The length of an entry's name. Names of the hidden per-drive entries begin with '=' ("=C:").
size_t name_length(const wchar_t* entry) {
  const wchar_t* equals = wcschr(entry + 1, L'=');
  return equals ? static_cast<size_t>(equals - entry) : wcslen(entry);
}

bool same_name(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, static_cast<int>(name_length(a)), b, static_cast<int>(name_length(b)),
                              /*bIgnoreCase=*/TRUE) == CSTR_EQUAL;
}

// The order of a block: the hidden entries first, as they came, then by name, letter case aside.
bool comes_before(const wchar_t* a, const wchar_t* b) {
  const bool a_hidden = a[0] == L'=';
  const bool b_hidden = b[0] == L'=';
  if (a_hidden || b_hidden) return a_hidden && !b_hidden;
  return CompareStringOrdinal(a, static_cast<int>(name_length(a)), b, static_cast<int>(name_length(b)),
                              /*bIgnoreCase=*/TRUE) == CSTR_LESS_THAN;
}

}  // namespace

wchar_t* child_environment_block(const MainCommand& command, const wchar_t* app_folder) {
  if (command.variable_count == 0) return nullptr;
  const wchar_t* text = command.texts;
  for (uint32_t i = 0; i < command.argument_count; ++i) text = next_main_text(text);

  wchar_t* inherited = GetEnvironmentStringsW();
  size_t inherited_count = 0;
  for (const wchar_t* entry = inherited; entry && *entry; entry += wcslen(entry) + 1) ++inherited_count;
  auto entries =
      static_cast<const wchar_t**>(calloc(inherited_count + command.variable_count, sizeof(wchar_t*)));
  if (entries == nullptr) fail_allocate_memory();

  size_t count = 0;
  for (uint32_t i = 0; i < command.variable_count; ++i, text = next_main_text(text)) {
    if (!expand_main_text(g_expanded_variable, kEnvironmentValueCapacity, text, app_folder))
      fail_launch_child(ERROR_FILENAME_EXCED_RANGE);
    entries[count] = _wcsdup(g_expanded_variable);
    if (entries[count] == nullptr) fail_allocate_memory();
    ++count;
  }
  for (const wchar_t* entry = inherited; entry && *entry; entry += wcslen(entry) + 1) {
    bool replaced = false;
    for (size_t i = 0; i < command.variable_count && !replaced; ++i) replaced = same_name(entry, entries[i]);
    if (!replaced) entries[count++] = entry;
  }
  std::stable_sort(entries, entries + count, comes_before);

  size_t units = 1;  // the block's final NUL
  for (size_t i = 0; i < count; ++i) units += wcslen(entries[i]) + 1;
  auto block = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
  if (block == nullptr) fail_allocate_memory();
  wchar_t* at = block;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = wcslen(entries[i]) + 1;
    wmemcpy(at, entries[i], length);
    at += length;
  }
  *at = L'\0';
  if (inherited) FreeEnvironmentStringsW(inherited);
  return block;
}
