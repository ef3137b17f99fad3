// The launcher's own executable path, as reported or in canonical form, and the two
// canonicalisation steps the role decision also applies to another process's image.
#pragma once
#include <cstddef>

#include "base/capacities.h"

// Our executable's path as GetModuleFileNameW reports it, into `destination` (a buffer of
// `capacity`); returns its length, 0 when the system gave none. A path the buffer cut short
// ends the process abnormally: it would name another file, or none. The one place that asks.
size_t read_module_path(wchar_t* destination, size_t capacity);
// resolve off: as GetModuleFileNameW reports it; on: final path, no "\\?\" prefix,
// directory part in short form. Computed once per variant.
const wchar_t* get_executable_path(bool resolve);
void resolve_final_path(wchar_t* destination, const wchar_t* source, size_t capacity, bool resolve);
// The "\\?\" rules applied to a final path in `destination`: a prefixed path whose rest
// is `source` becomes `source`, a drive path loses the prefix, "\\?\UNC\" becomes "\\",
// any other prefixed path stays. `source` is the path asked about; it may be the same buffer.
void remove_final_path_prefix(wchar_t* destination, const wchar_t* source, size_t capacity);
void shorten_directory_part(wchar_t* path, size_t capacity);
