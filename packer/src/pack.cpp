// Order of a pack: every check that needs no compression comes before the compression.
#include "pack.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "attached_block.h"
#include "directory_spec.h"
#include "failure.h"
#include "interrupt_cleanup.h"
#include "launcher_link.h"
#include "pending_output.h"
#include "source_tree.h"
#include "utf16.h"

namespace {

std::u16string wide_setting(const std::string& option, const std::string& text) {
  const std::optional<std::u16string> units = utf8_to_utf16(text);
  if (!units) fail_value_not_utf8(option);
  return *units;
}

LinkSettings link_settings(const PackOptions& options) {
  if (options.kit_folder.empty()) fail_kit_not_given();
  LinkSettings settings;
  settings.compiler = options.compiler;
  settings.kit_folder = options.kit_folder;
  settings.console = options.console;
  settings.directory_spec = wide_setting("--directory-spec", options.directory_spec);
  settings.version = wide_setting("--version", options.version);
  settings.file_version = wide_setting("--file-version", options.file_version);
  settings.product_version = wide_setting("--product-version", options.product_version);
  const BuildTexts texts{settings.version, settings.file_version, settings.product_version};
  if (!check_directory_spec(options.directory_spec, settings.directory_spec, texts)) {
    warn_directory_spec_shared(options.directory_spec);
  }
  return settings;
}

void write_text_file(const std::string& path, const std::string& text) {
  OutputFile file(path);
  file.write(text.data(), text.size());
  file.close();
}

}  // namespace

void pack(const PackOptions& options) {
  const CompressionSettings compression{options.level, options.threads, options.show_progress};
  if (!options.block_output_path.empty()) {
    check_output_folder(options.block_output_path);
    const std::vector<SourceFile> files = collect_source_files(options.input_folder, options.main_library);
    PendingOutput block(options.block_output_path);
    write_attached_block(files, compression, block.temporary_path());
    block.commit();
    return;
  }

  const LinkSettings link = link_settings(options);
  const std::string compiler_path = check_link_tools(link);
  check_output_folder(options.output_path);
  const std::vector<SourceFile> files = collect_source_files(options.input_folder, options.main_library);
  TemporaryFolder work;
  const std::string block_path = work.file("block.bin");
  const std::string stub_path = work.file("stub.S");
  const uint64_t block_length = write_attached_block(files, compression, block_path);
  write_text_file(stub_path, assembler_stub(block_path, block_length, link));
  PendingOutput executable(options.output_path);
  link_launcher(compiler_path, stub_path, link, executable.temporary_path());
  executable.commit();
}

int run_korvel_pack(int argc, char** argv) {
  try {
    PackOptions options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (options.show_help) {
      std::fputs(kUsageText, stdout);
      return kExitSuccess;
    }
    options.show_progress = isatty(STDERR_FILENO) == 1;
    remove_temporaries_on_interrupt();
    pack(options);
    return kExitSuccess;
  } catch (const PackFailure& failure) {
    std::fprintf(stderr, "korvel-pack: %s\n", failure.message.c_str());
    return failure.exit_code;
  } catch (const std::exception& unexpected) {
    std::fprintf(stderr, "korvel-pack: %s\n", internal_error_message(unexpected.what()).c_str());
    return kExitBadInput;
  }
}
