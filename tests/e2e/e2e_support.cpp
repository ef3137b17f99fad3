// Helpers of the end-to-end tests.
#include "e2e_support.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cwchar>

namespace {

wchar_t unescape_unit(const std::string& text, size_t* i) {
  // `*i` is at a backslash: "\\\\" or "\\uXXXX".
  if (text[*i + 1] == 'u') {
    wchar_t unit = static_cast<wchar_t>(std::stoul(text.substr(*i + 2, 4), nullptr, 16));
    *i += 6;
    return unit;
  }
  *i += 2;
  // The index has already moved past the pair, so the escaped character is one behind it.
  return static_cast<wchar_t>(text[*i - 1]);
}

}  // namespace

std::wstring packed_fixture(const wchar_t* name) { return wine_path(KORVEL_E2E_PACKED_DIR) + L"\\" + name; }

std::wstring empty_payload_launcher() { return wine_path(KORVEL_E2E_EMPTY_PAYLOAD); }

std::wstring plain_zstd() { return wine_path(KORVEL_E2E_ZSTD); }
std::wstring cache_name_folder(const std::wstring& name) {
  wchar_t local[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local) != S_OK) {
    ADD_FAILURE() << "no local application data folder";
    return L"";
  }
  return std::wstring(local) + L"\\Korvel\\" + name;
}

namespace {
// A payload id's folder name: 32 lowercase hex digits, nothing else.
bool is_payload_id(const std::wstring& name) {
  return name.size() == 32 && name.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
}
}  // namespace

std::vector<std::wstring> published_caches(const std::wstring& name_folder) {
  std::vector<std::wstring> published;
  for (const std::wstring& entry : folder_entries(name_folder)) {
    if (is_payload_id(entry)) published.push_back(entry);
  }
  return published;
}

std::vector<std::wstring> other_cache_folders(const std::wstring& name_folder) {
  std::vector<std::wstring> others;
  for (const std::wstring& entry : folder_entries(name_folder)) {
    if (!is_payload_id(entry)) others.push_back(entry);
  }
  return others;
}

ProcessResult run_launcher(const std::wstring& executable, const std::vector<std::wstring>& command,
                           const std::wstring& temp_folder, ProcessOptions options) {
  // The options are a copy, so the caller's environment map stays as it was.
  options.environment[L"TMP"] = temp_folder;
  options.environment[L"TEMP"] = temp_folder;
  return run_process(executable, command, options);
}

Report::Report(const std::string& output) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // A last line without a newline still counts, and the next start then lies past the end, which
    // stops the loop.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    // The first equals sign splits the line, so a value may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ADD_FAILURE() << "not a report line: " << line;
      continue;
    }
    std::wstring value;
    for (size_t i = equals + 1; i < line.size();) {
      if (line[i] == '\\') {
        value.push_back(unescape_unit(line, &i));
      } else {
        value.push_back(static_cast<wchar_t>(line[i++]));
      }
    }
    lines_.emplace_back(line.substr(0, equals), value);
  }
}

std::wstring Report::value(const std::string& key) const {
  std::vector<std::wstring> found = values(key);
  if (found.size() != 1) {
    ADD_FAILURE() << "report has " << found.size() << " lines for " << key;
    return {};
  }
  return found[0];
}

// Keeps the order of the output, which matters for repeated keys such as argv; an absent key gives
// an empty vector.
std::vector<std::wstring> Report::values(const std::string& key) const {
  std::vector<std::wstring> found;
  for (const auto& [name, value] : lines_) {
    if (name == key) found.push_back(value);
  }
  return found;
}
