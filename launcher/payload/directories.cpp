// Directory creation, top-down from the first existing ancestor. The memo starts with
// the user's profile folder, so walks up from a per-run directory below it stop there.
#include "payload/directories.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/bounded_text.h"
#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "base/long_path.h"
#include "base/process_state.h"
#include "base/system_calls.h"
#include "paths/spec_expansion.h"

namespace {

constexpr wchar_t kHomeSpec[] = L"{HOME}";

size_t g_memo_count = 0;
const wchar_t* g_memo[kDirectoryMemoCapacity];

void remember_directory(const wchar_t* path) {
  if (g_memo_count >= kDirectoryMemoCapacity) return;
  // An entry that cannot be copied is simply not remembered; answers stay correct.
  if (const wchar_t* copy = _wcsdup(path)) g_memo[g_memo_count++] = copy;
}

void seed_memo() {
  wchar_t home[kPathCapacity];
  if (!expand_spec(home, kHomeSpec, kPathCapacity)) fail_spec_expansion(kHomeSpec);
  remember_directory(home);
}

}  // namespace

void note_existing_directory(const wchar_t* path) {
  if (g_memo_count == 0) seed_memo();
  remember_directory(path);
}

bool ensure_directory(const wchar_t* path, int* created) {
  if (g_memo_count == 0) seed_memo();
  for (size_t i = 0; i < g_memo_count; ++i) {
    if (wcscmp(g_memo[i], path) == 0) return true;
  }
  if (path[0] != L'\0' && path[1] == L':' && path[2] == L'\0') return true;  // a drive
  // Created through the "\\?\" form: plain paths stop at 248 units for directories where
  // long paths are not enabled.
  wchar_t long_path[kPathCapacity + kLongPathPrefixRoom];
  make_long_path(long_path, path, kPathCapacity + kLongPathPrefixRoom);
  const bool made = g_system_calls.CreateDirectoryW(long_path, /*lpSecurityAttributes=*/nullptr);
  const bool exists = made || GetLastError() == ERROR_ALREADY_EXISTS;
  if (made && created != nullptr) ++*created;
  if (exists) remember_directory(path);
  return exists;
}

bool create_parent_directories(const wchar_t* path, int* created) {
  // Each level keeps its own copy, on the heap: names may pass through hundreds of
  // missing directories, more than the stack could hold copies of.
  auto* parent = static_cast<wchar_t*>(malloc(kPathCapacity * sizeof(wchar_t)));
  if (parent == nullptr) terminate_abnormally();
  copy_bounded(parent, path, kPathCapacity);
  wchar_t* cut = nullptr;
  for (size_t i = wcslen(parent); i-- > 1;) {
    if (parent[i] == L'\\') {
      cut = parent + i;
      break;
    }
  }
  bool exists = true;
  if (cut != nullptr) {
    *cut = L'\0';
    exists = ensure_directory(parent, created);
    if (!exists) {
      create_parent_directories(parent, created);
      exists = ensure_directory(parent, created);
    }
  }
  free(parent);
  return exists;
}
