// Message texts and exit codes of every failure of korvel-pack.
#include "base/messages.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "system/host_system.h"

namespace {

[[noreturn]] void fail(int exit_code, std::string message) {
  throw PackFailure{exit_code, std::move(message)};
}

[[noreturn]] void fail_usage(std::string message) { fail(kExitUsage, std::move(message) + " (see --help)"); }

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

}  // namespace

const char kInterruptedLine[] = "korvel-pack: interrupted\n";

std::string internal_error_message(std::string_view what) { return "internal error: " + std::string(what); }
void fail_internal(std::string_view what) { fail(kExitBadInput, internal_error_message(what)); }

std::string error_text(int error) {
  return error == kErrorNotRegularFile ? "Not a regular file" : std::strerror(error);
}

void fail_unknown_option(std::string_view argument, std::string_view nearest) {
  fail_usage("unknown option " + quoted(argument) +
             (nearest.empty() ? "" : "; did you mean " + quoted(nearest) + "?"));
}
void fail_missing_value(std::string_view option) {
  fail_usage("option " + std::string(option) + " needs a value");
}
void fail_repeated_option(std::string_view option) {
  fail_usage("option " + std::string(option) + " is given more than once");
}
void fail_missing_option(std::string_view option) {
  fail_usage("option " + std::string(option) + " is required");
}
void fail_empty_value(std::string_view option) {
  fail_usage("option " + std::string(option) + " needs a non-empty value");
}
void fail_value_not_utf8(std::string_view option) {
  fail_usage("the value of " + std::string(option) + " is not valid UTF-8");
}
void fail_bad_number(std::string_view option, std::string_view value, int minimum, int maximum) {
  fail_usage("option " + std::string(option) + " takes a whole number from " + std::to_string(minimum) +
             " to " + std::to_string(maximum) + ", not " + quoted(value));
}
void fail_both_outputs() { fail_usage("give either --output or --block-output, not both"); }
void fail_no_output() { fail_usage("one of --output or --block-output is required"); }
void fail_option_not_for_mode(std::string_view option, std::string_view mode) {
  fail_usage("option " + std::string(option) + " does not go with " + std::string(mode));
}
void fail_both_modes() { fail_usage("give either --list or --extract, not both"); }
void fail_both_subsystems() { fail_usage("give either --console or --gui, not both"); }
void fail_text_too_long(std::string_view option, size_t units, size_t limit) {
  fail_usage("the value of " + std::string(option) + " is " + std::to_string(units) +
             " UTF-16 units long; the launcher holds at most " + std::to_string(limit));
}
void fail_version_part_too_large(std::string_view option, std::string_view value, std::string_view part) {
  fail_usage("the value of " + std::string(option) + ", " + quoted(value) + ", has the part " +
             std::string(part) + ", above 65535, the largest a Windows version number holds");
}

void fail_version_too_many_parts(std::string_view option, std::string_view value) {
  fail_usage("the value of " + std::string(option) + ", " + quoted(value) +
             ", has more than four numbers, the most a Windows version number holds");
}
void fail_main_library_excluded(std::string_view pattern, std::string_view main_library) {
  fail_usage("--exclude " + quoted(pattern) + " matches the main library " + quoted(main_library) +
             ", which every pack needs");
}

void fail_directory_spec_malformed(std::string_view spec, std::string_view why) {
  fail_usage("--directory-spec " + quoted(spec) + " is malformed: " + std::string(why));
}
void fail_directory_spec_unknown_key(std::string_view spec, std::string_view key) {
  fail_usage("--directory-spec " + quoted(spec) + " uses the unknown key '{" + std::string(key) + "}'");
}
void fail_directory_spec_not_absolute(std::string_view spec) {
  fail_usage(
      "--directory-spec " + quoted(spec) +
      " must be absolute: begin it with {TEMP}, {HOME}, {CACHE_DIR}, {PROGRAM_DIR} or a drive such as C:\\");
}
void fail_directory_spec_folder_key_not_first(std::string_view spec, std::string_view key) {
  fail_usage("--directory-spec " + quoted(spec) + " may hold {" + std::string(key) +
             "} only at its very start");
}
void fail_directory_spec_colon(std::string_view spec) {
  fail_usage("--directory-spec " + quoted(spec) +
             " has a colon that does not follow a drive letter, which would name a stream of another file");
}
void fail_directory_spec_program_at_end(std::string_view spec) {
  fail_usage(
      "--directory-spec " + quoted(spec) +
      " ends in a component with {PROGRAM}, {PROGRAM_BASE} or {PROGRAM_DIR}, whose text whoever starts "
      "the program chooses: end it in a component with literal text or a per-run key ({PID}, {TIME}, "
      "{TIME_US} or {RANDOM})");
}
void fail_directory_spec_not_own_folder(std::string_view spec) {
  fail_usage(
      "--directory-spec " + quoted(spec) +
      " ends in a component without literal text or a per-run key, which names the folder it begins with "
      "or one reached through dots: end it in a component with literal text or a per-run key ({PID}, "
      "{TIME}, {TIME_US} or {RANDOM})");
}
void fail_option_needs_cache(std::string_view option) {
  fail_usage("option " + std::string(option) + " needs --cache");
}
void fail_option_needs_splash(std::string_view option) {
  fail_usage("option " + std::string(option) + " needs --splash");
}
void fail_main_text_brace(std::string_view option, std::string_view text, std::string_view key) {
  fail_usage(
      std::string(option) + " " + quoted(text) + " holds " +
      (key.empty() ? std::string("a brace that is not doubled") : quoted(key) + ", which is no placeholder") +
      ": {APP} is the only one, and {{ and }} write one brace");
}
void fail_main_text_nul(std::string_view option) {
  fail_usage("the value of " + std::string(option) + " holds a NUL character, which Windows cannot pass on");
}
void fail_main_command_too_long(size_t units, size_t limit) {
  fail_usage("the main program's command line is at least " + std::to_string(units) +
             " characters long before the caller's arguments; Windows takes at most " +
             std::to_string(limit));
}
void fail_variable_not_assignment(std::string_view text) {
  fail_usage("--environment " + quoted(text) + " is not NAME=VALUE");
}
void fail_variable_name(std::string_view text, std::string_view name) {
  fail_usage("--environment " + quoted(text) + ": " + quoted(name) + " is not a Windows variable name");
}
void fail_variable_reserved(std::string_view text) {
  fail_usage("--environment " + quoted(text) + ": names that begin with KORVEL_ belong to the launcher");
}
void fail_variable_twice(std::string_view name) {
  fail_usage("--environment sets " + quoted(name) + " more than once");
}
void fail_cache_spec_per_run(std::string_view spec) {
  fail_usage("--directory-spec " + quoted(spec) +
             " has a per-run key ({PID}, {TIME}, {TIME_US} or {RANDOM}), which --cache refuses: every run "
             "would unpack into a folder of its own");
}
void fail_cache_spec_base(std::string_view spec) {
  fail_usage("--directory-spec " + quoted(spec) +
             " must begin with {CACHE_DIR} or {HOME} with --cache: temporary folders are emptied by "
             "cleaners under a running application");
}
void fail_cache_name(std::string_view name, std::string_view why) {
  fail_usage("--cache-name " + quoted(name) + " " + std::string(why));
}
void fail_cache_folder_name_too_long(std::string_view name, size_t units, size_t limit) {
  fail_usage("the cache directory's folder name " + quoted(name) + " is " + std::to_string(units) +
             " UTF-16 units long; Windows takes at most " + std::to_string(limit) +
             " in one name (shorten --cache-name or --directory-spec)");
}
void fail_cache_path_too_long(std::string_view spec, size_t units, size_t limit) {
  fail_usage("--directory-spec " + quoted(spec) + " gives a cache directory of at least " +
             std::to_string(units) +
             " UTF-16 units with the launcher's staging name beside it; the launcher holds at most " +
             std::to_string(limit));
}
void fail_output_inside_input(std::string_view option, std::string_view output,
                              std::string_view input_folder) {
  fail_usage(std::string(option) + " " + quoted(output) + " lies inside the input folder " +
             quoted(input_folder) + ": korvel-pack never writes over what it packs");
}
void fail_output_is_read_file(std::string_view option, std::string_view output, std::string_view role,
                              std::string_view file) {
  fail_usage(std::string(option) + " " + quoted(output) + " is the " + std::string(role) + " " +
             quoted(file) + " that korvel-pack reads");
}

std::string directory_spec_shared_warning(std::string_view spec) {
  return "--directory-spec " + quoted(spec) +
         " has no per-run key ({PID}, {TIME}, {TIME_US} or {RANDOM}): every run uses the same folder, and a "
         "run "
         "started while another one is going on ends with \"Error, target directory is in use by another "
         "run.\"";
}
std::string empty_folder_notice(std::string_view folder) {
  return "empty folder " + quoted(folder) + " is not packed: an executable carries files only";
}

void fail_input_folder_missing(std::string_view folder) {
  fail(kExitBadInput, "input folder " + quoted(folder) + " does not exist");
}
void fail_input_not_a_folder(std::string_view folder) {
  fail(kExitBadInput, "input " + quoted(folder) + " is not a folder");
}
void fail_folder_unreadable(std::string_view folder, int error) {
  fail(kExitBadInput, "couldn't read folder " + quoted(folder) + ": " + error_text(error));
}
void fail_main_library_not_direct(std::string_view name) {
  fail(kExitBadInput, "main library " + quoted(name) + " must lie directly in the input folder");
}
void fail_main_library_not_found(std::string_view name) {
  fail(kExitBadInput, "main library " + quoted(name) + " not found in the input folder");
}
void fail_main_library_not_a_file(std::string_view name) {
  fail(kExitBadInput, "main library " + quoted(name) + " is not a regular file");
}
void fail_main_batch_file(std::string_view name) {
  fail(kExitBadInput, "main program " + quoted(name) +
                          ": a batch file cannot be started as the main program: name its interpreter with "
                          "--main and the script with --main-argument");
}
void fail_main_program_subsystem(std::string_view name, unsigned subsystem) {
  fail(kExitBadInput, "main program " + quoted(name) + " is an executable of the subsystem " +
                          std::to_string(subsystem) +
                          ", neither a Windows GUI (2) nor a console (3) program");
}
void fail_unsupported_file_type(std::string_view name) {
  fail(kExitBadInput, quoted(name) + " is not a regular file, a folder or a link to a regular file");
}
void fail_link_to_folder(std::string_view name) {
  fail(kExitBadInput, quoted(name) + " is a link to a folder; links to folders are not followed");
}
void fail_dangling_link(std::string_view name) {
  fail(kExitBadInput, quoted(name) + " is a link to nothing");
}
void fail_file_unreadable(std::string_view name, int error) {
  fail(kExitBadInput, "couldn't read " + quoted(name) + ": " + error_text(error));
}
void fail_file_changed(std::string_view name) {
  fail(kExitBadInput, quoted(name) + " changed size while it was being packed");
}

std::string not_windows_dll_problem() { return "is not a Windows DLL"; }
std::string wrong_machine_problem(bool x86_32, uint16_t machine, bool is_dll) {
  const char* kind = is_dll ? "DLL" : "executable";
  if (x86_32) return std::string("is a 32-bit ") + kind;
  return std::string(is_dll ? "is a " : "is an ") + kind + " for another processor than x86-64 (Machine " +
         hex(machine) + ")";
}
void fail_main_library_unusable(std::string_view name, std::string_view problem) {
  fail(kExitBadInput, "main library " + quoted(name) + " " + std::string(problem));
}
void fail_main_program_unusable(std::string_view name, std::string_view problem) {
  fail(kExitBadInput, "main program " + quoted(name) + " " + std::string(problem));
}
void fail_main_program_damaged(std::string_view name, std::string_view detail) {
  fail(kExitBadInput, "main program " + quoted(name) + " cannot be started: " + std::string(detail));
}
void fail_main_library_no_run_code(std::string_view name, bool cpp_name_exported) {
  fail(kExitBadInput,
       "main library " + quoted(name) + " exports no run_code" +
           (cpp_name_exported ? " (a C++ name for it is exported: include <korvel/run_code.h>, which "
                                "declares it extern \"C\")"
                              : ""));
}
void fail_main_library_damaged(std::string_view name, std::string_view detail) {
  fail(kExitBadInput, "main library " + quoted(name) + " cannot be loaded as a DLL: " + std::string(detail));
}
std::string dll_damaged_text(std::string_view name, std::string_view detail) {
  return printable(name) + " cannot be loaded as a DLL: " + std::string(detail);
}
void fail_dll_damaged(std::string_view name, std::string_view detail) {
  fail(kExitBadInput, dll_damaged_text(name, detail));
}
void fail_dll_search_folder(std::string_view folder) {
  fail(kExitBadInput, "--dll-search " + quoted(folder) + " is not a folder");
}
std::string missing_dll_text(std::string_view dll, std::string_view importer) {
  const std::string name = printable(dll);
  return name + ", imported by " + printable(importer) +
         ", is neither in the application folder nor a Windows system DLL (add it, or --dll-search DIR, or "
         "--assume-system " +
         name + ")";
}
std::string unusable_dll_text(std::string_view dll, std::string_view importer, std::string_view problem) {
  return printable(dll) + ", imported by " + printable(importer) + ", " + std::string(problem);
}
std::string added_dll_text(std::string_view dll, std::string_view folder) {
  return "added " + printable(dll) + " from " + printable(folder);
}
void fail_dlls(const std::vector<std::string>& texts) {
  std::string lines;
  for (const std::string& text : texts) lines += (lines.empty() ? "" : "\n") + text;
  fail(kExitBadInput, lines);
}

void fail_name_not_utf8(std::string_view name) {
  fail(kExitBadInput, "name " + quoted(name) + " is not valid UTF-8");
}
void fail_name_too_long(std::string_view name, size_t units, size_t limit) {
  fail(kExitBadInput, "name " + quoted(name) + " is " + std::to_string(units) +
                          " UTF-16 units long; the launcher takes at most " + std::to_string(limit));
}
void fail_name_dot_component(std::string_view name) {
  fail(kExitBadInput, "name " + quoted(name) + " has a '.' or '..' component");
}
void fail_name_forbidden_character(std::string_view name, char16_t unit) {
  char shown[32];
  if (unit < 0x20)
    std::snprintf(shown, sizeof shown, "control character 0x%02X", unsigned{unit});
  else
    std::snprintf(shown, sizeof shown, "'%c'", static_cast<char>(unit));
  fail(kExitBadInput,
       "name " + quoted(name) + " contains " + shown + ", which Windows does not allow in names");
}
void fail_name_trailing_space_or_dot(std::string_view name) {
  fail(kExitBadInput,
       "name " + quoted(name) + " has a component ending in a space or a dot, which Windows drops");
}
void fail_name_reserved_device(std::string_view name, std::string_view device) {
  fail(kExitBadInput, "name " + quoted(name) + " uses the reserved Windows device name " + quoted(device));
}
void fail_names_differ_in_case(std::string_view first, std::string_view second) {
  fail(kExitBadInput, "names " + quoted(first) + " and " + quoted(second) +
                          " differ only in letter case, so they are one file on Windows");
}
void fail_name_matches_folder(std::string_view file, std::string_view folder) {
  fail(kExitBadInput, "name " + quoted(file) + " and the folder " + quoted(folder) +
                          " differ only in letter case, so they are one path on Windows");
}

void fail_name_run_marker(std::string_view name, std::string_view marker) {
  fail(kExitBadInput, "name " + quoted(name) + " is taken by the launcher's run marker (" + quoted(marker) +
                          " in any letter case), which it keeps at the top of the folder it unpacks to");
}

void fail_name_cache_file(std::string_view name, std::string_view file) {
  fail(kExitBadInput, "name " + quoted(name) + " is taken by the launcher's " + quoted(file) +
                          " (in any letter case), which it keeps at the top of the cache directory");
}

void fail_template_unreadable(std::string_view path, int error) {
  fail(kExitBadInput, "couldn't read the template " + quoted(path) + ": " + error_text(error) +
                          " (--templates names the folder that holds the templates)");
}
void fail_bad_template(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, "template " + quoted(path) + " cannot be used: " + std::string(detail));
}
void fail_icon_unreadable(std::string_view path, int error) {
  fail(kExitBadInput, "couldn't read the icon " + quoted(path) + ": " + error_text(error));
}
void fail_bad_icon(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, "icon " + quoted(path) + " is not a valid .ico file: " + std::string(detail));
}
void fail_splash_unreadable(std::string_view path, int error) {
  fail(kExitBadInput, "couldn't read the splash image " + quoted(path) + ": " + error_text(error));
}
void fail_bad_splash(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, "splash image " + quoted(path) +
                          " is not a PNG or BMP file that the launcher can show: " + std::string(detail));
}

void fail_output_folder_missing(std::string_view folder) {
  fail(kExitBadInput, "output folder " + quoted(folder) + " does not exist");
}
void fail_output_not_regular(std::string_view path, std::string_view kind) {
  fail(kExitBadInput, "output " + quoted(path) + " exists and is " + std::string(kind) +
                          "; korvel-pack replaces only a regular file");
}
void fail_output_not_packed(std::string_view path) {
  fail(kExitBadInput, quoted(path) + " exists and is not a packed executable; remove it or pass --force");
}
void fail_write(std::string_view path, int error) {
  fail(kExitBadInput, "couldn't write " + quoted(path) + ": " + error_text(error));
}
void fail_rename(std::string_view from, std::string_view to, int error) {
  fail(kExitBadInput, "couldn't rename " + quoted(from) + " to " + quoted(to) + ": " + error_text(error));
}
void fail_block_too_large(uint64_t largest_length) {
  fail(kExitBadInput, "the attached data grows beyond " + std::to_string(largest_length) +
                          " bytes, the most that keeps the executable below 2 GiB");
}
void fail_compression(std::string_view zstd_error) {
  fail(kExitBadInput, "compression failed: " + std::string(zstd_error));
}
void fail_zstd_without_threads() {
  fail(kExitBadInput,
       "the zstd library has no multithreading support, which korvel-pack needs for reproducible output");
}

void fail_packed_unreadable(std::string_view path, int error) {
  fail(kExitBadInput, "couldn't read " + quoted(path) + ": " + error_text(error));
}
void fail_not_packed(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, quoted(path) + " is not a packed Korvel executable: " + std::string(detail));
}
void fail_damaged_block(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, "the attached data of " + quoted(path) + " is damaged: " + std::string(detail));
}
void fail_damaged_resources(std::string_view path, std::string_view detail) {
  fail(kExitBadInput, "the resources of " + quoted(path) + " are damaged: " + std::string(detail));
}
void fail_unsafe_entry(std::string_view path, std::string_view name) {
  fail(kExitBadInput,
       quoted(path) + " holds the entry " + quoted(name) + ", which the launcher would refuse to unpack");
}
void fail_entry_not_packable(std::string_view path, std::string_view reason) {
  fail(kExitBadInput,
       quoted(path) + " holds an entry that korvel-pack would not pack: " + std::string(reason));
}
void fail_extract_folder_not_empty(std::string_view folder) {
  fail(kExitBadInput, "output folder " + quoted(folder) + " exists and is not empty");
}
void fail_extract_folder_unusable(std::string_view folder, int error) {
  fail(kExitBadInput, "couldn't create the output folder " + quoted(folder) + ": " + error_text(error));
}
