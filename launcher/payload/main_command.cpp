// Reading the main command's record from the launcher's section.
#include "payload/main_command.h"

#include <cstring>
#include <cwchar>

#include "base/abnormal_termination.h"
#include "base/build_settings.h"
#include "contract/section_layout.h"
#include "payload/attached_data.h"

namespace {

template <typename Number>
Number field_at(const unsigned char* fields, size_t at) {
  Number value;
  memcpy(&value, fields + at, sizeof value);  // x86-64 is little-endian, as the record is
  return value;
}

bool g_main_command_decoded = false;
MainCommand g_main_command;

}  // namespace

MainCommand decode_main_command(const unsigned char* fields, const unsigned char* block) {
  MainCommand command;
  command.argument_count = field_at<uint32_t>(fields, KORVEL_MAIN_ARGUMENT_COUNT_AT);
  command.variable_count = field_at<uint32_t>(fields, KORVEL_MAIN_VARIABLE_COUNT_AT);
  const uint64_t offset = field_at<uint64_t>(fields, KORVEL_MAIN_RECORD_OFFSET_AT);
  const uint64_t size = field_at<uint64_t>(fields, KORVEL_MAIN_RECORD_SIZE_AT);
  if (command.argument_count == 0 && command.variable_count == 0 && size == 0) return command;
  // korvel-pack places the record 8-aligned behind the block, so its texts are aligned too.
  if (offset < KORVEL_BLOCK_OFFSET || offset % 8 != 0 || size % sizeof(wchar_t) != 0) terminate_abnormally();
  command.texts = reinterpret_cast<const wchar_t*>(block + (offset - KORVEL_BLOCK_OFFSET));
  const wchar_t* const end = command.texts + size / sizeof(wchar_t);
  const wchar_t* text = command.texts;
  for (uint64_t i = 0; i < uint64_t{command.argument_count} + command.variable_count; ++i) {
    const wchar_t* terminator = text;
    while (terminator < end && *terminator != L'\0') ++terminator;
    if (terminator == end) terminate_abnormally();
    text = terminator + 1;
  }
  if (text != end) terminate_abnormally();
  return command;
}

const MainCommand& main_command() {
  if (!g_main_command_decoded) {
    g_main_command = decode_main_command(korvel_main_command, korvel_attached_data);
    g_main_command_decoded = true;
  }
  return g_main_command;
}
