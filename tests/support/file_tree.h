// Files and folders as the tests see them, through the "\\?\" form so that paths beyond
// MAX_PATH work: reading and writing whole files, making, listing, comparing and removing
// trees, and a scratch folder per test.
#pragma once
#include <string>
#include <vector>

// `path` with the "\\?\" prefix, unless it has one; `path` must be absolute.
std::wstring long_form(const std::wstring& path);
bool path_exists(const std::wstring& path);
bool is_directory(const std::wstring& path);
// Everything before the last backslash.
std::wstring directory_part(const std::wstring& path);

// The whole content; empty when the file cannot be read.
std::string read_file(const std::wstring& path);
// Creates or replaces the file; false when it cannot be written whole.
bool write_file(const std::wstring& path, const std::string& content);
// The same, written under another name and renamed, so that a reader never sees half of it.
bool publish(const std::wstring& path, const std::string& content);

// Names in a folder, without "." and "..".
std::vector<std::wstring> folder_entries(const std::wstring& folder);
// Relative names (backslash-separated) of the files below `root`, sorted.
std::vector<std::wstring> list_files(const std::wstring& root);
// Adds a test failure unless `copy` holds exactly the files of `source`, byte for byte.
void expect_same_files(const std::wstring& source, const std::wstring& copy);

// Creates every missing folder of an absolute path.
bool create_folders(const std::wstring& path);
// Removes a file, or a folder and everything below it, read-only files included; a path
// that names nothing is left alone.
void remove_tree(const std::wstring& path);
// Removes everything in `folder`, and leaves the folder.
void remove_entries(const std::wstring& folder);
// `path` as an empty folder, whatever was there before; returns `path`.
std::wstring fresh_folder(const std::wstring& path);

// A fresh folder below the build tree for one test, named after the test, created empty and
// removed with its contents at the end of the scope.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }
  // Creates `relative` (and the folders above it) below the scratch folder.
  std::wstring make(const std::wstring& relative) const;

 private:
  std::wstring path_;
};
