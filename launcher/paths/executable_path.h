// The launcher's own executable path, as reported or in canonical form, and the two
// canonicalisation steps the role decision also applies to another process's image.
#pragma once
#include <cstddef>

#include "base/capacities.h"

// resolve off: as GetModuleFileNameW reports it (empty when the system gives none); on: final
// path, no "\\?\" prefix, directory part in short form. Computed once per variant: the one
// place that asks the system for our path. A path that does not fit ends the process
// abnormally: cut short, it would name another file, or none.
const wchar_t* get_executable_path(bool resolve);
void resolve_final_path(wchar_t* destination, const wchar_t* source, size_t capacity, bool resolve);
// The "\\?\" rules applied to a final path in `destination`: a prefixed path whose rest
// is `source` becomes `source`, a drive path loses the prefix, "\\?\UNC\" becomes "\\",
// any other prefixed path stays. `source` is the path asked about; it may be the same buffer.
void remove_final_path_prefix(wchar_t* destination, const wchar_t* source, size_t capacity);
void shorten_directory_part(wchar_t* path, size_t capacity);
