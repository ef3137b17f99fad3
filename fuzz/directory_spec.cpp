// The directory spec check on any --directory-spec, with any --version, --file-version and
// --product-version for the keys that stand for them. Input: the four values, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/text.h"
#include "image/launcher_section.h"
#include "support/outcome.h"
#include "support/text_fields.h"
#include "tool/spec_checks.h"

namespace {

// The value as a pack takes it: valid UTF-8 within the launcher's capacity, or nothing.
std::optional<std::u16string> setting(const std::vector<std::string>& fields, size_t index, size_t limit) {
  if (index >= fields.size()) return std::u16string(u"1.0.0");
  std::optional<std::u16string> units = utf8_to_utf16(fields[index]);
  if (units && units->size() > limit) units.reset();
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> fields = text_fields(data, size);
  const std::optional<std::u16string> spec = setting(fields, 0, kMaxDirectorySpecUnits);
  const std::optional<std::u16string> version = setting(fields, 1, kMaxVersionUnits);
  const std::optional<std::u16string> file_version = setting(fields, 2, kMaxVersionUnits);
  const std::optional<std::u16string> product_version = setting(fields, 3, kMaxVersionUnits);
  if (!spec || !version || !file_version || !product_version) return 0;
  read_or_refuse([&] {
    check_directory_spec(fields[0], *spec, BuildTexts{*version, *file_version, *product_version});
  });
  return 0;
}
