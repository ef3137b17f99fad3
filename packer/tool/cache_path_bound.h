// Whether the launcher can ever make the cache directory of a cache spec: the path it builds
// from the spec must fit its path buffer and each folder name must fit Windows' 255 units.
#pragma once
#include <string>
#include <string_view>

#include "tool/spec_checks.h"

// Fails with one usage error when `spec`, the spec of the cache's <name> folder (shown as
// `shown`, the --directory-spec given), makes a folder name longer than 255 UTF-16 units or a
// path that, however short its leading folder key expands, cannot fit the launcher's buffer
// together with the payload id and the name of its staging folder beside it.
void check_cache_directory_fits(std::string_view shown, const std::u16string& spec, const BuildTexts& texts);
