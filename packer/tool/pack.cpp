// Order of a pack: the checks of the options and the output come before anything is read but
// the main program's headers (its subsystem chooses the template), and every check that needs no
// compression comes before the compression.
#include "tool/pack.h"

#include "base/messages.h"
#include "base/pending_output.h"
#include "base/text.h"
#include "contract/cache_file_names.h"
#include "dependencies/dll_closure.h"
#include "dependencies/main_program.h"
#include "image/launcher_template.h"
#include "image/packed_image.h"
#include "payload/block_writer.h"
#include "payload/entry_names.h"
#include "payload/source_tree.h"
#include "resources/icon_file.h"
#include "resources/splash_image.h"
#include "resources/version_resource.h"
#include "tool/cache_path_bound.h"
#include "tool/main_command.h"
#include "tool/spec_checks.h"
#include "tool/output_checks.h"
#include "tool/progress_line.h"
#include "tool/report.h"
#include "tool/template_location.h"

namespace {

// Longest version information string; the whole resource must stay below 64 KiB.
constexpr size_t kMaxVersionStringUnits = 1023;

std::u16string wide_setting(const std::string& option, const std::string& text, size_t limit) {
  const std::optional<std::u16string> units = utf8_to_utf16(text);
  if (!units) fail_value_not_utf8(option);
  if (units->size() > limit) fail_text_too_long(option, units->size(), limit);
  return *units;
}

// The cache's name: --cache-name, or the output's file name without its extension.
std::u16string cache_name(const PackOptions& options) {
  const std::string name =
      options.cache_name.empty() ? utf8_path(host_path(options.output_path).stem()) : options.cache_name;
  check_cache_name(name);
  return wide_setting("--cache-name", name, kMaxDirectorySpecUnits);
}

// The texts of the launcher's section; the directory spec must name a folder that a run makes.
// With --cache the spec stored is that of the cache's <name> folder.
SectionTexts section_texts(const PackOptions& options) {
  SectionTexts texts{wide_setting("--directory-spec", options.directory_spec, kMaxDirectorySpecUnits),
                     wide_setting("--version", options.version, kMaxVersionUnits),
                     wide_setting("--file-version", options.file_version, kMaxVersionUnits),
                     wide_setting("--product-version", options.product_version, kMaxVersionUnits)};
  const BuildTexts build{texts.version, texts.file_version, texts.product_version};
  if (options.cache) {
    texts.directory_spec =
        cache_directory_spec(options.directory_spec, texts.directory_spec, cache_name(options), build);
    check_cache_directory_fits(options.directory_spec, texts.directory_spec, build);
    // The launcher appends a backslash and the payload id's 32 digits.
    if (texts.directory_spec.size() + 1 + kPayloadIdTextLength > kMaxDirectorySpecUnits) {
      fail_text_too_long("--directory-spec", texts.directory_spec.size() + 1 + kPayloadIdTextLength,
                         kMaxDirectorySpecUnits);
    }
  } else if (!check_directory_spec(options.directory_spec, texts.directory_spec, build)) {
    warn_directory_spec_shared(options.directory_spec);
  }
  return texts;
}

uint32_t window_flags(const PackOptions& options) {
  return (options.splash_path.empty() ? 0 : KORVEL_WINDOW_SPLASH) |
         (options.error_dialog ? KORVEL_WINDOW_ERROR_DIALOG : 0);
}

uint32_t cache_flags(const PackOptions& options) {
  if (!options.cache) return 0;
  return KORVEL_CACHE_ENABLED | (options.cache_verify ? KORVEL_CACHE_VERIFY : 0);
}

VersionInfo version_info(const PackOptions& options, const SectionTexts& texts) {
  VersionInfo info;
  info.file_version = numeric_version("--file-version", options.file_version);
  info.product_version = numeric_version("--product-version", options.product_version);
  const std::filesystem::path output = host_path(options.output_path);
  VersionStrings& s = info.strings;
  s.company_name = wide_setting("--company", options.company, kMaxVersionStringUnits);
  s.file_description = wide_setting("--description", options.description, kMaxVersionStringUnits);
  s.product_name = wide_setting("--product-name", options.product_name, kMaxVersionStringUnits);
  s.legal_copyright = wide_setting("--copyright", options.copyright, kMaxVersionStringUnits);
  s.file_version = texts.file_version;
  s.product_version = texts.product_version;
  s.original_filename = wide_setting("--output", utf8_path(output.filename()), kMaxVersionStringUnits);
  s.internal_name = wide_setting("--output", utf8_path(output.stem()), kMaxVersionStringUnits);
  return info;
}

// A cache directory holds the launcher's record and lock file at its top.
void refuse_cache_file_names(const std::vector<SourceFile>& files) {
  for (const char* taken : {KORVEL_CACHE_RECORD_NAME, KORVEL_CACHE_LOCK_NAME}) {
    const std::u16string folded =
        fold_letter_case(std::u16string(taken, taken + std::char_traits<char>::length(taken)));
    for (const SourceFile& file : files) {
      if (fold_letter_case(file.entry_name) == folded) fail_name_cache_file(file.relative_path, taken);
    }
  }
}

std::vector<unsigned char> bytes_of(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// The launcher's subsystem: as the options say, else an executable main program's own, so that
// a console program keeps its console and a GUI program shows none; GUI for a library.
bool console_subsystem(const PackOptions& options, const MainProgramFile& main) {
  if (options.console || options.gui) return options.console;
  return is_console_executable(main);
}

// The files to pack; the input's empty folders are reported, since no entry can carry them.
std::vector<SourceFile> source_files(const PackOptions& options) {
  SourceTree tree = collect_source_tree(options.input_folder, options.main_library, options.excludes);
  for (const std::string& folder : tree.empty_folders) report_empty_folder(folder);
  return std::move(tree.files);
}

PackSummary summary_of(const std::vector<SourceFile>& files, OutputFile& output) {
  PackSummary summary;
  summary.files = files.size();
  for (const SourceFile& file : files) summary.input_bytes += file.size;
  summary.output_bytes = output.bytes_written();
  return summary;
}

// What will run besides the main program: every DLL it needs. Refused unless each of them loads;
// those found in --dll-search folders join the payload beside the main program.
std::vector<SourceFile> with_needed_dlls(const PackOptions& options, std::vector<SourceFile> files,
                                         const MainProgramFile& main) {
  DllClosure closure = resolve_dll_closure(files, options.dlls, &main.image);
  std::vector<SourceFile> added;
  for (AddedDll& dll : closure.added) {
    report_added_dll(dll.file.relative_path, dll.folder);
    added.push_back(std::move(dll.file));
  }
  std::vector<std::string> refusals;
  for (const DllProblem& problem : closure.problems) {
    if (problem.missing && options.dlls.allow_missing)
      warn_missing_dll(problem.text);
    else
      refusals.push_back(problem.text);
  }
  if (!refusals.empty()) fail_dlls(refusals);
  return add_source_files(std::move(files), std::move(added));
}

PackSummary pack_executable(const PackOptions& options, const CompressionSettings& compression) {
  refuse_batch_main_program(options.main_library);
  const SectionTexts texts = section_texts(options);
  MainCommand main_command = main_command_of(options);
  const VersionInfo version = version_info(options, texts);
  const MainProgramFile main =
      read_main_program(utf8_path(host_path(options.input_folder) / host_path(options.main_library)));
  const std::string template_file = template_path(options.templates_folder, console_subsystem(options, main));
  std::vector<ReadFile> read_files = {ReadFile{"template", template_file}};
  if (!options.icon_path.empty()) read_files.push_back(ReadFile{"icon", options.icon_path});
  if (!options.splash_path.empty()) read_files.push_back(ReadFile{"splash image", options.splash_path});
  check_output_path("--output", options.output_path, options.input_folder, read_files);
  if (!options.force) check_output_replaceable(options.output_path);
  std::vector<Resource> resources = {
      Resource{kRtManifest, 1, kLanguageEnglishUnitedStates, bytes_of(manifest_text(options.manifest))},
      Resource{kRtVersion, 1, kLanguageEnglishUnitedStates, version_resource_data(version)},
  };
  if (!options.icon_path.empty()) {
    for (Resource& resource : read_icon_file(options.icon_path).resources)
      resources.push_back(std::move(resource));
  }
  if (!options.splash_path.empty()) resources.push_back(read_splash_file(options.splash_path));
  const LauncherTemplate image = read_launcher_template(template_file);
  std::vector<SourceFile> files = source_files(options);
  const MainProgramKind main_kind = check_main_program(files.front(), main);
  files = with_needed_dlls(options, std::move(files), main);
  if (options.cache) refuse_cache_file_names(files);

  const std::vector<unsigned char> resource_section =
      build_resource_section(std::move(resources), image.resources().VirtualAddress);
  PendingOutput executable(options.output_path, NewFileKind::executable);
  write_packed_executable(
      image, resource_section, texts,
      [&](OutputFile& output, uint64_t largest) {
        return write_attached_block(files, compression, output, largest);
      },
      executable.file(),
      HeaderSettings{cache_flags(options), main_kind, options.failure_exit_code, window_flags(options),
                     options.splash_path.empty() ? 0u : static_cast<uint32_t>(options.splash_timeout),
                     options.splash_path.empty() ? 0u : static_cast<uint32_t>(options.splash_delay),
                     std::move(main_command)});
  const PackSummary summary = summary_of(files, executable.file());
  executable.commit();
  return summary;
}

PackSummary pack_block(const PackOptions& options, const CompressionSettings& compression) {
  check_output_path("--block-output", options.block_output_path, options.input_folder);
  const std::vector<SourceFile> files = source_files(options);
  PendingOutput block(options.block_output_path, NewFileKind::data);
  write_attached_block(files, compression, block.file(), UINT64_MAX);
  const PackSummary summary = summary_of(files, block.file());
  block.commit();
  return summary;
}

}  // namespace

PackSummary pack(const PackOptions& options) {
  ProgressLine progress(options.show_progress);
  const CompressionSettings compression{options.level, options.threads, options.window_log_cap,
                                        progress.observer()};
  switch (options.mode) {
    case Mode::pack_executable:
      return pack_executable(options, compression);
    case Mode::pack_block:
      return pack_block(options, compression);
    case Mode::list:
    case Mode::extract:
      break;
  }
  fail_internal("pack() was asked to list or extract");
}
