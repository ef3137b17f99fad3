// Every failure message, its channel and its exit code (the one packed into the header page).
// Above the removal of the target directory, which a failure after its creation runs before the exit,
// and the failure dialog.
#include "base/failure_catalogue.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/abnormal_termination.h"
#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/error_dialog.h"
#include "base/target_removal.h"

namespace {

constexpr DWORD kLanguageEnglishUnitedStates = 1033;

constexpr char kDecodeAttachedData[] = "Error, couldn't decode attached data.";
constexpr char kFindAttachedDataHeader[] = "Error, couldn't find attached data header.";
constexpr char kUnsafeEntryName[] = "Error, attached data names an unsafe path.";
constexpr char kAllocateMemory[] = "Error, couldn't allocate memory.";
constexpr char kUnpackFile[] = "Error, couldn't unpack file to target path.";
constexpr char kLaunchChild[] = "Error, couldn't launch child";
constexpr char kLoadMainLibrary[] = "Error, load DLL.";
constexpr char kFindEntryPoint[] = "Error, DLL entry point not found.";
constexpr char kRegisterControlHandler[] = "Error, failed to register signal handler.";
constexpr char kTargetDirectoryExists[] = "Error, target directory already exists.";
constexpr char kTargetDirectoryInUse[] = "Error, target directory is in use by another run.";
constexpr char kCachePathLink[] = "Error, cache directory path runs through a junction or symbolic link.";
constexpr char kCacheNotOwned[] = "Error, cache directory is not owned by the user.";
constexpr char kPublishCache[] = "Error, couldn't publish cache directory.";
// The lines without their line break, which the writing adds; a dialog shows them without it.
constexpr char kOpenForWritingFormat[] = "Error, failed to open '%s' for writing.";
constexpr char kSpecExpansionFormat[] = "Error, couldn't runtime expand spec '%s'.";
constexpr char kSystemErrorFormat[] = "%s ([Error %ld] %s)";
constexpr char kSystemErrorWithoutTextFormat[] = "%s ([Error %ld])";

// Paths are shown byte for byte where they are ASCII; anything else becomes '?', so the
// line stays one line whatever the console's code page is.
std::string printable_path(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// A parent that fails after it created the target directory removes what it created before
// it ends: otherwise every failed run would leave up to the whole payload behind, and one that
// failed on a full disk would leave the disk full for every later run. `line` is the failure's
// line as written, without its line break, for the failure dialog, which comes after the removal:
// a dialog left open, or a process ended while it shows, leaves nothing behind.
[[noreturn]] void exit_after_failure(const std::string& line) {
  fflush(stdout);  // the line is out before the deletion retries or the dialog take their time
  fflush(stderr);
  if (run_created_folders()) discard_target_directory();
  show_error_dialog(line.c_str());
  exit(failure_exit_code());
}

std::string line_of(const char* format, const wchar_t* path) {
  char line[kFailureLineCapacity];
  snprintf(line, sizeof line, format, printable_path(path).c_str());
  return line;
}

// The system's text for the code in US English without its trailing line breaks, or null when
// there is none to show: no text at all, or one with an insert ("%1", "%2", ...) that only the
// caller of the failed function could have filled in ("Bad EXE format for %1.").
const char* plain_system_text(uint32_t code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
      /*lpSource=*/nullptr, code, kLanguageEnglishUnitedStates, reinterpret_cast<char*>(&text),
      /*nSize=*/0, /*Arguments=*/nullptr);
  if (length == 0 || text == nullptr) return nullptr;
  for (DWORD i = length; i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n'); --i) text[i - 1] = '\0';
  if (text[0] == '\0') return nullptr;
  for (const char* c = text; *c; ++c) {
    if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') return nullptr;
  }
  return text;
}

// The line of a failure that carries a system error code, without its line break.
std::string system_error_line(const char* message, uint32_t code) {
  const long signed_code = static_cast<long>(static_cast<int32_t>(code));
  char line[kFailureLineCapacity];
  if (const char* text = plain_system_text(code)) {
    snprintf(line, sizeof line, kSystemErrorFormat, message, signed_code, text);
  } else {
    snprintf(line, sizeof line, kSystemErrorWithoutTextFormat, message, signed_code);
  }
  return line;
}

}  // namespace

void fail_with_message(const char* message) {
  puts(message);
  exit_after_failure(message);
}

void report_system_error(const char* message, uint32_t code) {
  fprintf(stderr, "%s\n", system_error_line(message, code).c_str());
}

void fail_with_system_error(const char* message, uint32_t code) {
  const std::string line = system_error_line(message, code);
  fprintf(stderr, "%s\n", line.c_str());
  exit_after_failure(line);
}

void fail_open_for_writing(const wchar_t* entry_path) {
  const std::string line = line_of(kOpenForWritingFormat, entry_path);
  fprintf(stderr, "%s\n", line.c_str());
  exit_after_failure(line);
}

void fail_spec_expansion(const wchar_t* spec) {
  fprintf(stderr, "%s\n", line_of(kSpecExpansionFormat, spec).c_str());
  terminate_abnormally();
}

void fail_decode_attached_data() { fail_with_message(kDecodeAttachedData); }
void fail_find_attached_data_header() { fail_with_message(kFindAttachedDataHeader); }
void fail_unsafe_entry_name() { fail_with_message(kUnsafeEntryName); }
void fail_allocate_memory() { fail_with_message(kAllocateMemory); }
void fail_unpack_file() { fail_with_system_error(kUnpackFile, GetLastError()); }
void fail_launch_child(uint32_t code) { fail_with_system_error(kLaunchChild, code); }
void fail_load_main_library(uint32_t code) { fail_with_system_error(kLoadMainLibrary, code); }
void fail_find_entry_point() { fail_with_message(kFindEntryPoint); }
void fail_register_control_handler() { fail_with_message(kRegisterControlHandler); }
void fail_target_directory_exists() { fail_with_message(kTargetDirectoryExists); }
void fail_target_directory_in_use() { fail_with_message(kTargetDirectoryInUse); }
void fail_cache_path_link() { fail_with_message(kCachePathLink); }
void fail_cache_not_owned() { fail_with_message(kCacheNotOwned); }
void fail_publish_cache(uint32_t code) { fail_with_system_error(kPublishCache, code); }
