// The assembler stub and the mingw compiler run that turn kit and block into the executable.
#include "launcher_link.h"

#include <sys/stat.h>

#include <cstdio>

#include "child_process.h"
#include "failure.h"

namespace {

std::string kit_file(const LinkSettings& settings, const std::string& name) {
  return settings.kit_folder + "/" + name;
}

// A GNU as string literal: '"' and '\' are escaped, and every byte outside printable ASCII is
// written as a three-digit octal escape, so any path survives.
std::string assembler_string(const std::string& text) {
  std::string literal = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      literal += escaped;
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

// A global label for a NUL-terminated UTF-16 string, its units as .short values.
std::string wide_string_symbol(const char* symbol, const std::u16string& text) {
  std::string lines = std::string("    .globl ") + symbol + "\n    .p2align 1\n" + symbol + ":\n    .short ";
  for (char16_t unit : text) lines += std::to_string(unsigned{unit}) + ", ";
  return lines + "0\n";
}

}  // namespace

std::string check_link_tools(const LinkSettings& settings) {
  const std::optional<std::string> compiler = find_program(settings.compiler);
  if (!compiler) fail_compiler_not_found(settings.compiler);
  for (const std::string& name : kKitFiles) {
    struct stat info;
    const std::string path = kit_file(settings, name);
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) fail_kit_file_missing(path);
  }
  return *compiler;
}

std::string assembler_stub(const std::string& block_path, uint64_t block_length,
                           const LinkSettings& settings) {
  // x86-64 mingw: C symbols carry no leading underscore.
  return "    .section .rdata,\"dr\"\n"
         "    .globl korvel_attached_data\n"
         "    .p2align 4\n"
         "korvel_attached_data:\n"
         "    .incbin " +
         assembler_string(block_path) +
         "\n"
         "    .globl korvel_attached_data_length\n"
         "    .p2align 3\n"
         "korvel_attached_data_length:\n"
         "    .quad " +
         std::to_string(block_length) + "\n" +
         wide_string_symbol("korvel_directory_spec", settings.directory_spec) +
         wide_string_symbol("korvel_version", settings.version) +
         wide_string_symbol("korvel_file_version", settings.file_version) +
         wide_string_symbol("korvel_product_version", settings.product_version);
}

std::vector<std::string> link_arguments(const std::string& stub_path, const LinkSettings& settings,
                                        const std::string& output_path) {
  // No time stamp in the PE header, so that the same inputs link to the same bytes. Sections
  // start on page boundaries in the file too: wine maps such an image straight from the file,
  // but copies any section that is not page-aligned there into private memory when the image
  // loads, the whole attached data included, in the parent and again in the child.
  std::vector<std::string> arguments = {"-static",
                                        "-municode",
                                        settings.console ? "-mconsole" : "-mwindows",
                                        "-s",
                                        "-Wl,--no-insert-timestamp",
                                        "-Wl,--file-alignment,4096",
                                        "-o",
                                        output_path,
                                        stub_path};
  for (const std::string& name : kKitFiles) arguments.push_back(kit_file(settings, name));
  return arguments;
}

void link_launcher(const std::string& compiler_path, const std::string& stub_path,
                   const LinkSettings& settings, const std::string& output_path) {
  const ProgramResult result = run_program(compiler_path, link_arguments(stub_path, settings, output_path));
  if (!result.exited) fail_compiler_signal(compiler_path, result.code);
  if (result.code != 0) fail_compiler_exit_status(compiler_path, result.code);
}
