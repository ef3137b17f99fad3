// Bounded copies into fixed wide buffers: text that does not fit ends the process.
// A capacity always counts the terminating NUL.
#pragma once
#include <cstddef>

void copy_bounded(wchar_t* destination, const wchar_t* source, size_t capacity);
// Appends after the text already in `destination`.
void append_bounded(wchar_t* destination, const wchar_t* text, size_t capacity);
