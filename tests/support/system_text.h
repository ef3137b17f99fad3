// The system's words for an error code, and the launcher's failure line that carries them,
// as the tests expect them.
#pragma once
#include <cstdint>
#include <string>

// What FormatMessageA has for `code` in US English, exactly (its line break at the end
// included); empty when the system has no text for the code.
std::string system_message(uint32_t code);

// The line the launcher writes for a failure with a system error code: the message, the code
// as a signed number and the system's text without its line break; the code alone where the
// system has no text for it or only one with inserts ("%1") left to fill.
std::string system_error_line(const char* message, uint32_t code);
