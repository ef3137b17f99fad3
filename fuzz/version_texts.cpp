// The version texts on any values: the numeric version read from --file-version and
// --product-version, and the conversions between UTF-8 and UTF-16 that every text option and
// every name goes through. Input: texts, separated by zero bytes.
#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "resources/version_resource.h"
#include "support/outcome.h"
#include "support/text_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::string& field : text_fields(data, size)) {
    read_or_refuse([&] { numeric_version("--file-version", field); });

    const std::optional<std::u16string> units = utf8_to_utf16(field);
    if (units && utf16_to_utf8(*units) != field) fault("UTF-8 does not come back from UTF-16");
    // A message shows any text as valid UTF-8.
    if (!utf8_to_utf16(printable(field))) fault("printable() made invalid UTF-8");

    const std::u16string raw = utf16le_units(field);
    const std::optional<std::string> text = utf16_to_utf8(raw);
    if (text && utf8_to_utf16(*text) != raw) fault("UTF-16 does not come back from UTF-8");
  }
  return 0;
}
