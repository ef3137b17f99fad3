// The checks a directory spec must pass before it is packed: its text must name a folder that a
// run makes for itself. Which folders exist where the program runs, the text cannot tell; the
// launcher refuses an existing folder that no run of its own made.
#pragma once
#include <string>
#include <string_view>

// The texts that {VERSION}, {FILE_VERSION} and {PRODUCT_VERSION} stand for.
struct BuildTexts {
  std::u16string version;
  std::u16string file_version;
  std::u16string product_version;
};

// Fails with a usage error unless `spec` parses (balanced braces, known keys only), is
// absolute once expanded (begins with a folder key or a drive), keeps keys whose text the
// caller or the system chooses where they cannot add components to its end, and ends in a
// component with literal text or a per-run key. `shown` is the spec as the user gave it.
// Returns whether the spec holds a per-run key ({PID}, {TIME}, {TIME_US} or {RANDOM}).
bool check_directory_spec(std::string_view shown, const std::u16string& spec, const BuildTexts& texts);

// With --cache: fails with a usage error unless `base` (shown as `shown`), the folder that
// holds the cache's <name> folder, passes the checks above, begins with {CACHE_DIR} or {HOME}
// and holds no per-run key. Returns the spec of the <name> folder: `base`, a backslash, `name`.
std::u16string cache_directory_spec(std::string_view shown, const std::u16string& base,
                                    const std::u16string& name, const BuildTexts& texts);
// Fails with a usage error unless `name` (UTF-8) can be one folder's name: one component that
// Windows and the launcher take, without braces (the spec's placeholders).
void check_cache_name(const std::string& name);
