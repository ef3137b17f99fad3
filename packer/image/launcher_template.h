// A launcher template as korvel-pack uses it: a finished launcher executable whose last three
// sections are its resources, its base relocations and the launcher's own section. Everything
// before the resources is copied into a packed executable as it is, apart from the pointers into
// the launcher's section, which move with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/read_result.h"
#include "pe/pe_headers.h"

// The two templates of a kit folder.
inline constexpr const char* kGuiTemplateName = "launcher-gui.exe";
inline constexpr const char* kConsoleTemplateName = "launcher-console.exe";

struct LauncherTemplate {
  std::string path;
  std::vector<unsigned char> bytes;  // the whole file
  PeHeaders headers;
  size_t resource_index = 0;    // .rsrc
  size_t relocation_index = 0;  // .reloc, right after it
  size_t launcher_index = 0;    // the launcher's section, the last one
  // File offsets of the 64-bit slots, listed in the base relocations, whose addresses point into
  // the launcher's section; every one points at one of the section's fields.
  std::vector<uint64_t> launcher_pointer_slots;

  const SectionHeader& resources() const { return headers.sections[resource_index]; }
  const SectionHeader& relocations() const { return headers.sections[relocation_index]; }
  const SectionHeader& launcher() const { return headers.sections[launcher_index]; }
};

// Reads the template and checks everything the patching relies on; fails with the file's path
// and the first thing that is wrong.
LauncherTemplate read_launcher_template(const std::string& path);
// The same checks on `bytes`, the whole file `path`.
ReadResult<LauncherTemplate> check_launcher_template(std::string path, std::vector<unsigned char> bytes);
