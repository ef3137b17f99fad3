// Links the launcher from the kit with the attached data block and the build settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the kit folder must hold, in the order they go to the linker.
inline const std::vector<std::string> kKitFiles = {"korvel_manifest.o", "libkorvel_launcher.a",
                                                   "libkorvel_zstd.a"};

struct LinkSettings {
  std::string compiler;  // mingw C++ driver: a name looked up on PATH, or a path
  std::string kit_folder;
  bool console = false;  // console subsystem instead of GUI
  std::u16string directory_spec;
  std::u16string version;
  std::u16string file_version;
  std::u16string product_version;
};

// Checks, before anything is compressed, that linking can run: the compiler is found and every
// kit file is there. Returns the compiler's path.
std::string check_link_tools(const LinkSettings& settings);

// The assembler source that defines the launcher's build-time constants: the block (included
// from `block_path` with .incbin, so its size costs nothing to compile), its length, and the
// four NUL-terminated UTF-16 texts.
std::string assembler_stub(const std::string& block_path, uint64_t block_length,
                           const LinkSettings& settings);

// Argument list (without argv[0]) for the compiler run that makes `output_path`.
std::vector<std::string> link_arguments(const std::string& stub_path, const LinkSettings& settings,
                                        const std::string& output_path);

// Runs the compiler; fails if it cannot be started or does not succeed.
void link_launcher(const std::string& compiler_path, const std::string& stub_path,
                   const LinkSettings& settings, const std::string& output_path);
