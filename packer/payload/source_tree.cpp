// Walks the input folder and orders its files for the payload stream.
#include "payload/source_tree.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "base/messages.h"
#include "payload/entry_names.h"
#include "payload/exclude_pattern.h"
#include "system/host_system.h"

namespace fs = std::filesystem;

namespace {

int error_number(const std::error_code& error) {
  return error.category() == std::generic_category() || error.category() == std::system_category()
             ? error.value()
             : EIO;
}

// Adds the file at `entry` to `files`, or fails if it is neither a regular file nor a link to one.
// Folders are left to the walk; links to folders are refused rather than followed, so the walk
// cannot loop and no file is packed twice.
void add_if_file(const fs::directory_entry& entry, const std::string& relative_path,
                 std::vector<SourceFile>& files) {
  std::error_code error;
  const fs::file_status own_status = entry.symlink_status(error);
  if (error) fail_file_unreadable(relative_path, error_number(error));
  if (fs::is_directory(own_status)) return;

  fs::file_status target_status = own_status;
  if (fs::is_symlink(own_status)) {
    target_status = fs::status(entry.path(), error);
    if (error && error != std::errc::no_such_file_or_directory)
      fail_file_unreadable(relative_path, error_number(error));
    if (!fs::exists(target_status)) fail_dangling_link(relative_path);
    if (fs::is_directory(target_status)) fail_link_to_folder(relative_path);
  }
  if (!fs::is_regular_file(target_status)) fail_unsupported_file_type(relative_path);

  const uintmax_t size = fs::file_size(entry.path(), error);
  if (error) fail_file_unreadable(relative_path, error_number(error));
  files.push_back(SourceFile{relative_path, utf8_path(entry.path()), entry_name_for(relative_path), size});
}

bool excluded(const std::vector<std::string>& excludes, const std::string& relative_path, bool is_folder) {
  for (const std::string& pattern : excludes) {
    if (exclude_pattern_matches(pattern, relative_path, is_folder)) return true;
  }
  return false;
}

// The folder above `relative_path`, "" for the input folder itself.
std::string parent_of(const std::string& relative_path) {
  const size_t separator = relative_path.rfind('/');
  return separator == std::string::npos ? "" : relative_path.substr(0, separator);
}

// Marks `folder` and the folders above it as holding something.
void mark_held(std::string folder, std::unordered_set<std::string>& holding) {
  while (!folder.empty() && holding.insert(folder).second) folder = parent_of(folder);
}

// The walk of one folder and, depth first, of the folders in it, each listed through the host
// interface: reading a folder can fail, and then that folder is named.
struct FolderWalk {
  const std::vector<std::string>& excludes;
  size_t prefix_length;  // of the input folder's path with its separator
  SourceTree tree;
  std::vector<std::string> folders;
  std::unordered_set<std::string> holding;  // folders with a file or a left-out entry below them

  void walk(const fs::path& folder) {
    std::vector<std::string> names;
    int error = 0;
    if (!list_folder(utf8_path(folder), &names, &error)) fail_folder_unreadable(utf8_path(folder), error);
    for (const std::string& name : names) {
      const fs::path current = folder / host_path(name);
      const std::string relative_path = utf8_generic_path(current.native().substr(prefix_length));
      std::error_code ignored;  // a folder that cannot be examined fails in add_if_file or below
      const fs::directory_entry entry(current, ignored);
      const bool is_folder = entry.is_directory(ignored);
      if (excluded(excludes, relative_path, is_folder)) {
        mark_held(parent_of(relative_path), holding);
      } else if (is_folder && !entry.is_symlink(ignored)) {
        folders.push_back(relative_path);
        walk(current);
      } else {
        add_if_file(entry, relative_path, tree.files);
        mark_held(parent_of(relative_path), holding);
      }
    }
  }
};

SourceTree list_files(const fs::path& root, const std::vector<std::string>& excludes) {
  // The walk builds each path as root / name, with one separator unless root already ends in one.
  const fs::path::string_type& root_text = root.native();
  const bool ends_in_separator = root_text.back() == '/' || root_text.back() == fs::path::preferred_separator;
  FolderWalk walk{excludes, root_text.size() + (ends_in_separator ? 0 : 1), {}, {}, {}};
  walk.walk(root);
  SourceTree tree = std::move(walk.tree);
  for (const std::string& folder : walk.folders) {
    const std::string parent = parent_of(folder);
    if (!walk.holding.count(folder) && (parent.empty() || walk.holding.count(parent)))
      tree.empty_folders.push_back(folder);
  }
  std::sort(tree.empty_folders.begin(), tree.empty_folders.end());
  return tree;
}

// The extension of an entry name's last component, ASCII letters in lower case: what comes
// after its last dot, empty without one.
std::u16string folded_extension(const std::u16string& entry_name) {
  const size_t component = entry_name.rfind(u'\\');
  const size_t dot = entry_name.rfind(u'.');
  if (dot == std::u16string::npos || (component != std::u16string::npos && dot < component)) return {};
  std::u16string extension = entry_name.substr(dot + 1);
  for (char16_t& unit : extension) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return extension;
}

// Files of one kind next to each other, small before large, so that similar content shares
// the compressor's window: on wine's PE files 2 to 3 % smaller frames at a 2^25 window than
// the names' order. Every key is the entry's own, so both hosts give the same order.
bool comes_before(const SourceFile& a, const SourceFile& b) {
  const std::u16string a_extension = folded_extension(a.entry_name);
  const std::u16string b_extension = folded_extension(b.entry_name);
  if (a_extension != b_extension) return a_extension < b_extension;
  if (a.size != b.size) return a.size < b.size;
  return a.entry_name < b.entry_name;
}

}  // namespace

SourceTree collect_source_tree(const std::string& input_folder, const std::string& main_library,
                               const std::vector<std::string>& excludes) {
  std::error_code error;
  const fs::path input = host_path(input_folder);
  const fs::file_status folder_status = fs::status(input, error);
  if (!fs::exists(folder_status)) fail_input_folder_missing(input_folder);
  if (!fs::is_directory(folder_status)) fail_input_not_a_folder(input_folder);
  if (main_library.find('/') != std::string::npos || main_library.find('\\') != std::string::npos) {
    fail_main_library_not_direct(main_library);
  }
  const fs::file_status main_status = fs::status(input / host_path(main_library), error);
  if (!fs::exists(main_status)) fail_main_library_not_found(main_library);
  if (!fs::is_regular_file(main_status)) fail_main_library_not_a_file(main_library);

  SourceTree tree = list_files(input, excludes);
  std::vector<SourceFile>& files = tree.files;
  const auto main_file = std::find_if(
      files.begin(), files.end(), [&](const SourceFile& file) { return file.relative_path == main_library; });
  if (main_file == files.end()) fail_main_library_not_found(main_library);
  std::iter_swap(files.begin(), main_file);
  files = add_source_files(std::move(files), {});
  return tree;
}

std::vector<SourceFile> add_source_files(std::vector<SourceFile> files, std::vector<SourceFile> added) {
  for (SourceFile& file : added) files.push_back(std::move(file));
  std::sort(files.begin() + 1, files.end(), comes_before);
  std::vector<std::string> relative_paths;
  for (const SourceFile& file : files) relative_paths.push_back(file.relative_path);
  check_case_collisions(relative_paths);
  return files;
}
