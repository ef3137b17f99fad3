// Every way korvel-pack gives up: one operation per failure, each with its exact message and exit code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;

// Thrown by the fail_* operations below and caught only by run_korvel_pack, which prints
// "korvel-pack: <line>" on stderr for each line of the message and exits with exit_code. Pending outputs and
// temporary folders are removed by their destructors while it travels.
struct PackFailure {
  int exit_code;
  std::string message;
};

// What an interrupt (Ctrl+C, a signal) prints on stderr before the process dies of it.
extern const char kInterruptedLine[];

// The message for an exception that no fail_* operation raised.
std::string internal_error_message(std::string_view what);
// A check of korvel-pack's own work that does not hold: that message (exit code 1).
[[noreturn]] void fail_internal(std::string_view what);

// The text of an error from the host interface: an errno value, or kErrorNotRegularFile.
std::string error_text(int error);

// Usage errors (exit code 2).
// `nearest` is the known option that `argument` may be a slip for, or empty.
[[noreturn]] void fail_unknown_option(std::string_view argument, std::string_view nearest);
[[noreturn]] void fail_missing_value(std::string_view option);
[[noreturn]] void fail_repeated_option(std::string_view option);
[[noreturn]] void fail_missing_option(std::string_view option);
[[noreturn]] void fail_empty_value(std::string_view option);
[[noreturn]] void fail_value_not_utf8(std::string_view option);
[[noreturn]] void fail_bad_number(std::string_view option, std::string_view value, int minimum, int maximum);
[[noreturn]] void fail_both_outputs();
[[noreturn]] void fail_no_output();
[[noreturn]] void fail_option_not_for_mode(std::string_view option, std::string_view mode);
[[noreturn]] void fail_both_modes();
[[noreturn]] void fail_both_subsystems();
[[noreturn]] void fail_text_too_long(std::string_view option, size_t units, size_t limit);
[[noreturn]] void fail_version_part_too_large(std::string_view option, std::string_view value,
                                              std::string_view part);
[[noreturn]] void fail_version_too_many_parts(std::string_view option, std::string_view value);
[[noreturn]] void fail_main_library_excluded(std::string_view pattern, std::string_view main_library);
[[noreturn]] void fail_directory_spec_malformed(std::string_view spec, std::string_view why);
[[noreturn]] void fail_directory_spec_unknown_key(std::string_view spec, std::string_view key);
[[noreturn]] void fail_directory_spec_not_absolute(std::string_view spec);
[[noreturn]] void fail_directory_spec_folder_key_not_first(std::string_view spec, std::string_view key);
[[noreturn]] void fail_directory_spec_colon(std::string_view spec);
[[noreturn]] void fail_directory_spec_program_at_end(std::string_view spec);
[[noreturn]] void fail_directory_spec_not_own_folder(std::string_view spec);
[[noreturn]] void fail_option_needs_cache(std::string_view option);
[[noreturn]] void fail_option_needs_splash(std::string_view option);
// --main-argument and --environment. `key` is the "{...}" text that is no placeholder, or empty
// for a lone brace.
[[noreturn]] void fail_main_text_brace(std::string_view option, std::string_view text, std::string_view key);
[[noreturn]] void fail_main_text_nul(std::string_view option);
[[noreturn]] void fail_main_command_too_long(size_t units, size_t limit);
[[noreturn]] void fail_variable_not_assignment(std::string_view text);
[[noreturn]] void fail_variable_name(std::string_view text, std::string_view name);
[[noreturn]] void fail_variable_reserved(std::string_view text);
[[noreturn]] void fail_variable_twice(std::string_view name);
[[noreturn]] void fail_cache_spec_per_run(std::string_view spec);
[[noreturn]] void fail_cache_spec_base(std::string_view spec);
[[noreturn]] void fail_cache_name(std::string_view name, std::string_view why);
[[noreturn]] void fail_cache_folder_name_too_long(std::string_view name, size_t units, size_t limit);
[[noreturn]] void fail_cache_path_too_long(std::string_view spec, size_t units, size_t limit);
[[noreturn]] void fail_name_cache_file(std::string_view name, std::string_view file);
[[noreturn]] void fail_output_inside_input(std::string_view option, std::string_view output,
                                           std::string_view input_folder);
[[noreturn]] void fail_output_is_read_file(std::string_view option, std::string_view output,
                                           std::string_view role, std::string_view file);

// Warnings: the text of a "korvel-pack: warning: <text>" line, which the tool prints (tool/report.h);
// the pack goes on.
std::string directory_spec_shared_warning(std::string_view spec);
// Notices: the text of a "korvel-pack: <text>" line about the input; the pack goes on.
std::string empty_folder_notice(std::string_view folder);

// Input folder and its files (exit code 1).
[[noreturn]] void fail_input_folder_missing(std::string_view folder);
[[noreturn]] void fail_input_not_a_folder(std::string_view folder);
[[noreturn]] void fail_folder_unreadable(std::string_view folder, int error);
[[noreturn]] void fail_main_library_not_direct(std::string_view name);
[[noreturn]] void fail_main_library_not_found(std::string_view name);
[[noreturn]] void fail_main_library_not_a_file(std::string_view name);
[[noreturn]] void fail_main_program_subsystem(std::string_view name, unsigned subsystem);
[[noreturn]] void fail_main_batch_file(std::string_view name);
[[noreturn]] void fail_unsupported_file_type(std::string_view name);
[[noreturn]] void fail_link_to_folder(std::string_view name);
[[noreturn]] void fail_dangling_link(std::string_view name);
[[noreturn]] void fail_file_unreadable(std::string_view name, int error);
[[noreturn]] void fail_file_changed(std::string_view name);

// The main program and the DLLs it needs (exit code 1). A "problem" is what a message says after
// a file's name when the file is not the x86-64 DLL it has to be.
std::string not_windows_dll_problem();
// A PE file for another processor: "is a 32-bit DLL" (`x86_32`), or one naming `machine`.
std::string wrong_machine_problem(bool x86_32, uint16_t machine, bool is_dll);
[[noreturn]] void fail_main_library_unusable(std::string_view name, std::string_view problem);
// An executable main program: `problem` as for a library; `detail` what its headers get wrong.
[[noreturn]] void fail_main_program_unusable(std::string_view name, std::string_view problem);
[[noreturn]] void fail_main_program_damaged(std::string_view name, std::string_view detail);
// `cpp_name_exported`: a C++ name for run_code is, which says how to mend it.
[[noreturn]] void fail_main_library_no_run_code(std::string_view name, bool cpp_name_exported);
// An x86-64 image whose headers or tables are damaged; the form of an ImageFailure.
[[noreturn]] void fail_main_library_damaged(std::string_view name, std::string_view detail);
[[noreturn]] void fail_dll_damaged(std::string_view name, std::string_view detail);
// The line of fail_dll_damaged, which --list shows as a note.
std::string dll_damaged_text(std::string_view name, std::string_view detail);
[[noreturn]] void fail_dll_search_folder(std::string_view folder);
// The lines about the DLLs that the main program needs: one that the payload, the system and the
// --dll-search folders lack, one that cannot load, one added from a --dll-search folder.
std::string missing_dll_text(std::string_view dll, std::string_view importer);
std::string unusable_dll_text(std::string_view dll, std::string_view importer, std::string_view problem);
std::string added_dll_text(std::string_view dll, std::string_view folder);
// Ends the pack with one line for each of `texts`.
[[noreturn]] void fail_dlls(const std::vector<std::string>& texts);

// Names the launcher cannot unpack on Windows (exit code 1).
[[noreturn]] void fail_name_not_utf8(std::string_view name);
[[noreturn]] void fail_name_too_long(std::string_view name, size_t units, size_t limit);
[[noreturn]] void fail_name_dot_component(std::string_view name);
[[noreturn]] void fail_name_forbidden_character(std::string_view name, char16_t unit);
[[noreturn]] void fail_name_trailing_space_or_dot(std::string_view name);
[[noreturn]] void fail_name_reserved_device(std::string_view name, std::string_view device);
[[noreturn]] void fail_names_differ_in_case(std::string_view first, std::string_view second);
[[noreturn]] void fail_name_matches_folder(std::string_view file, std::string_view folder);
[[noreturn]] void fail_name_run_marker(std::string_view name, std::string_view marker);

// Templates and resources (exit code 1).
[[noreturn]] void fail_template_unreadable(std::string_view path, int error);
[[noreturn]] void fail_bad_template(std::string_view path, std::string_view detail);
[[noreturn]] void fail_icon_unreadable(std::string_view path, int error);
[[noreturn]] void fail_bad_icon(std::string_view path, std::string_view detail);
[[noreturn]] void fail_splash_unreadable(std::string_view path, int error);
[[noreturn]] void fail_bad_splash(std::string_view path, std::string_view detail);

// Writing the output and compressing (exit code 1).
[[noreturn]] void fail_output_folder_missing(std::string_view folder);
// `kind` says what is there: "a folder", "a device", ...
[[noreturn]] void fail_output_not_regular(std::string_view path, std::string_view kind);
[[noreturn]] void fail_output_not_packed(std::string_view path);
[[noreturn]] void fail_write(std::string_view path, int error);
[[noreturn]] void fail_rename(std::string_view from, std::string_view to, int error);
[[noreturn]] void fail_block_too_large(uint64_t largest_length);
[[noreturn]] void fail_compression(std::string_view zstd_error);
[[noreturn]] void fail_zstd_without_threads();

// --list and --extract (exit code 1).
[[noreturn]] void fail_packed_unreadable(std::string_view path, int error);
[[noreturn]] void fail_not_packed(std::string_view path, std::string_view detail);
[[noreturn]] void fail_damaged_block(std::string_view path, std::string_view detail);
[[noreturn]] void fail_damaged_resources(std::string_view path, std::string_view detail);
[[noreturn]] void fail_unsafe_entry(std::string_view path, std::string_view name);
// `reason` is the message of the name rule that a pack applies.
[[noreturn]] void fail_entry_not_packable(std::string_view path, std::string_view reason);
[[noreturn]] void fail_extract_folder_not_empty(std::string_view folder);
[[noreturn]] void fail_extract_folder_unusable(std::string_view folder, int error);
