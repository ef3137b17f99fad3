// The entry name rules on any names: the packer's for a host path (a pack) and for a stored name
// (--extract), the launcher's own check, and the case collisions of the names a pack takes.
// Input: relative paths, separated by zero bytes.
#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "contract/entry_name_rules.h"
#include "payload/entry_names.h"
#include "support/outcome.h"
#include "support/text_fields.h"

namespace {

// What a pack writes, --extract must take back as the same name.
void check_stored_form(const std::u16string& name) {
  const std::optional<std::string> stored = utf16_to_utf8(name);
  if (!stored) fault("a pack took a name that is no valid UTF-16");
  std::u16string extracted;
  must_succeed("--extract on a name that a pack wrote", [&] { extracted = entry_name_from_stored(*stored); });
  if (extracted != name) fault("--extract reads another name than the pack wrote");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> packed;
  for (const std::string& field : text_fields(data, size)) {
    std::u16string name;
    if (read_or_refuse([&] { name = entry_name_for(field); })) {
      check_stored_form(name);
      packed.push_back(field);
    }
    read_or_refuse([&] { entry_name_from_stored(field); });
    // The launcher's rule on the same bytes, as narrow units and as UTF-16LE units.
    is_safe_entry_name(field.c_str());
    is_safe_entry_name(utf16le_units(field).c_str());
  }
  read_or_refuse([&] { check_case_collisions(packed); });
  return 0;
}
