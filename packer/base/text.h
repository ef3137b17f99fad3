// Text: strict conversion between UTF-8 and the UTF-16 code units that Windows names and wide strings
// use, and the form in which a name from outside is shown in a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence that starts at text[i] (1 to 4), or 0 if none does:
// overlong forms, encoded surrogates, values above U+10FFFF and cut-off sequences are not well-formed.
size_t utf8_sequence_length(std::string_view text, size_t i);

// The UTF-16 form of `text`, or nothing if `text` is not well-formed UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

// The UTF-8 form of `units`, or nothing if they hold a lone surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);

// Shows a host name or path in a message: control bytes and bytes that are not UTF-8 become \xNN.
std::string printable(std::string_view text);

// A number in messages: 0x followed by upper-case hex digits.
std::string hex(uint64_t value);
