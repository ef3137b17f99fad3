// The resource section (.rsrc) of a packed executable, built from a list of resources. It is laid
// out as windres lays out a compiled .rc and ld then places it, so that the two can be compared
// byte for byte: the directory tables in pre-order (root, then each type's table followed by its
// names' language tables), then the data entries in the same order, then the data, each item
// and the section's end on 8-byte boundaries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/read_result.h"

inline constexpr uint16_t kRtIcon = 3;
inline constexpr uint16_t kRtGroupIcon = 14;
inline constexpr uint16_t kRtVersion = 16;
inline constexpr uint16_t kRtManifest = 24;
// windres's default language, and the one the launcher's manifest has always carried.
inline constexpr uint16_t kLanguageEnglishUnitedStates = 0x0409;

struct Resource {
  uint16_t type;
  uint16_t id;
  uint16_t language;
  std::vector<unsigned char> data;
};

// The section's bytes for `resources` (each type, id and language at most once) when the section
// starts at `section_rva`: the data entries hold RVAs.
std::vector<unsigned char> build_resource_section(std::vector<Resource> resources, uint32_t section_rva);

// Reads what such a tree holds, as hostile data (--list): the data of the first resource of
// `type` (its first name or id, its first language) in `directory`, the bytes from the start of
// the resource directory, which lies at `directory_rva`, to the end of its section. Nothing when
// there is none; the problem says which table, data entry or data lies outside `directory`.
ReadResult<std::optional<std::vector<unsigned char>>> find_first_resource(
    const std::vector<unsigned char>& directory, uint32_t directory_rva, uint16_t type);
