// Entry name rules: what Windows accepts as a file name and what the launcher can unpack.
#include "payload/entry_names.h"

#include <map>

#include "base/messages.h"
#include "base/text.h"
#include "contract/entry_name_rules.h"
#include "contract/run_marker_name.h"
#include "system/host_system.h"

namespace {

std::vector<std::string_view> split_components(std::string_view path, char separator = '/') {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find(separator, start);
    components.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return components;
}

bool is_forbidden_unit(char16_t unit) {
  return unit < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(unit) != std::u16string_view::npos;
}

char16_t ascii_upper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; }

// The device that `component` names, or an empty string. Windows maps a component to a device
// when the part before the first dot, without trailing spaces, is a device name in any case;
// the superscript digits count as digits for COM and LPT.
std::string reserved_device(std::u16string_view component) {
  std::u16string_view base = component.substr(0, component.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string upper;
  for (char16_t unit : base) upper += ascii_upper(unit);
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
    if (upper == device) return std::string(upper.begin(), upper.end());
  }
  if (upper.size() == 4 && (upper.compare(0, 3, u"COM") == 0 || upper.compare(0, 3, u"LPT") == 0)) {
    const char16_t digit = upper[3];
    if (digit >= u'0' && digit <= u'9') return std::string(upper.begin(), upper.end());
    const char* superscript = digit == 0xB9   ? "\u00B9"
                              : digit == 0xB2 ? "\u00B2"
                              : digit == 0xB3 ? "\u00B3"
                                              : nullptr;
    if (superscript) return std::string(upper.begin(), upper.begin() + 3) + superscript;
  }
  return {};
}

std::string join_components(const std::vector<std::string_view>& components, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '/';
    joined.append(components[i]);
  }
  return joined;
}

// The entry name made of `components`, each checked; failures show the name as `shown`.
std::u16string checked_entry_name(const std::vector<std::string_view>& components, std::string_view shown) {
  if (!utf8_to_utf16(shown)) fail_name_not_utf8(shown);
  std::u16string name;
  for (std::string_view component : components) {
    if (component == "." || component == "..") fail_name_dot_component(shown);
    const std::u16string units = *utf8_to_utf16(component);
    for (char16_t unit : units) {
      if (is_forbidden_unit(unit)) fail_name_forbidden_character(shown, unit);
    }
    if (units.empty()) fail_name_dot_component(shown);
    if (units.back() == u' ' || units.back() == u'.') fail_name_trailing_space_or_dot(shown);
    const std::string device = reserved_device(units);
    if (!device.empty()) fail_name_reserved_device(shown, device);
    if (!name.empty()) name += u'\\';
    name += units;
  }
  // The launcher creates its run marker beside the main library before it unpacks anything.
  if (components.size() == 1 && fold_letter_case(name) == fold_letter_case(u"" KORVEL_RUN_MARKER_NAME)) {
    fail_name_run_marker(shown, KORVEL_RUN_MARKER_NAME);
  }
  if (name.size() > kMaxEntryNameUnits) fail_name_too_long(shown, name.size(), kMaxEntryNameUnits);
  // The rules above are stricter than the launcher's own check, which every name must pass.
  if (!is_safe_entry_name(name.c_str())) fail_internal("unsafe name");
  return name;
}

}  // namespace

std::u16string entry_name_for(std::string_view relative_path) {
  return checked_entry_name(split_components(relative_path), relative_path);
}

std::u16string entry_name_from_stored(std::string_view stored_name) {
  return checked_entry_name(split_components(stored_name, '\\'), stored_name);
}

std::u16string fold_letter_case(std::u16string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  // Surrogate halves stay as they are: Windows' upcase table maps single units only.
  for (char16_t unit : name) folded += unit >= 0xD800 && unit <= 0xDFFF ? unit : upper_case_unit(unit);
  return folded;
}

void check_case_collisions(const std::vector<std::string>& relative_paths) {
  struct Seen {
    bool is_folder;
    std::string path;
  };
  std::map<std::u16string, Seen> seen;
  for (const std::string& path : relative_paths) {
    const std::vector<std::string_view> components = split_components(path);
    for (size_t count = 1; count <= components.size(); ++count) {
      const bool is_folder = count < components.size();
      const std::string prefix = join_components(components, count);
      const std::u16string key = fold_letter_case(*utf8_to_utf16(prefix));
      const auto [it, inserted] = seen.try_emplace(key, Seen{is_folder, prefix});
      if (inserted || (is_folder && it->second.is_folder)) continue;
      if (!is_folder && !it->second.is_folder) fail_names_differ_in_case(it->second.path, prefix);
      if (is_folder) fail_name_matches_folder(it->second.path, prefix);
      fail_name_matches_folder(prefix, it->second.path);
    }
  }
}
