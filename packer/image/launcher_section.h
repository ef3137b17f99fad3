// The launcher's own section, last in the image: the header page with the build-time constants
// at the fixed offsets of contract/section_layout.h, then the attached data block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/read_result.h"
#include "contract/section_layout.h"
#include "dependencies/main_program.h"
#include "payload/block_writer.h"

inline constexpr const char* kLauncherSectionName = KORVEL_SECTION_NAME;
inline constexpr size_t kHeaderPageSize = KORVEL_BLOCK_OFFSET;
inline constexpr size_t kLauncherSectionAlignment = size_t{1} << KORVEL_SECTION_ALIGNMENT_LOG2;
inline constexpr unsigned char kSectionMarker[KORVEL_SECTION_MARKER_SIZE] = {'K', 'O', 'R', 'V',
                                                                             'E', 'L', 0,   1};
// Longest texts, in UTF-16 units without the terminator.
inline constexpr size_t kMaxDirectorySpecUnits = KORVEL_DIRECTORY_SPEC_CAPACITY - 1;
inline constexpr size_t kMaxVersionUnits = KORVEL_VERSION_CAPACITY - 1;

// The launcher's symbols in the section, which the code reaches through relocated pointers.
struct SectionField {
  const char* symbol;
  uint32_t offset;
};
inline constexpr SectionField kSectionFields[] = {
    {"korvel_attached_data_length", KORVEL_LENGTH_OFFSET},
    {"korvel_directory_spec", KORVEL_DIRECTORY_SPEC_OFFSET},
    {"korvel_version", KORVEL_VERSION_OFFSET},
    {"korvel_file_version", KORVEL_FILE_VERSION_OFFSET},
    {"korvel_product_version", KORVEL_PRODUCT_VERSION_OFFSET},
    {"korvel_main_kind", KORVEL_MAIN_KIND_OFFSET},
    {"korvel_failure_exit_code", KORVEL_FAILURE_EXIT_CODE_OFFSET},
    {"korvel_window_flags", KORVEL_WINDOW_FLAGS_OFFSET},
    {"korvel_splash_timeout", KORVEL_SPLASH_TIMEOUT_OFFSET},
    {"korvel_splash_delay", KORVEL_SPLASH_DELAY_OFFSET},
    {"korvel_main_command", KORVEL_MAIN_COMMAND_OFFSET},
    {"korvel_cache_flags", KORVEL_CACHE_FLAGS_OFFSET},
    {"korvel_payload_id", KORVEL_PAYLOAD_ID_OFFSET},
    {"korvel_attached_data", KORVEL_BLOCK_OFFSET},
};

// The texts of the header page.
struct SectionTexts {
  std::u16string directory_spec;
  std::u16string version;
  std::u16string file_version;
  std::u16string product_version;
};

// The main program's fixed arguments and variables ("NAME=VALUE"), as stored: {APP}, {{ and }}
// still in them, expanded by the launcher.
struct MainCommand {
  std::vector<std::u16string> arguments;
  std::vector<std::u16string> variables;
  bool empty() const { return arguments.empty() && variables.empty(); }
  bool operator==(const MainCommand& other) const {
    return arguments == other.arguments && variables == other.variables;
  }
};

// What the header page records besides the texts and the block.
struct HeaderSettings {
  uint32_t cache_flags = 0;  // KORVEL_CACHE_* bits
  MainProgramKind main_kind = MainProgramKind::library;
  uint32_t failure_exit_code = KORVEL_FAILURE_EXIT_CODE_UNSET;
  uint32_t window_flags = 0;    // KORVEL_WINDOW_* bits
  uint32_t splash_timeout = 0;  // seconds
  uint32_t splash_delay = 0;    // milliseconds
  MainCommand main_command;     // its record follows the block
};

// The main command's record: every text UTF-16LE and NUL-terminated, the arguments first. Empty
// for an empty command.
std::vector<unsigned char> encode_main_record(const MainCommand& command);
// Where the record starts in the section, behind a block of `block_length` bytes.
uint64_t main_record_offset(uint64_t block_length);
// The section's virtual size with a block of `block_length` bytes and a record of `record_size`.
uint64_t launcher_section_size(uint64_t block_length, uint64_t record_size);

// The header page for `texts`, `settings` and `block`. The texts must fit.
std::vector<unsigned char> encode_header_page(const SectionTexts& texts, const HeaderSettings& settings,
                                              const WrittenBlock& block);

struct HeaderPage {
  uint64_t block_length = 0;
  SectionTexts texts;
  uint32_t cache_flags = 0;
  PayloadId payload_id{};
  MainProgramKind main_kind = MainProgramKind::library;
  uint32_t failure_exit_code = KORVEL_FAILURE_EXIT_CODE_DEFAULT;  // an unset field reads as its default
  uint32_t window_flags = 0;
  uint32_t splash_timeout = 0;
  uint32_t splash_delay = 0;
  // The main command's fields; its texts are read from the record (decode_main_record).
  uint32_t argument_count = 0;
  uint32_t variable_count = 0;
  uint64_t record_offset = 0;
  uint64_t record_size = 0;
  MainCommand main_command;
};

// Decodes the main command's record of `size` bytes: exactly `page`'s counts of texts.
ReadResult<MainCommand> decode_main_record(const unsigned char* record, uint64_t size,
                                           const HeaderPage& page);

// Decodes a header page of kHeaderPageSize bytes; the problem says what is wrong with it. A main
// program kind other than the two, or a failure exit code above 255, is such a problem.
ReadResult<HeaderPage> decode_header_page(const unsigned char* page);
