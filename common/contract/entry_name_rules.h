// Which entry names may be unpacked: relative paths that stay below the target directory.
// Header-only and free of system headers, so the packer applies the very same rule.
#pragma once

// Safe: one or more non-empty components separated by single backslashes, none of them
// "." or "..", and no forward slash (another separator), no colon (a drive, or an
// alternate data stream of a file) and no unit below 0x20 anywhere. `name` ends at its
// first zero unit.
template <typename Unit>
bool is_safe_entry_name(const Unit* name) {
  if (name[0] == 0) return false;
  const Unit* component = name;
  for (const Unit* c = name;; ++c) {
    const unsigned long unit = static_cast<unsigned long>(*c);
    if (unit == 0 || unit == '\\') {
      const long length = static_cast<long>(c - component);
      if (length == 0) return false;  // leading, doubled or trailing backslash
      if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.'))) return false;
      if (unit == 0) return true;
      component = c + 1;
    } else if (unit < 0x20 || unit == '/' || unit == ':') {
      return false;
    }
  }
}
