// The main program's fixed arguments and variables as korvel-pack recorded them after the
// attached data block (contract/section_layout.h): texts that still hold {APP}.
#pragma once
#include <cstdint>
#include <cwchar>

struct MainCommand {
  uint32_t argument_count = 0;
  uint32_t variable_count = 0;
  // argument_count arguments, then variable_count NAME=VALUE texts, each NUL-terminated, in a row.
  const wchar_t* texts = nullptr;
};

// Decodes the main command's fields (KORVEL_MAIN_COMMAND_SIZE bytes) of the section whose attached
// data block starts at `block` (the section's offset KORVEL_BLOCK_OFFSET). A record whose texts do not end
// exactly at its end ends the process abnormally.
MainCommand decode_main_command(const unsigned char* fields, const unsigned char* block);
// This executable's main command, decoded on first use.
const MainCommand& main_command();
// The text after `text` in a main command's record.
inline const wchar_t* next_main_text(const wchar_t* text) { return text + wcslen(text) + 1; }
