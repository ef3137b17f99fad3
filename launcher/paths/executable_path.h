// The launcher's own executable path, as reported or in canonical form, and the two
// canonicalisation steps the role decision also applies to another process's image.
#pragma once
#include <cstddef>

inline constexpr size_t kExecutablePathCapacity = 4097;

// resolve off: as GetModuleFileNameW reports it; on: final path, no "\\?\" prefix,
// directory part in short form. Computed once per variant.
const wchar_t* get_executable_path(bool resolve);
void resolve_final_path(wchar_t* destination, const wchar_t* source, size_t capacity, bool resolve);
void shorten_directory_part(wchar_t* path, size_t capacity);
