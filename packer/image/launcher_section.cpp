// Encoding and decoding of the launcher section's header page.
#include "image/launcher_section.h"

#include <cstring>

#include "pe/pe_format.h"

namespace {

void put_text(std::vector<unsigned char>& page, uint32_t offset, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) store_u16(page.data() + offset + 2 * i, text[i]);
  // The rest of the field, the terminator included, stays zero.
}

bool get_text(const unsigned char* page, uint32_t offset, size_t capacity, std::u16string* text) {
  text->clear();
  for (size_t i = 0; i < capacity; ++i) {
    const char16_t unit = load_u16(page + offset + 2 * i);
    if (unit == 0) return true;
    *text += unit;
  }
  return false;
}

}  // namespace

static_assert(KORVEL_PAYLOAD_ID_SIZE == kPayloadIdSize);

std::vector<unsigned char> encode_header_page(const SectionTexts& texts, const HeaderSettings& settings,
                                              const WrittenBlock& block) {
  std::vector<unsigned char> page(kHeaderPageSize, 0);
  std::memcpy(page.data() + KORVEL_SECTION_MARKER_OFFSET, kSectionMarker, sizeof kSectionMarker);
  store_u64(page.data() + KORVEL_LENGTH_OFFSET, block.length);
  store_u32(page.data() + KORVEL_CACHE_FLAGS_OFFSET, settings.cache_flags);
  store_u32(page.data() + KORVEL_WINDOW_FLAGS_OFFSET, settings.window_flags);
  store_u32(page.data() + KORVEL_SPLASH_TIMEOUT_OFFSET, settings.splash_timeout);
  store_u32(page.data() + KORVEL_SPLASH_DELAY_OFFSET, settings.splash_delay);
  std::memcpy(page.data() + KORVEL_PAYLOAD_ID_OFFSET, block.payload_id.data(), kPayloadIdSize);
  put_text(page, KORVEL_DIRECTORY_SPEC_OFFSET, texts.directory_spec);
  put_text(page, KORVEL_VERSION_OFFSET, texts.version);
  put_text(page, KORVEL_FILE_VERSION_OFFSET, texts.file_version);
  put_text(page, KORVEL_PRODUCT_VERSION_OFFSET, texts.product_version);
  store_u32(page.data() + KORVEL_MAIN_KIND_OFFSET, static_cast<uint32_t>(settings.main_kind));
  store_u32(page.data() + KORVEL_FAILURE_EXIT_CODE_OFFSET, settings.failure_exit_code);
  const MainCommand& command = settings.main_command;
  if (!command.empty()) {
    unsigned char* fields = page.data() + KORVEL_MAIN_COMMAND_OFFSET;
    store_u32(fields + KORVEL_MAIN_ARGUMENT_COUNT_AT, static_cast<uint32_t>(command.arguments.size()));
    store_u32(fields + KORVEL_MAIN_VARIABLE_COUNT_AT, static_cast<uint32_t>(command.variables.size()));
    store_u64(fields + KORVEL_MAIN_RECORD_OFFSET_AT, main_record_offset(block.length));
    store_u64(fields + KORVEL_MAIN_RECORD_SIZE_AT, encode_main_record(command).size());
  }
  return page;
}

std::vector<unsigned char> encode_main_record(const MainCommand& command) {
  std::vector<unsigned char> record;
  for (const auto* texts : {&command.arguments, &command.variables}) {
    for (const std::u16string& text : *texts) {
      for (const char16_t unit : text)
        record.insert(record.end(),
                      {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)});
      record.insert(record.end(), {0, 0});
    }
  }
  return record;
}

uint64_t main_record_offset(uint64_t block_length) {
  return align_up(kHeaderPageSize + block_length, kLauncherSectionAlignment);
}

uint64_t launcher_section_size(uint64_t block_length, uint64_t record_size) {
  return align_up(main_record_offset(block_length) + record_size, kLauncherSectionAlignment);
}

ReadResult<MainCommand> decode_main_record(const unsigned char* record, uint64_t size,
                                           const HeaderPage& page) {
  MainCommand command;
  uint64_t at = 0;
  const uint64_t count = uint64_t{page.argument_count} + page.variable_count;
  for (uint64_t i = 0; i < count; ++i) {
    std::u16string text;
    for (;; at += 2) {
      if (at + 2 > size) {
        return ReadProblem{"its main command's record ends inside text " + std::to_string(i + 1) + " of " +
                           std::to_string(count)};
      }
      const char16_t unit = load_u16(record + at);
      if (unit == 0) break;
      text += unit;
    }
    at += 2;
    (i < page.argument_count ? command.arguments : command.variables).push_back(std::move(text));
  }
  if (at != size) {
    return ReadProblem{"its main command's record holds " + std::to_string(size - at) + " bytes after its " +
                       std::to_string(count) + " texts"};
  }
  return command;
}

ReadResult<HeaderPage> decode_header_page(const unsigned char* page) {
  if (std::memcmp(page + KORVEL_SECTION_MARKER_OFFSET, kSectionMarker, sizeof kSectionMarker) != 0)
    return ReadProblem{"its " + std::string(kLauncherSectionName) +
                       " section does not start with the layout marker"};
  HeaderPage header;
  HeaderPage* decoded = &header;
  decoded->block_length = load_u64(page + KORVEL_LENGTH_OFFSET);
  decoded->cache_flags = load_u32(page + KORVEL_CACHE_FLAGS_OFFSET);
  decoded->window_flags = load_u32(page + KORVEL_WINDOW_FLAGS_OFFSET);
  decoded->splash_timeout = load_u32(page + KORVEL_SPLASH_TIMEOUT_OFFSET);
  decoded->splash_delay = load_u32(page + KORVEL_SPLASH_DELAY_OFFSET);
  std::memcpy(decoded->payload_id.data(), page + KORVEL_PAYLOAD_ID_OFFSET, kPayloadIdSize);
  const struct {
    const char* name;
    uint32_t offset;
    size_t capacity;
    std::u16string* text;
  } texts[] = {
      {"directory spec", KORVEL_DIRECTORY_SPEC_OFFSET, KORVEL_DIRECTORY_SPEC_CAPACITY,
       &decoded->texts.directory_spec},
      {"version", KORVEL_VERSION_OFFSET, KORVEL_VERSION_CAPACITY, &decoded->texts.version},
      {"file version", KORVEL_FILE_VERSION_OFFSET, KORVEL_VERSION_CAPACITY, &decoded->texts.file_version},
      {"product version", KORVEL_PRODUCT_VERSION_OFFSET, KORVEL_VERSION_CAPACITY,
       &decoded->texts.product_version},
  };
  for (const auto& field : texts) {
    if (!get_text(page, field.offset, field.capacity, field.text))
      return ReadProblem{std::string("its ") + field.name + " text has no terminator"};
  }
  const uint32_t kind = load_u32(page + KORVEL_MAIN_KIND_OFFSET);
  if (kind != KORVEL_MAIN_KIND_RUN_CODE && kind != KORVEL_MAIN_KIND_EXECUTABLE) {
    return ReadProblem{"its main program kind is " + std::to_string(kind) + ", neither " +
                       std::to_string(KORVEL_MAIN_KIND_RUN_CODE) + " (a library) nor " +
                       std::to_string(KORVEL_MAIN_KIND_EXECUTABLE) + " (an executable)"};
  }
  decoded->main_kind = static_cast<MainProgramKind>(kind);
  const uint32_t exit_code = load_u32(page + KORVEL_FAILURE_EXIT_CODE_OFFSET);
  if (exit_code > 255)
    return ReadProblem{"its failure exit code is " + std::to_string(exit_code) + ", above 255"};
  decoded->failure_exit_code =
      exit_code == KORVEL_FAILURE_EXIT_CODE_UNSET ? KORVEL_FAILURE_EXIT_CODE_DEFAULT : exit_code;
  const unsigned char* fields = page + KORVEL_MAIN_COMMAND_OFFSET;
  decoded->argument_count = load_u32(fields + KORVEL_MAIN_ARGUMENT_COUNT_AT);
  decoded->variable_count = load_u32(fields + KORVEL_MAIN_VARIABLE_COUNT_AT);
  decoded->record_offset = load_u64(fields + KORVEL_MAIN_RECORD_OFFSET_AT);
  decoded->record_size = load_u64(fields + KORVEL_MAIN_RECORD_SIZE_AT);
  const bool no_record = decoded->record_offset == 0 && decoded->record_size == 0;
  if (no_record != (decoded->argument_count == 0 && decoded->variable_count == 0) ||
      (!no_record && decoded->record_offset != main_record_offset(decoded->block_length))) {
    return ReadProblem{"its main command's fields (" + std::to_string(decoded->argument_count) +
                       " arguments, " + std::to_string(decoded->variable_count) + " variables, a record of " +
                       std::to_string(decoded->record_size) + " bytes at " +
                       std::to_string(decoded->record_offset) +
                       ") do not describe a record right behind the block"};
  }
  return header;
}
