// The system DLL list, read once from the text compiled into korvel-pack.
#include "dependencies/system_dlls.h"

#include <set>

#include "base/text.h"
#include "payload/entry_names.h"
#include "windows_system_dlls.h"

namespace {

std::u16string widened(std::string_view name) {
  if (std::optional<std::u16string> units = utf8_to_utf16(name)) return *units;
  std::u16string units;
  for (unsigned char byte : name) units += static_cast<char16_t>(byte);
  return units;
}

const std::set<std::u16string>& system_keys() {
  static const std::set<std::u16string> keys = [] {
    std::set<std::u16string> folded;
    for (const std::string& name : windows_system_dll_names()) folded.insert(file_name_key(name));
    return folded;
  }();
  return keys;
}

bool starts_with(const std::u16string& text, std::u16string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::u16string imported_dll_key(std::string_view imported_name) {
  std::u16string name = widened(imported_name);
  // The loader adds the default extension to a name without one; a final dot means "none".
  if (!name.empty() && name.back() == u'.')
    name.pop_back();
  else if (name.find(u'.') == std::u16string::npos)
    name += u".dll";
  return fold_letter_case(name);
}

std::u16string file_name_key(std::string_view name) { return fold_letter_case(widened(name)); }

bool is_windows_system_dll(const std::u16string& key) {
  return starts_with(key, u"API-MS-WIN-") || starts_with(key, u"EXT-MS-WIN-") || system_keys().count(key) > 0;
}

const std::vector<std::string>& windows_system_dll_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> lines;
    const std::string_view list = kWindowsSystemDllList;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find('\n', start);
      if (end == std::string_view::npos) end = list.size();
      std::string_view line = list.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && line.front() != '#') lines.emplace_back(line);
      start = end + 1;
    }
    return lines;
  }();
  return names;
}
