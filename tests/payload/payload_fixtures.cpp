// Fixture access for the payload tests.
#include "payload_fixtures.h"

#include <windows.h>

#include <cwchar>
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

std::vector<unsigned char> read_fixture(const std::string& name) {
  const std::wstring path = fixture_path(name);
  if (!path_exists(path)) throw std::runtime_error("no fixture " + narrow(path));
  const std::string bytes = read_file(path);
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void start_unpacking(const std::vector<unsigned char>& block, const std::wstring& target, size_t length) {
  if (length == std::string::npos) length = block.size();
  if (target.size() >= kPathCapacity) throw std::runtime_error("target directory too long");
  wcscpy(g_target_directory, target.c_str());
  g_main_library_path[0] = L'\0';
  check_attached_data_header(block.data(), length);
  open_stream_reader(block.data() + kBlockHeaderSize, length - kBlockHeaderSize);
}
