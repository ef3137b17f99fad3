// The two bounded text operations every fixed buffer is filled through.
#include "base/bounded_text.h"

#include <cwchar>

#include "base/abnormal_termination.h"

void copy_bounded(wchar_t* destination, const wchar_t* source, size_t capacity) {
  // Runs forward, so a source further on in the same buffer (a prefix being removed) is safe.
  size_t i = 0;
  for (; source[i]; ++i) {
    if (i + 2 > capacity) terminate_abnormally();
    destination[i] = source[i];
  }
  if (capacity == 0) terminate_abnormally();
  destination[i] = L'\0';
}

void append_bounded(wchar_t* destination, const wchar_t* text, size_t capacity) {
  size_t length = wcslen(destination);
  if (length >= capacity) terminate_abnormally();
  copy_bounded(destination + length, text, capacity - length);
}
