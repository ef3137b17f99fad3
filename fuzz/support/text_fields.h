// The text targets' inputs: the option values of one korvel-pack command line, separated by zero
// bytes, which no argument can hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> text_fields(const uint8_t* data, size_t size);

// The bytes of `field` read as UTF-16LE units, a last odd byte left out.
std::u16string utf16le_units(const std::string& field);
