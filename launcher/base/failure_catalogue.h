// The ways the launcher ends on failure with a message, one line each, then exit code 2; a
// parent that created the target directory removes what it created first. A failed spec
// expansion ends abnormally after its line. The end without a message is
// base/abnormal_termination.h.
#pragma once
#include <cstdint>

[[noreturn]] void fail_with_message(const char* message);
void report_system_error(const char* message, uint32_t code);
[[noreturn]] void fail_with_system_error(const char* message, uint32_t code);
[[noreturn]] void fail_open_for_writing(const wchar_t* entry_path);
[[noreturn]] void fail_spec_expansion(const wchar_t* spec);

[[noreturn]] void fail_decode_attached_data();
[[noreturn]] void fail_find_attached_data_header();
[[noreturn]] void fail_unsafe_entry_name();
[[noreturn]] void fail_allocate_memory();
[[noreturn]] void fail_unpack_file();
[[noreturn]] void fail_launch_child(uint32_t code);
[[noreturn]] void fail_load_main_library(uint32_t code);
[[noreturn]] void fail_find_entry_point();
[[noreturn]] void fail_register_control_handler();
[[noreturn]] void fail_target_directory_exists();
[[noreturn]] void fail_target_directory_in_use();
[[noreturn]] void fail_cache_path_link();
[[noreturn]] void fail_cache_not_owned();
[[noreturn]] void fail_publish_cache(uint32_t code);
