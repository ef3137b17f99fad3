// The files of the input folder that become payload entries, and their order in the payload stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourceFile {
  std::string relative_path;  // host form: UTF-8, '/' between components, relative to the input folder
  std::string full_path;      // where to read the content
  std::u16string entry_name;  // the name written into the payload stream
  uint64_t size;              // content size when the folder was listed
};

struct SourceTree {
  std::vector<SourceFile> files;
  // Folders that hold no file at any depth, which no entry can carry: the top one of each such
  // subtree, in host form, sorted. A folder that holds only what the patterns leave out is not
  // one of them.
  std::vector<std::string> empty_folders;
};

// Every regular file below `input_folder` (links to regular files count as such, folders are
// walked) that none of `excludes` (payload/exclude_pattern.h) leaves out, with the main library
// first and the rest ordered by extension (ASCII letters in either case alike), then size, then
// entry name, so that the same folder always gives the same payload stream. Fails on anything
// the launcher could not unpack; what is left out is not looked at.
SourceTree collect_source_tree(const std::string& input_folder, const std::string& main_library,
                               const std::vector<std::string>& excludes);

// `files`, main library first, with `added` (files from outside the input folder, each to lie
// directly in the application folder) put in their places; fails as collect_source_tree does on
// names that would be one file on Windows.
std::vector<SourceFile> add_source_files(std::vector<SourceFile> files, std::vector<SourceFile> added);
