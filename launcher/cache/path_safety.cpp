// The cache path's safety: no junction or link on the way to the cache directory, and no cache
// directory of another user's.
#include "cache/path_safety.h"

#include <windows.h>

#include <cwchar>

#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/failure_catalogue.h"
#include "base/folder_security.h"
#include "base/long_path.h"
#include "base/system_calls.h"
#include "paths/spec_expansion.h"

namespace {
constexpr size_t kLongCapacity = kPathCapacity + kLongPathPrefixRoom;
}  // namespace

void refuse_links_below_root(const wchar_t* cache_directory) {
  wchar_t root_spec[kPathCapacity];
  wchar_t root[kPathCapacity];
  const wchar_t* close = wcschr(korvel_directory_spec, L'}');
  size_t root_length = 0;
  if (korvel_directory_spec[0] == L'{' && close != nullptr &&
      static_cast<size_t>(close - korvel_directory_spec) + 2 < kPathCapacity) {
    const size_t spec_length = static_cast<size_t>(close - korvel_directory_spec) + 1;
    wmemcpy(root_spec, korvel_directory_spec, spec_length);
    root_spec[spec_length] = L'\0';
    if (expand_spec(root, root_spec, kPathCapacity)) root_length = wcslen(root);
  }
  if (root_length == 0 || _wcsnicmp(root, cache_directory, root_length) != 0 ||
      cache_directory[root_length] != L'\\') {
    root_length = 2;  // no such root: every folder after the drive
  }
  wchar_t prefix[kPathCapacity];
  wchar_t long_prefix[kLongCapacity];
  for (size_t i = root_length + 1;; ++i) {
    if (cache_directory[i] != L'\\' && cache_directory[i] != L'\0') continue;
    wmemcpy(prefix, cache_directory, i);
    prefix[i] = L'\0';
    make_long_path(long_prefix, prefix, kLongCapacity);
    const DWORD attributes = g_system_calls.GetFileAttributesW(long_prefix);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;  // nothing further exists yet
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) fail_cache_path_link();
    if (cache_directory[i] == L'\0') return;
  }
}

void refuse_another_owner(const wchar_t* long_directory) {
  if (folder_owner(long_directory) == FolderOwner::other) fail_cache_not_owned();
}
