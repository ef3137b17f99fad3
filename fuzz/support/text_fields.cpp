// Splitting a text target's input into its fields.
#include "support/text_fields.h"

std::vector<std::string> text_fields(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  return fields;
}

std::u16string utf16le_units(const std::string& field) {
  std::u16string units;
  for (size_t i = 0; i + 1 < field.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(field[i]) |
                                   static_cast<unsigned char>(field[i + 1]) << 8);
  }
  return units;
}
