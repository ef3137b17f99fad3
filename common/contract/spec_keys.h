// The keys of a directory spec and what kind of value each stands for. Header-only and free
// of system headers, so the packer checks a spec against the very list the launcher expands.
#pragma once

enum class SpecKey {
  temp,
  home,
  cache_dir,
  program_dir,
  program,
  program_base,
  pid,
  time,
  time_us,
  random,
  version,
  file_version,
  product_version,
};

// What a key's value is, as far as where it may stand in a spec matters.
enum class SpecKeyKind {
  folder,          // an absolute folder of the system or the user: TEMP, HOME, CACHE_DIR
  program_folder,  // PROGRAM_DIR: the folder of the program as it was invoked
  program_text,    // PROGRAM, PROGRAM_BASE: the program as invoked, backslashes included
  per_run,         // PID, TIME, TIME_US, RANDOM: new in every parent run
  build_text,      // VERSION, FILE_VERSION, PRODUCT_VERSION: fixed when the executable is packed
};

struct SpecKeyName {
  const char* name;
  SpecKey key;
  SpecKeyKind kind;
};

inline constexpr SpecKeyName kSpecKeys[] = {
    {"TEMP", SpecKey::temp, SpecKeyKind::folder},
    {"PROGRAM", SpecKey::program, SpecKeyKind::program_text},
    {"PROGRAM_BASE", SpecKey::program_base, SpecKeyKind::program_text},
    {"PROGRAM_DIR", SpecKey::program_dir, SpecKeyKind::program_folder},
    {"PID", SpecKey::pid, SpecKeyKind::per_run},
    {"HOME", SpecKey::home, SpecKeyKind::folder},
    {"CACHE_DIR", SpecKey::cache_dir, SpecKeyKind::folder},
    {"VERSION", SpecKey::version, SpecKeyKind::build_text},
    {"FILE_VERSION", SpecKey::file_version, SpecKeyKind::build_text},
    {"PRODUCT_VERSION", SpecKey::product_version, SpecKeyKind::build_text},
    {"RANDOM", SpecKey::random, SpecKeyKind::per_run},
    {"TIME_US", SpecKey::time_us, SpecKeyKind::per_run},
    {"TIME", SpecKey::time, SpecKeyKind::per_run},
};

// The key that `name` (ending at its first zero unit) names, ASCII letters matching in
// either case and every other unit exactly; null for any other name, the empty one included.
template <typename Unit>
const SpecKeyName* find_spec_key(const Unit* name) {
  auto lower = [](unsigned long unit) { return unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit; };
  for (const SpecKeyName& key : kSpecKeys) {
    const Unit* given = name;
    const char* known = key.name;
    while (*known != 0 &&
           lower(static_cast<unsigned long>(*given)) == lower(static_cast<unsigned char>(*known))) {
      ++given;
      ++known;
    }
    if (*known == 0 && *given == 0) return &key;
  }
  return nullptr;
}
