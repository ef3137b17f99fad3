// Fixture access and scratch directories for the payload tests.
#include "payload_fixtures.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/process_state.h"
#include "contract/block_layout.h"
#include "file_tree.h"
#include "payload/attached_data.h"
#include "payload/entry_loop.h"
#include "payload/stream_reader.h"
#include "process_runner.h"

std::wstring fixture_path(const std::string& name) {
  return wine_path(std::string(KORVEL_PAYLOAD_FIXTURE_DIR) + "/" + name);
}

std::vector<unsigned char> read_bytes(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + narrow(path));
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const std::wstring& path, const std::vector<unsigned char>& data) {
  std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!file) throw std::runtime_error("cannot write " + narrow(path));
}

bool path_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> list_files(const std::wstring& root) {
  std::vector<std::wstring> names;
  const std::filesystem::path base(root);
  for (const auto& item : std::filesystem::recursive_directory_iterator(base)) {
    if (item.is_regular_file()) names.push_back(item.path().lexically_relative(base).wstring());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void expect_same_files(const std::wstring& source, const std::wstring& unpacked) {
  std::vector<std::wstring> names = list_files(source);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(list_files(unpacked), names);
  for (const std::wstring& name : names) {
    if (!path_exists(unpacked + L"\\" + name)) continue;  // reported by the listing above
    EXPECT_TRUE(read_bytes(unpacked + L"\\" + name) == read_bytes(source + L"\\" + name)) << narrow(name);
  }
}

ScratchPath::ScratchPath(const std::string& label) {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  path_ = std::wstring(temp, length) + L"korvel_payload_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
          std::to_wstring(counter++) + L"_" + widen(label);
  remove_tree(path_);
}

ScratchPath::~ScratchPath() { remove_tree(path_); }

void start_unpacking(const std::vector<unsigned char>& block, const std::wstring& target, size_t length) {
  if (length == std::string::npos) length = block.size();
  if (target.size() >= kPathCapacity) throw std::runtime_error("target directory too long");
  wcscpy(g_target_directory, target.c_str());
  g_main_library_path[0] = L'\0';
  check_attached_data_header(block.data(), length);
  open_stream_reader(block.data() + kBlockHeaderSize, length - kBlockHeaderSize);
}
