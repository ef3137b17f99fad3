// Long-path forms of absolute paths.
#include "base/long_path.h"

#include <cwchar>

#include "base/bounded_text.h"

// The more specific prefixes are tested first, because they also begin with the two backslashes
// that mark a UNC path.
void make_long_path(wchar_t* output, const wchar_t* path, size_t capacity) {
  if (wcsncmp(path, L"\\\\?\\", 4) == 0 || wcsncmp(path, L"\\\\.\\", 4) == 0) {
    copy_bounded(output, path, capacity);
  } else if (wcsncmp(path, L"\\\\", 2) == 0) {
    copy_bounded(output, L"\\\\?\\UNC\\", capacity);
    // Skips the two leading backslashes: \\srv\x becomes \\?\UNC\srv\x.
    append_bounded(output, path + 2, capacity);
  } else {
    copy_bounded(output, L"\\\\?\\", capacity);
    append_bounded(output, path, capacity);
  }
}
