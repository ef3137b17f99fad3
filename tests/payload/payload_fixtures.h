// Shared by the payload tests: fixture blocks from the build, scratch target
// directories, and starting the launcher's reader on a block held in memory.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A file or folder that the build generated for these tests, as a Windows path.
std::wstring fixture_path(const std::string& name);
std::vector<unsigned char> read_bytes(const std::wstring& path);
void write_bytes(const std::wstring& path, const std::vector<unsigned char>& data);
bool path_exists(const std::wstring& path);
// Relative names (backslash-separated) of the files below `root`, sorted.
std::vector<std::wstring> list_files(const std::wstring& root);
// Adds a test failure unless `unpacked` holds exactly the files of `source`, byte for byte.
void expect_same_files(const std::wstring& source, const std::wstring& unpacked);

// A fresh path below the temporary folder that nothing has created yet; the directory
// tree found there at the end of the scope is removed.
class ScratchPath {
 public:
  explicit ScratchPath(const std::string& label);
  ~ScratchPath();
  ScratchPath(const ScratchPath&) = delete;
  ScratchPath& operator=(const ScratchPath&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Makes `target` the target directory with an empty main library path, checks the
// block's header and opens the reader on its first `length` bytes (all when npos).
void start_unpacking(const std::vector<unsigned char>& block, const std::wstring& target,
                     size_t length = std::string::npos);
