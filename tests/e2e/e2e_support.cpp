// Helpers of the end-to-end tests.
#include "e2e_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>

namespace {

// Gives each test a folder of its own, starts launchers with their temporary files confined to it,
// and turns the application's output back into wide strings. ScratchFolder derives its path from
// the running test and the process id, clears it on construction and removes it on destruction.
// File helpers pass paths through long_form, so long paths work too. Report parses all output once
// in its constructor; value and values then only search the parsed lines.
std::wstring scratch_name() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-test";
  for (char& c : name) {
    // Parameterised test names contain slashes, which would otherwise split the folder name:
    // "HardCases/Arguments" becomes "HardCases_Arguments".
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  return widen(name) + L"-" + std::to_wstring(GetCurrentProcessId());
}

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

ScratchFolder::ScratchFolder() : path_(wine_path(KORVEL_E2E_SCRATCH_DIR) + L"\\" + scratch_name()) {
  // A run that ended without its destructor may have left a folder under the same name.
  remove_tree(path_);
  EXPECT_TRUE(create_folders(path_)) << narrow(path_);
}

ScratchFolder::~ScratchFolder() { remove_tree(path_); }

std::wstring ScratchFolder::make(const std::wstring& relative) const {
  std::wstring folder = path_ + L"\\" + relative;
  EXPECT_TRUE(create_folders(folder)) << narrow(folder);
  return folder;
}

ProcessResult run_launcher(const std::wstring& executable, const std::vector<std::wstring>& command,
                           const std::wstring& temp_folder, ProcessOptions options) {
  // The options are a copy, so the caller's environment map stays as it was.
  options.environment[L"TMP"] = temp_folder;
  options.environment[L"TEMP"] = temp_folder;
  return run_process(executable, command, options);
}

bool file_exists(const std::wstring& path) {
  // True for folders as well, which lets tests check that a target directory is gone.
  return GetFileAttributesW(long_form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string read_file(const std::wstring& path) {
  std::string content;
  HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened reads the same as an empty one; use file_exists to tell them
  // apart.
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

bool write_file(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  CloseHandle(file);
  return ok;
}

std::wstring directory_part(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

bool create_folders(const std::wstring& path) {
  const std::wstring full = long_form(path);
  // Skip "\\?\X:\" and create each folder below it in turn.
  for (size_t at = full.find(L'\\', 7); at != std::wstring::npos; at = full.find(L'\\', at + 1)) {
    // The result is ignored because existing folders fail here; a real failure shows in the last
    // call. For "\\\\?\\C:\\a\\b" the loop makes "a" and the return line makes "b".
    CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
  }
  return CreateDirectoryW(full.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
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
